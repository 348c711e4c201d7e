#include "app/workspace_service.hpp"

#include "app/line_address.hpp"
#include "deliverables/pdf_documents.hpp"
#include "records/instant.hpp"
#include "text/utf8.hpp"
#include "workspace/settings_store.hpp"

namespace ordovan::app::service {

using workspace::Workspace;
using workspace::WorkspaceStore;

Workspace rememberedWorkspace(const workspace::Locations& where) {
  const workspace::SettingsStore settings(where.settings());
  if (auto remembered = settings.get(workspace::kWorkspaceSettingKey))
    if (auto ws = workspace::parseWorkspace(*remembered)) return *ws;
  return Workspace::firm;
}

OpenedWorkspace openWorkspace(const workspace::Locations& where, Workspace ws,
                              const Environment& env) {
  WorkspaceStore store = WorkspaceStore::open(where, ws, env.vault);
  Firm firm = workspace::prepareWorkspace(store);
  return OpenedWorkspace{std::move(store), std::move(firm)};
}

FileUpload plainNamed(FileUpload file) {
  // Bytes that are not UTF-8 are replaced here, before anything is stored, so that the blob's
  // key and the name the matter records are one text (the record could not hold the bytes).
  file.name = text::repairUtf8(file.name);
  const std::string& name = file.name;
  if (name.empty()) throw OperationError(OperationError::Kind::invalid, "The file needs a name.");
  const bool pathLike = name == "." || name == ".." ||
                        name.find_first_of(std::string("/\\\0", 3)) != std::string::npos;
  if (pathLike)
    throw OperationError(OperationError::Kind::invalid,
                         "The file name must be a plain name, not a path: " + name);
  return file;
}

std::optional<FileUpload> plainNamed(std::optional<FileUpload> file) {
  if (!file) return std::nullopt;
  return plainNamed(std::move(*file));
}

BuiltCall addCall(const Environment& env, const StoreAccess& access, HandAddedCall call,
                  const Firm& firm, const std::vector<std::string>& newMarks,
                  const std::optional<FileUpload>& recording) {
  if (recording) {
    call.recording =
        RecordingFile{recording->name, recording->type, static_cast<double>(recording->size()), ""};
  }
  ReadCall read = readCall(std::move(call), firm);
  return inStore(access, [&](WorkspaceStore& store) {
    const std::string at = env.nowInstant();
    read.call.receivedAt = at;
    return addCallToStore(store, std::move(read), firm,
                          AddCallOptions{newMarks, recording, at, env.localYear()});
  });
}

workspace::PullResult pull(const Environment& env, const StoreAccess& access, Workspace ws,
                           const Firm& firm) {
  if (!workspace::pullConfigured(ws, firm)) return workspace::PullResult{};
  workspace::PullOptions options;
  options.baseUrl = lineAddress(access).url;
  // Each step its own access: the service is waited for, and each answer analysed, while
  // nothing of the workspace is held; a call added or a matter changed meanwhile is neither lost
  // nor given the same number, since each answer is built against the list as stored then.
  workspace::PullSteps steps;
  steps.cursor = [&] {
    return inStore(access, [](WorkspaceStore& store) { return workspace::inboxCursor(store); });
  };
  steps.held = [&](const std::string& id) {
    return inStore(access, [&](WorkspaceStore& store) { return store.holdsIntake(id); });
  };
  steps.apply = [&](workspace::InboxAnswer answer) {
    return inStore(access, [&](WorkspaceStore& store) {
      return workspace::applyInbox(store, firm, std::move(answer), env.nowInstant());
    });
  };
  steps.retryRefused = [&](const std::set<std::string>& leave) {
    return inStore(access, [&](WorkspaceStore& store) {
      return workspace::retrySetAside(store, firm, env.nowInstant(), env.localZone, true, leave);
    });
  };
  try {
    return workspace::pullPages(firm, options, env.nowMs(), env.localZone, steps);
  } catch (const std::exception& e) {
    // The workspace could not be reached (the line never failed here: its failures are values).
    workspace::PullResult failed;
    failed.outcome = workspace::PullResult::Outcome::failed;
    failed.failure = workspace::PullFailure::store;
    failed.toast = workspace::kPullNotStored;
    failed.detail = e.what();
    return failed;
  }
}

std::vector<workspace::SetAsideCall> setAsideCalls(const StoreAccess& access) {
  return inStore(access, [](WorkspaceStore& store) { return workspace::setAsideCalls(store); });
}

workspace::PullResult retrySetAside(const Environment& env, const StoreAccess& access,
                                    const Firm& firm) {
  try {
    workspace::PullResult retried = inStore(access, [&](WorkspaceStore& store) {
      return workspace::retrySetAside(store, firm, env.nowInstant(), env.localZone, false);
    });
    if (retried.failure == workspace::PullFailure::store)
      retried.toast = workspace::kRetryNotStored;
    return retried;
  } catch (const std::exception& e) {
    workspace::PullResult failed;
    failed.outcome = workspace::PullResult::Outcome::failed;
    failed.failure = workspace::PullFailure::store;
    failed.toast = workspace::kRetryNotStored;
    failed.detail = e.what();
    return failed;
  }
}

std::optional<Matter> findMatter(const StoreAccess& access, const std::string& wanted,
                                 MatterName name) {
  auto m = inStore(access, [&](WorkspaceStore& store) { return store.findMatter(wanted); });
  // The store also finds a matter by its number; only the matter of this very id will do.
  if (m && name == MatterName::id && m->id != wanted) return std::nullopt;
  return m;
}

workspace::SearchResult search(const StoreAccess& access, const workspace::SearchQuery& query) {
  return inStore(access,
                 [&](WorkspaceStore& store) { return workspace::searchMatters(store, query); });
}

std::vector<workspace::MatterSummary> newestFirst(const StoreAccess& access) {
  std::vector<workspace::MatterSummary> rows =
      inStore(access, [](WorkspaceStore& store) { return store.summaries(); });
  workspace::sortNewestFirst(rows);
  return rows;
}

std::optional<std::string> matterPdf(const Environment& env, const StoreAccess& access,
                                     const std::string& wanted, MatterName name, const Firm& firm,
                                     MatterPdf which) {
  const auto m = findMatter(access, wanted, name);
  if (!m) return std::nullopt;
  const std::string now = env.nowInstant();
  return which == MatterPdf::transcript ? deliverables::buildTranscriptPdf(*m, firm, now)
                                        : deliverables::buildMatterFilePdf(*m, firm, now);
}

std::optional<MatterExport> exportMatter(const Environment& env, const StoreAccess& access,
                                         const std::string& wanted, MatterName name,
                                         const Firm& firm) {
  deliverables::SaveServices services = env.save;
  if (!services.folder) services = deliverables::defaultSaveServices();
  const std::int64_t nowMs = env.nowMs();
  // The bundle is built outside any access, so other changes to the matter go on meanwhile.
  const auto m = findMatter(access, wanted, name);
  if (!m) return std::nullopt;
  MatterExport out;
  out.path = saveMatterBundle(*m, firm, storeBlobReader(access), services, nowMs, env.localZone);
  const std::string at = formatInstant(nowMs);
  out.matter = inStore(access, [&](WorkspaceStore& store) {
    return store.updateMatter(
        m->id, [&](Matter stored) { return withExportRecorded(std::move(stored), nowMs, at); });
  });
  return out;
}

AllMattersSaved exportAllMatters(
    const Environment& env, const StoreAccess& access, const Firm& firm,
    const std::function<void(const deliverables::AllMattersWritten&)>& accept) {
  deliverables::SaveServices services = env.save;
  if (!services.folder) services = deliverables::defaultSaveServices();
  return saveAllMattersBundle(storeMatterFeed(access), firm, storeBlobReader(access), services,
                              env.nowMs(), env.localZone, accept);
}

Firm updateFirmProfile(const StoreAccess& access, const Firm& fallback,
                       const std::function<Firm(Firm)>& change) {
  return inStore(access, [&](WorkspaceStore& store) {
    try {
      return store.updateFirmProfile(fallback, change);
    } catch (const workspace::ProfileError& e) {
      throw OperationError(OperationError::Kind::invalid, e.what());
    }
  });
}

Firm withIntakeLine(Firm firm, const std::string& endpoint,
                    const std::optional<std::string>& firmKey,
                    const std::optional<std::string>& secret) {
  IntakeLine line = firm.intakeLine.value_or(IntakeLine{});
  line.endpoint = endpoint;
  if (firmKey) line.firmKey = *firmKey;
  if (secret) line.secret = *secret;
  firm.intakeLine = line;
  return firm;
}

}  // namespace ordovan::app::service
