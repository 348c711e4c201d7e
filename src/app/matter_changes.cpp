#include "app/matter_changes.hpp"

#include <algorithm>
#include <functional>
#include <optional>

#include "analysis/summary.hpp"
#include "records/instant.hpp"
#include "records/tables.hpp"
#include "text/join.hpp"
#include "text/utf8.hpp"

namespace ordovan::app::service {

using workspace::Workspace;
using workspace::WorkspaceStore;

namespace {

[[noreturn]] void noMatter(const std::string& id) {
  throw OperationError(OperationError::Kind::notFound, "No matter with the id " + id + ".");
}

// `change` applied to the matter as stored, in one access, with its audit entry; the matter as
// stored afterwards.
Matter update(const Environment& env, std::string_view kind, const StoreAccess& access,
              const std::string& matterId, const std::function<Matter(Matter)>& change) {
  auto written = inStore(access, [&](WorkspaceStore& store) {
    workspace::AuditScope audited(store, env.auditNote(kind));
    return store.updateMatter(matterId, change);
  });
  if (!written) noMatter(matterId);
  return std::move(*written);
}

// "Status: " and the key with every hyphen as a blank.
// A status entry's id, from the instant: two changes within one millisecond keep entries with
// distinct ids.
std::string statusEntryId(const Matter& m, std::int64_t ms) {
  const auto taken = [&](const std::string& id) {
    return std::any_of(m.timeline.begin(), m.timeline.end(),
                       [&](const TimelineEntry& e) { return e.id == id; });
  };
  std::int64_t stamp = ms;
  while (taken(m.id + std::string("-s") + std::to_string(stamp))) ++stamp;
  return m.id + std::string("-s") + std::to_string(stamp);
}

std::string statusTitle(const std::string& status) {
  std::string spaced = status;
  std::replace(spaced.begin(), spaced.end(), '-', ' ');
  return "Status: " + spaced;
}

}  // namespace

Matter attachDocument(const Environment& env, const StoreAccess& access,
                      const std::string& matterId, const FileUpload& file) {
  return attachDocument(env, access, matterId, file,
                        TimelineNote{"note", "Document added: " + file.name, "attach"});
}

Matter attachDocument(const Environment& env, const StoreAccess& access,
                      const std::string& matterId, const FileUpload& file,
                      const TimelineNote& note) {
  std::int64_t ms = env.nowMs();
  const std::string at = formatInstant(ms);
  std::string key;
  auto written = inStore(access, [&](WorkspaceStore& store) {
    workspace::AuditScope audited(store, env.auditNote(note.change));
    return store.transact([&]() -> std::optional<Matter> {
      // The bytes go in only for a matter that is there, so an unknown id leaves no stray blob.
      // The key is chosen from the documents as stored in this same write, so an attach from
      // another process meanwhile cannot take it too.
      const auto before = store.findMatter(matterId);
      if (!before || before->id != matterId) return std::nullopt;
      // The same file attached twice within one millisecond (or under a fixed clock) still gets a
      // key of its own, so the second never overwrites the first one's bytes.
      auto keyTaken = [&](const std::string& k) {
        return std::any_of(before->documents.begin(), before->documents.end(),
                           [&](const MatterDocument& d) { return d.blobKey == k || d.id == k; });
      };
      for (key = matterId + std::string("/doc/") + std::to_string(ms) + "-" + file.name;
           keyTaken(key);
           key = matterId + std::string("/doc/") + std::to_string(++ms) + "-" + file.name) {
      }
      const std::int64_t size = file.size();
      store.putBlob(key, workspace::BlobInfo{file.type, file.name, size, 0}, uploadPieces(file));
      return store.updateMatter(matterId, [&](Matter m) {
        MatterDocument doc;
        doc.id = key;
        doc.name = file.name;
        doc.type = file.type;
        doc.size = static_cast<double>(size);
        doc.blobKey = key;
        doc.addedAt = at;
        doc.kind = file.type.rfind("audio/", 0) == 0 ? "recording" : "document";
        m.documents.push_back(doc);
        TimelineEntry entry;
        entry.id = key + "-t";
        entry.at = at;
        entry.kind = note.kind;
        entry.title = note.title;
        entry.by = env.namedPerson();
        m.timeline.push_back(entry);
        m.updatedAt = at;
        return m;
      });
    });
  });
  if (!written) noMatter(matterId);
  return std::move(*written);
}

Matter resolveFlag(const Environment& env, const StoreAccess& access, const std::string& matterId,
                   const std::string& flagId, const std::string& state, const std::string& note) {
  if (state != "cleared" && state != "confirmed")
    throw OperationError(OperationError::Kind::invalid,
                         "The state must be \"cleared\" or \"confirmed\", not \"" + state + "\".");
  const std::string trimmed(text::trim(note));
  if (trimmed.empty())
    throw OperationError(OperationError::Kind::invalid, "A note is needed to resolve a flag.");
  const std::string at = env.nowInstant();
  return update(env, "flag", access, matterId, [&](Matter m) {
    auto flag = std::find_if(m.conflicts.begin(), m.conflicts.end(),
                             [&](const ConflictFlag& f) { return f.id == flagId; });
    if (flag == m.conflicts.end())
      throw OperationError(OperationError::Kind::notFound,
                           "No conflict flag with the id " + flagId + " on this matter.");
    // A flag is resolved once; a second answer (another window) must not overwrite the first.
    if (flag->resolution)
      throw OperationError(OperationError::Kind::conflict, "This flag has already been resolved.");
    // "Attorney" stands for whoever decided where nobody is named.
    flag->resolution =
        FlagResolution{state, trimmed, env.person.empty() ? "Attorney" : env.person, at};
    TimelineEntry entry;
    entry.id = flag->id + "-" + at;
    entry.at = at;
    entry.kind = "conflict";
    entry.title = "Conflict flag " + state + ": " + flag->matchedName + " (" + flag->matterNo + ")";
    entry.detail = trimmed;
    entry.by = env.namedPerson();
    m.timeline.push_back(entry);
    m.updatedAt = at;
    return m;
  });
}

Matter completeIntake(const Environment& env, const StoreAccess& access, Workspace ws,
                      const std::string& matterId) {
  const std::string at = env.nowInstant();
  return update(env, "complete", access, matterId, [&](Matter m) {
    if (m.status != "new")
      throw OperationError(OperationError::Kind::conflict,
                           "Intake can be marked complete only while the matter is new.");
    const auto missing = analysis::missingForCompletion(m);
    if (!missing.empty()) {
      throw OperationError(OperationError::Kind::conflict,
                           "Before intake is complete: " + text::join(missing, "; ") + ".");
    }
    m.status = "intake-complete";
    TimelineEntry entry;
    entry.id = m.id + "-ic";
    entry.at = at;
    entry.kind = "status";
    entry.title = "Intake complete";
    entry.detail = ws == Workspace::sample ? "Sample workspace — Synthetic records"
                                           : "Recorded with the firm's workspace";
    entry.by = env.namedPerson();
    m.timeline.push_back(entry);
    m.updatedAt = at;
    return m;
  });
}

Matter changeStatus(const Environment& env, const StoreAccess& access, const std::string& matterId,
                    const std::string& status) {
  if (statusLabel(status).empty())
    throw OperationError(OperationError::Kind::invalid, "Unknown status: " + status);
  const std::int64_t ms = env.nowMs();
  const std::string at = formatInstant(ms);
  return update(env, "status", access, matterId, [&](Matter m) {
    if (status == "intake-complete" && m.status != status)
      throw OperationError(OperationError::Kind::conflict,
                           "Intake complete is reached only by marking intake complete.");
    m.status = status;
    TimelineEntry entry;
    entry.id = statusEntryId(m, ms);
    entry.at = at;
    entry.kind = "status";
    entry.title = statusTitle(status);
    entry.by = env.namedPerson();
    m.timeline.push_back(entry);
    m.updatedAt = at;
    return m;
  });
}

Matter undoChange(const Environment& env, const StoreAccess& access, const std::string& matterId,
                  const std::string& entryId, const std::optional<std::string>& previousStatus) {
  if (previousStatus && statusLabel(*previousStatus).empty())
    throw OperationError(OperationError::Kind::invalid, "Unknown status: " + *previousStatus);
  const std::int64_t ms = env.nowMs();
  const std::string at = formatInstant(ms);
  return update(env, "undo", access, matterId, [&](Matter m) {
    if (m.timeline.empty() || m.timeline.back().id != entryId)
      throw OperationError(OperationError::Kind::conflict,
                           "This change can no longer be undone: the matter has changed since.");
    const TimelineEntry undone = m.timeline.back();
    TimelineEntry entry;
    entry.at = at;
    entry.kind = undone.kind;
    entry.title = "Undone: " + undone.title;
    entry.by = env.namedPerson();
    if (undone.kind == "status" && undone.id.rfind(m.id + "-s", 0) == 0) {
      if (!previousStatus)
        throw OperationError(OperationError::Kind::invalid, "The status to go back to is needed.");
      m.status = *previousStatus;
      entry.id = statusEntryId(m, ms);
    } else if (undone.kind == "conflict") {
      auto flag = std::find_if(m.conflicts.begin(), m.conflicts.end(), [&](const ConflictFlag& f) {
        return f.resolution && f.id + "-" + f.resolution->at == undone.id;
      });
      if (flag == m.conflicts.end())
        throw OperationError(OperationError::Kind::conflict,
                             "This flag decision can no longer be undone.");
      flag->resolution.reset();
      entry.id = flag->id + "-undone-" + at;
    } else {
      throw OperationError(OperationError::Kind::conflict,
                           "Only a status change or a flag decision can be undone.");
    }
    m.timeline.push_back(entry);
    m.updatedAt = at;
    return m;
  });
}

}  // namespace ordovan::app::service
