// How a workspace file says which store it holds: SQLite's application id and user version in its
// header, and the tables it spells its own way.

#include <set>
#include <string>

#include "workspace/schema_backend.hpp"
#include "workspace/sql.hpp"
#include "workspace/store_schema.hpp"

namespace ordovan::workspace::schema {
namespace {

// The audit trail's entries: numbered by the row id itself, so an entry is one row of the table
// and no index beside it.
constexpr const char* kAuditTrailSqlite = R"SQL(
CREATE TABLE IF NOT EXISTS audit_trail(
  seq INTEGER PRIMARY KEY NOT NULL,
  at TEXT NOT NULL,
  person TEXT NOT NULL,
  desk TEXT NOT NULL,
  matter TEXT NOT NULL,
  change TEXT NOT NULL,
  what TEXT NOT NULL,
  record_before TEXT NOT NULL,
  record_after TEXT NOT NULL,
  prev TEXT NOT NULL,
  matter_prev TEXT NOT NULL,
  hash TEXT NOT NULL)
)SQL";

// The keys of the rules past the spelling ones (the wider nickname table, two-part surnames,
// sounds alike): each person's last token, surname parts and their sounds, beside the given-name
// token, so that the check looks up the people such a rule can match. Keys of a matter are
// rewritten with its parties. `party_surname_givens` lists each key's distinct given names: the
// check judges those, then seeks the rows of the ones that pass, instead of reading every row of
// a common surname. Like `party_name_keys`, a pair stays when its last holder is rewritten.
// The index holds every column the docket's filters and order read, so that its counts and
// pages are walks of the index alone.
constexpr const char* kDocketSqlite = R"SQL(
CREATE TABLE IF NOT EXISTS matter_docket(
  matter_id TEXT NOT NULL,
  seq INTEGER NOT NULL,
  date TEXT NOT NULL,
  no TEXT NOT NULL,
  title TEXT NOT NULL,
  deadline_id TEXT,
  what TEXT NOT NULL,
  status TEXT NOT NULL,
  area TEXT NOT NULL,
  urgent INTEGER NOT NULL,
  open_flags INTEGER NOT NULL,
  PRIMARY KEY(matter_id, seq)) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS matter_docket_by_date
  ON matter_docket(date, no, matter_id, seq, status, area, urgent, open_flags);
)SQL";

constexpr const char* kSurnamesSqlite = R"SQL(
CREATE TABLE IF NOT EXISTS party_surnames(
  key TEXT NOT NULL,
  given TEXT NOT NULL,
  matter_id TEXT NOT NULL,
  PRIMARY KEY(key, given, matter_id)) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS party_surnames_by_matter ON party_surnames(matter_id);
CREATE TABLE IF NOT EXISTS party_surname_givens(
  key TEXT NOT NULL,
  given TEXT NOT NULL,
  PRIMARY KEY(key, given)) WITHOUT ROWID;
)SQL";

// What the intake report counts of each matter (report_rows.hpp). A period is a range of call
// times; the grouped counts walk an index in the order they group by and holding every column
// they sum (sorting a year of rows by their texts costs more than passing over every row's index
// entry), as do the deadlines by rule.
constexpr const char* kReportsSqlite = R"SQL(
CREATE TABLE IF NOT EXISTS matter_reports(
  matter_id TEXT PRIMARY KEY NOT NULL,
  call_ms INTEGER NOT NULL,
  area TEXT NOT NULL,
  decision TEXT NOT NULL,
  status TEXT NOT NULL,
  engaged INTEGER NOT NULL,
  change_secs INTEGER,
  urgent INTEGER NOT NULL,
  soon INTEGER NOT NULL,
  flags INTEGER NOT NULL,
  cleared INTEGER NOT NULL,
  confirmed INTEGER NOT NULL) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS matter_reports_by_call ON matter_reports(call_ms, change_secs);
CREATE INDEX IF NOT EXISTS matter_reports_by_group ON matter_reports(area, decision, status, engaged,
  call_ms, urgent, soon, flags, cleared, confirmed, change_secs);
CREATE TABLE IF NOT EXISTS matter_report_deadlines(
  matter_id TEXT NOT NULL,
  seq INTEGER NOT NULL,
  call_ms INTEGER NOT NULL,
  rule_id TEXT NOT NULL,
  title TEXT NOT NULL,
  PRIMARY KEY(matter_id, seq)) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS matter_report_deadlines_by_rule ON matter_report_deadlines(rule_id,
  call_ms, title);
)SQL";

std::int64_t pragmaInteger(sql::Connection* db, const char* pragma) {
  sql::Statement st(db, pragma);
  return st.step() ? st.integer(0) : 0;
}

class FileSchema final : public Backend {
 public:
  Identity identity(sql::Connection* db) const override {
    const std::int64_t app = pragmaInteger(db, "PRAGMA application_id");
    Identity id;
    id.version = pragmaInteger(db, "PRAGMA user_version");
    std::set<std::string> tables;
    {
      sql::Statement st(db,
                        "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE "
                        "'sqlite\\_%' ESCAPE '\\'");
      while (st.step()) tables.insert(st.text(0));
    }
    // Workspaces written before the application id was set are known by their tables.
    id.ours = app == kApplicationId || (app == 0 && tables.count("matters") != 0 &&
                                        tables.count("blobs") != 0 && tables.count("meta") != 0);
    id.empty = app == 0 && id.version == 0 && tables.empty();
    return id;
  }

  // Every step runs, from the first table on.
  std::int64_t startFromNothing(sql::Connection*) const override { return 0; }

  void recordVersion(sql::Connection* db, std::int64_t version) const override {
    sql::exec(db, "PRAGMA application_id = " + std::to_string(kApplicationId));
    sql::exec(db, "PRAGMA user_version = " + std::to_string(version));
  }

  const char* text(Piece piece) const override {
    switch (piece) {
      case Piece::surnames:
        return kSurnamesSqlite;
      case Piece::decisions:
        return "CREATE TABLE IF NOT EXISTS matter_decisions(matter_id TEXT PRIMARY KEY NOT NULL, "
               "decision TEXT NOT NULL) WITHOUT ROWID";
      case Piece::auditTrail:
        return kAuditTrailSqlite;
      case Piece::fillDecisions:
        return "INSERT INTO matter_decisions(matter_id, decision) SELECT id, "
               "coalesce(json_extract(json, '$.qualification.decision'), '') FROM matters WHERE "
               "true ON CONFLICT(matter_id) DO NOTHING";
      case Piece::docket:
        return kDocketSqlite;
      case Piece::reports:
        return kReportsSqlite;
    }
    return "";
  }
};

}  // namespace

const Backend& fileSchema() {
  static const FileSchema backend;
  return backend;
}

}  // namespace ordovan::workspace::schema
