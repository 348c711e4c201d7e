// The audit trail's table: entries appended inside the write that makes the change, so that a
// change and its entry are stored together or not at all, and each entry links to the one
// before it as read inside that same write.
#include <algorithm>
#include <unordered_set>

#include "workspace/matter_rows.hpp"
#include "workspace/sql.hpp"
#include "workspace/store.hpp"

namespace ordovan::workspace {

namespace {

constexpr std::string_view kColumns =
    "seq, at, person, desk, matter, change, what, record_before, record_after, prev, matter_prev, "
    "hash";

constexpr std::string_view kInsert = R"SQL(
INSERT INTO audit_trail(seq, at, person, desk, matter, change, what, record_before, record_after,
                        prev, matter_prev, hash)
VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)
)SQL";

AuditEntry readEntry(const sql::Statement& st) {
  AuditEntry e;
  e.seq = st.integer(0);
  e.at = st.text(1);
  e.person = st.text(2);
  e.desk = st.text(3);
  e.matter = st.text(4);
  e.change = st.text(5);
  e.what = st.text(6);
  e.before = st.text(7);
  e.after = st.text(8);
  e.prev = st.text(9);
  e.matterPrev = st.text(10);
  e.hash = st.text(11);
  return e;
}

void insertEntry(sql::Connection* db, const AuditEntry& e) {
  sql::Statement st(db, kInsert);
  st.bind(1, e.seq)
      .bind(2, std::string_view(e.at))
      .bind(3, std::string_view(e.person))
      .bind(4, std::string_view(e.desk))
      .bind(5, std::string_view(e.matter))
      .bind(6, std::string_view(e.change))
      .bind(7, std::string_view(e.what))
      .bind(8, std::string_view(e.before))
      .bind(9, std::string_view(e.after))
      .bind(10, std::string_view(e.prev))
      .bind(11, std::string_view(e.matterPrev))
      .bind(12, std::string_view(e.hash));
  st.step();
}

// The titles of the timeline entries `after` holds that were not among `before`, joined by "; ".
std::string addedTitles(const std::vector<std::string>& before, const Matter& after) {
  const std::unordered_set<std::string> had(before.begin(), before.end());
  std::string out;
  for (const TimelineEntry& t : after.timeline) {
    if (had.count(t.id)) continue;
    if (!out.empty()) out.append("; ");
    out.append(t.title);
  }
  return out;
}

}  // namespace

std::vector<AuditEntry> WorkspaceStore::auditEntries(std::optional<std::string_view> matter) const {
  std::string sql = "SELECT ";
  sql.append(kColumns).append(" FROM audit_trail");
  if (matter) sql.append(" WHERE matter = ?1");
  sql.append(" ORDER BY seq");
  sql::Statement st(db_.get(), sql);
  if (matter) st.bind(1, *matter);
  std::vector<AuditEntry> out;
  while (st.step()) out.push_back(readEntry(st));
  return out;
}

AuditEntry WorkspaceStore::appendAudit(AuditEntry e) {
  return transact([&] {
    // Read inside the write: the next writer waits for this one, so no two entries can name the
    // same entry before them. One statement: the last entry, and the matter's last.
    e.seq = 1;
    e.prev.clear();
    e.matterPrev.clear();
    {
      sql::Statement st(db_.get(), R"SQL(
SELECT a.seq, a.hash,
       (SELECT m.hash FROM audit_trail AS m WHERE m.matter = ?1 ORDER BY m.seq DESC LIMIT 1)
FROM (SELECT seq, hash FROM audit_trail ORDER BY seq DESC LIMIT 1) AS a
)SQL");
      st.bind(1, std::string_view(e.matter));
      if (st.step()) {
        e.seq = st.integer(0) + 1;
        e.prev = st.text(1);
        if (!st.isNull(2)) e.matterPrev = st.text(2);
      }
    }
    e = sealedAuditEntry(std::move(e));
    insertEntry(db_.get(), e);
    return e;
  });
}

void WorkspaceStore::putAuditEntries(const std::vector<AuditEntry>& entries) {
  transact([&] {
    for (const AuditEntry& e : entries) insertEntry(db_.get(), e);
  });
}

void WorkspaceStore::forEachRecordDigest(
    const std::function<void(const std::string& id, const std::string& digest)>& visit) const {
  rows::forEachMatterJson(db_.get(), [&](const std::string& id, const std::string& json) {
    visit(id, auditDigest(json));
  });
}

void WorkspaceStore::auditWrite(const std::optional<std::string>& beforeText,
                                const std::vector<std::string>& timelineBefore, const Matter& after,
                                const std::string& afterText) {
  AuditEntry e;
  e.at = note_->at;
  e.person = note_->person;
  e.desk = note_->desk;
  e.matter = after.id;
  e.change = note_->change;
  e.what = addedTitles(timelineBefore, after);
  e.before = beforeText ? auditDigest(*beforeText) : std::string();
  e.after = auditDigest(afterText);
  appendAudit(std::move(e));
}

AuditCheck verifyAudit(const WorkspaceStore& store) {
  AuditCheck check;
  const std::vector<AuditEntry> entries = store.auditEntries();
  check.entries = static_cast<std::int64_t>(entries.size());
  if (const auto broken = firstAuditBreak(entries, true)) {
    check.failedSeq = broken->seq;
    check.failure = describeAuditBreak(*broken);
    return check;
  }
  std::unordered_map<std::string, const AuditEntry*> lastOf;
  for (const AuditEntry& e : entries)
    if (!e.matter.empty()) lastOf[e.matter] = &e;
  // The first failure in the trail's order, so the answer does not depend on the matters' ids.
  std::optional<std::pair<std::int64_t, std::string>> first;
  auto fail = [&](std::int64_t seq, std::string text) {
    if (!first || seq < first->first) first.emplace(seq, std::move(text));
  };
  std::unordered_set<std::string> seen;
  store.forEachRecordDigest([&](const std::string& id, const std::string& digest) {
    const auto it = lastOf.find(id);
    if (it == lastOf.end()) return;  // a matter stored before the trail began, or never changed
    seen.insert(id);
    if (it->second->after != digest)
      fail(it->second->seq,
           "Matter " + id + " no longer matches entry " + std::to_string(it->second->seq) + ".");
  });
  for (const auto& [id, e] : lastOf)
    if (!seen.count(id))
      fail(e->seq, "Matter " + id + " of entry " + std::to_string(e->seq) + " is missing.");
  if (first) {
    check.failedSeq = first->first;
    check.failure = first->second;
  }
  return check;
}

}  // namespace ordovan::workspace
