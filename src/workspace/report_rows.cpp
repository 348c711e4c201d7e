/*
 * Turns a matter's record into the flat rows the report counts: one row in matter_reports and one
 * per candidate deadline in matter_report_deadlines. reportFactsOf works the values out without
 * touching the database, and writeMatter replaces the stored rows with them. addTables creates the
 * tables and then sends every stored record through writeMatter, so a first fill and a later
 * rewrite give the same rows.
 */
#include "workspace/report_rows.hpp"

#include <algorithm>
#include <string_view>

#include "records/instant.hpp"
#include "records/tables.hpp"
#include "text/utf8.hpp"
#include "workspace/matter_rows.hpp"
#include "workspace/schema_backend.hpp"

namespace ordovan::workspace::reports {
namespace {

// The update names each column but the key, so no value of an earlier write survives. A new column
// has to go into both lists.
constexpr std::string_view kUpsertRow = R"SQL(
INSERT INTO matter_reports(matter_id, call_ms, area, decision, status, engaged, change_secs,
                           urgent, soon, flags, cleared, confirmed)
VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)
ON CONFLICT(matter_id) DO UPDATE SET call_ms = excluded.call_ms, area = excluded.area,
  decision = excluded.decision, status = excluded.status, engaged = excluded.engaged,
  change_secs = excluded.change_secs, urgent = excluded.urgent, soon = excluded.soon,
  flags = excluded.flags, cleared = excluded.cleared, confirmed = excluded.confirmed
)SQL";

constexpr std::string_view kInsertDeadline =
    "INSERT INTO matter_report_deadlines(matter_id, seq, call_ms, rule_id, title) "
    "VALUES(?1, ?2, ?3, ?4, ?5)";

// The status entry a sample matter opens with records no change.
bool isStatusChange(const Matter& m, const TimelineEntry& e) {
  return e.kind == "status" && e.id != m.id + "-t1";
}

}  // namespace

std::optional<ReportFacts> reportFactsOf(const Matter& given) {
  // Read back, the record's texts carry U+FFFD where they were not UTF-8: the rows say the same.
  bool plain = text::isValidUtf8(given.area) && text::isValidUtf8(given.status) &&
               text::isValidUtf8(given.qualification.decision);
  for (const Deadline& d : given.deadlines)
    plain = plain && text::isValidUtf8(d.ruleId) && text::isValidUtf8(d.title);
  // The round trip through JSON is made only when a check above fails. A further text copied into
  // the facts needs its own check there.
  const Matter m = plain ? given : rows::readMatter(rows::compact(toJson(given)));
  std::optional<std::int64_t> call;
  // The first intake in list order counts, not the earliest by time. If its start cannot be
  // parsed, the creation time stands in.
  if (!m.intakes.empty()) call = parseInstantMs(m.intakes.front().startedAt);
  if (!call) call = parseInstantMs(m.createdAt);
  if (!call) return std::nullopt;
  ReportFacts f;
  f.callMs = *call;
  // An area the table lacks is counted, and listed, as "other".
  f.area = areaLabel(m.area).empty() ? "other" : m.area;
  f.decision = m.qualification.decision;
  f.status = m.status;
  f.engaged = m.status == "engaged";
  std::optional<std::int64_t> firstChange;
  for (const TimelineEntry& e : m.timeline) {
    if (!isStatusChange(m, e)) continue;
    // The select writes "Status: engaged"; a matter engaged and later closed still counts.
    if (e.title == "Status: engaged") f.engaged = true;
    const std::optional<std::int64_t> at = parseInstantMs(e.at);
    // The timeline need not be in time order, so the earliest readable time is kept. An entry with
    // an unreadable time can still set engaged above.
    if (at && (!firstChange || *at < *firstChange)) firstChange = *at;
  }
  // Whole seconds, rounded down: a call at 10000 ms and a change at 12900 ms give 2. A change
  // before the call gives 0, and no change leaves the value unset.
  if (firstChange) f.changeSecs = std::max<std::int64_t>(0, (*firstChange - f.callMs) / 1000);
  for (const Escalation& e : m.escalations) {
    if (e.level == "urgent") ++f.urgent;
    if (e.level == "soon") ++f.soon;
  }
  for (const ConflictFlag& c : m.conflicts) {
    ++f.flags;
    // A flag with no resolution, or in another state, counts in flags alone.
    if (c.resolution && c.resolution->state == "cleared") ++f.cleared;
    if (c.resolution && c.resolution->state == "confirmed") ++f.confirmed;
  }
  for (const Deadline& d : m.deadlines) f.deadlines.push_back({d.ruleId, d.title});
  return f;
}

void writeMatter(sql::Connection* db, const Matter& m) {
  // The deadline rows are derived from the record and rewritten with it, as its parties are.
  {
    sql::Statement gone(db, "DELETE FROM matter_report_deadlines WHERE matter_id = ?1");
    gone.bind(1, std::string_view(m.id));
    gone.step();
  }
  // The old deadline rows are already gone here, so a matter without a readable time keeps no row
  // in either table.
  const std::optional<ReportFacts> f = reportFactsOf(m);
  if (!f) {
    sql::Statement gone(db, "DELETE FROM matter_reports WHERE matter_id = ?1");
    gone.bind(1, std::string_view(m.id));
    gone.step();
    return;
  }
  {
    sql::Statement st(db, kUpsertRow);
    st.bind(1, std::string_view(m.id))
        .bind(2, f->callMs)
        .bind(3, std::string_view(f->area))
        .bind(4, std::string_view(f->decision))
        .bind(5, std::string_view(f->status))
        .bind(6, std::int64_t{f->engaged ? 1 : 0});
    // An unset value is bound as an empty optional, since 0 would read as a change within the
    // first second.
    if (f->changeSecs)
      st.bind(7, *f->changeSecs);
    else
      st.bind(7, std::optional<std::string>());
    st.bind(8, f->urgent)
        .bind(9, f->soon)
        .bind(10, f->flags)
        .bind(11, f->cleared)
        .bind(12, f->confirmed);
    st.step();
  }
  if (f->deadlines.empty()) return;
  sql::Statement st(db, kInsertDeadline);
  // Numbers the deadlines from 0 in record order, so two under the same rule stay separate rows.
  std::int64_t seq = 0;
  for (const ReportFacts::RuleDeadline& d : f->deadlines) {
    st.bind(1, std::string_view(m.id))
        .bind(2, seq++)
        .bind(3, f->callMs)
        .bind(4, std::string_view(d.ruleId))
        .bind(5, std::string_view(d.title));
    st.step();
    // SQLite takes new bindings only once a stepped statement has been reset.
    st.reset();
  }
}

void addTables(sql::Connection* db) {
  // The tables must exist first, as writeMatter begins by deleting from them.
  sql::exec(db, db->schema().text(schema::Piece::reports));
  rows::forEachMatterJson(db, [&](const std::string&, const std::string& json) {
    writeMatter(db, rows::readMatter(json));
  });
}

}  // namespace ordovan::workspace::reports
