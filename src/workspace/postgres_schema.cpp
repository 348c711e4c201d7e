// How a shared PostgreSQL database says which store it holds: a table of its own,
// ordovan_store, and the tables in PostgreSQL's types.

#include <set>
#include <string>

#include "workspace/schema_backend.hpp"
#include "workspace/sql.hpp"
#include "workspace/store_schema.hpp"

namespace ordovan::workspace::schema {
namespace {

// The audit trail's entries, numbered by the writer (a BIGINT key: no sequence of the database's).
constexpr const char* kAuditTrailPostgres = R"SQL(
CREATE TABLE IF NOT EXISTS audit_trail(
  seq BIGINT PRIMARY KEY NOT NULL,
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

// The keys of the rules past the spelling ones, as sqlite_schema.cpp makes them, with
// PostgreSQL's types.
constexpr const char* kSurnamesPostgres = R"SQL(
CREATE TABLE IF NOT EXISTS party_surnames(
  key TEXT COLLATE "C" NOT NULL,
  given TEXT COLLATE "C" NOT NULL,
  matter_id TEXT COLLATE "C" NOT NULL,
  PRIMARY KEY(key, given, matter_id));
CREATE INDEX IF NOT EXISTS party_surnames_by_matter ON party_surnames(matter_id);
CREATE TABLE IF NOT EXISTS party_surname_givens(
  key TEXT COLLATE "C" NOT NULL,
  given TEXT COLLATE "C" NOT NULL,
  PRIMARY KEY(key, given));
)SQL";

// The intake report's rows, as sqlite_schema.cpp makes them, with PostgreSQL's types.
constexpr const char* kReportsPostgres = R"SQL(
CREATE TABLE IF NOT EXISTS matter_reports(
  matter_id TEXT COLLATE "C" PRIMARY KEY NOT NULL,
  call_ms BIGINT NOT NULL,
  area TEXT COLLATE "C" NOT NULL,
  decision TEXT COLLATE "C" NOT NULL,
  status TEXT COLLATE "C" NOT NULL,
  engaged BIGINT NOT NULL,
  change_secs BIGINT,
  urgent BIGINT NOT NULL,
  soon BIGINT NOT NULL,
  flags BIGINT NOT NULL,
  cleared BIGINT NOT NULL,
  confirmed BIGINT NOT NULL);
CREATE INDEX IF NOT EXISTS matter_reports_by_call ON matter_reports(call_ms, change_secs);
CREATE INDEX IF NOT EXISTS matter_reports_by_group ON matter_reports(area, decision, status, engaged,
  call_ms, urgent, soon, flags, cleared, confirmed, change_secs);
CREATE TABLE IF NOT EXISTS matter_report_deadlines(
  matter_id TEXT COLLATE "C" NOT NULL,
  seq BIGINT NOT NULL,
  call_ms BIGINT NOT NULL,
  rule_id TEXT COLLATE "C" NOT NULL,
  title TEXT NOT NULL,
  PRIMARY KEY(matter_id, seq));
CREATE INDEX IF NOT EXISTS matter_report_deadlines_by_rule ON matter_report_deadlines(rule_id,
  call_ms, title);
)SQL";

// A shared database starts at version 6 in one piece: the tables above in their latest form,
// with PostgreSQL's types. Texts compare byte by byte ("C"), as SQLite's do, so that every
// order and range the store asks for comes out the same on both. `rowid` stands for SQLite's
// implicit row number. The search table is a plain one (full-text search is SQLite's): its words
// are kept in a table of their own, made by step 8.
// Texts ordered byte by byte, as the file's are; the index carries the filters' columns so that
// a count is a walk of the index alone.
constexpr const char* kDocketPostgres = R"SQL(
CREATE TABLE IF NOT EXISTS matter_docket(
  matter_id TEXT COLLATE "C" NOT NULL,
  seq BIGINT NOT NULL,
  date TEXT COLLATE "C" NOT NULL,
  no TEXT COLLATE "C" NOT NULL,
  title TEXT NOT NULL,
  deadline_id TEXT,
  what TEXT NOT NULL,
  status TEXT COLLATE "C" NOT NULL,
  area TEXT COLLATE "C" NOT NULL,
  urgent BIGINT NOT NULL,
  open_flags BIGINT NOT NULL,
  PRIMARY KEY(matter_id, seq));
CREATE INDEX IF NOT EXISTS matter_docket_by_date
  ON matter_docket(date, no, matter_id, seq) INCLUDE (status, area, urgent, open_flags);
)SQL";

constexpr const char* kPostgresTables = R"SQL(
CREATE TABLE matters(
  id TEXT COLLATE "C" PRIMARY KEY NOT NULL,
  no TEXT COLLATE "C" NOT NULL,
  title TEXT COLLATE "C" NOT NULL,
  status TEXT COLLATE "C" NOT NULL,
  area TEXT COLLATE "C" NOT NULL,
  created_at TEXT COLLATE "C" NOT NULL,
  updated_at TEXT COLLATE "C" NOT NULL,
  open_flags BIGINT NOT NULL,
  urgent BIGINT NOT NULL,
  first_call_start TEXT COLLATE "C",
  synthetic BIGINT NOT NULL,
  json TEXT NOT NULL,
  rowid BIGINT GENERATED ALWAYS AS IDENTITY UNIQUE);
CREATE UNIQUE INDEX matters_by_no ON matters(no);
CREATE INDEX matters_newest ON matters(created_at DESC, id);
CREATE TABLE blobs(
  key TEXT COLLATE "C" PRIMARY KEY NOT NULL,
  type TEXT NOT NULL,
  name TEXT,
  size BIGINT,
  bytes BYTEA NOT NULL,
  length BIGINT NOT NULL DEFAULT 0);
CREATE TABLE blob_chunks(
  key TEXT COLLATE "C" NOT NULL,
  seq BIGINT NOT NULL,
  bytes BYTEA NOT NULL,
  PRIMARY KEY(key, seq));
CREATE TABLE meta(
  key TEXT COLLATE "C" PRIMARY KEY NOT NULL,
  json TEXT NOT NULL);
CREATE TABLE matter_intakes(
  intake_id TEXT COLLATE "C" PRIMARY KEY NOT NULL,
  matter_id TEXT COLLATE "C" NOT NULL);
CREATE TABLE matter_parties(
  matter_id TEXT COLLATE "C" NOT NULL,
  seq BIGINT NOT NULL,
  name TEXT NOT NULL,
  role TEXT NOT NULL,
  kind TEXT NOT NULL,
  phone TEXT,
  email TEXT,
  person_tokens TEXT COLLATE "C" NOT NULL,
  canonical_first TEXT COLLATE "C" NOT NULL,
  company_key TEXT COLLATE "C" NOT NULL,
  phone_key TEXT COLLATE "C" NOT NULL,
  email_key TEXT COLLATE "C" NOT NULL,
  last_token TEXT COLLATE "C" NOT NULL DEFAULT '',
  PRIMARY KEY(matter_id, seq));
CREATE TABLE party_name_keys(
  kind BIGINT NOT NULL,
  key TEXT COLLATE "C" NOT NULL,
  PRIMARY KEY(kind, key));
CREATE INDEX matter_parties_by_last ON matter_parties(last_token, canonical_first) WHERE last_token <> '';
CREATE INDEX matter_parties_by_company ON matter_parties(company_key) WHERE company_key <> '';
CREATE INDEX matter_parties_by_phone ON matter_parties(phone_key) WHERE phone_key <> '';
CREATE INDEX matter_parties_by_email ON matter_parties(email_key) WHERE email IS NOT NULL;
CREATE TABLE matter_search(
  rowid BIGINT PRIMARY KEY NOT NULL,
  field TEXT NOT NULL,
  label TEXT NOT NULL,
  body TEXT NOT NULL);
CREATE TABLE ordovan_store(
  one BIGINT PRIMARY KEY CHECK (one = 1),
  application BIGINT NOT NULL,
  version BIGINT NOT NULL,
  changes BIGINT NOT NULL DEFAULT 0);
)SQL";
constexpr std::int64_t kPostgresBase = 6;

class DatabaseSchema final : public Backend {
 public:
  Identity identity(sql::Connection* db) const override {
    Identity id;
    std::set<std::string> tables;
    {
      sql::Statement st(db,
                        "SELECT table_name::text FROM information_schema.tables WHERE "
                        "table_schema = current_schema()");
      while (st.step()) tables.insert(st.text(0));
    }
    id.empty = tables.empty();
    if (tables.count("ordovan_store") != 0) {
      sql::Statement st(db, "SELECT application, version FROM ordovan_store WHERE one = 1");
      std::int64_t application = 0;
      if (st.step()) {
        application = st.integer(0);
        id.version = st.integer(1);
      }
      id.ours = application == kApplicationId;
    }
    return id;
  }

  std::int64_t startFromNothing(sql::Connection* db) const override {
    sql::exec(db, kPostgresTables);
    sql::Statement st(db, "INSERT INTO ordovan_store(one, application, version) VALUES(1, ?1, ?2)");
    st.bind(1, std::int64_t{kApplicationId}).bind(2, kPostgresBase);
    st.step();
    return kPostgresBase;
  }

  void recordVersion(sql::Connection* db, std::int64_t version) const override {
    sql::Statement st(db, "UPDATE ordovan_store SET version = ?1 WHERE one = 1");
    st.bind(1, version);
    st.step();
  }

  const char* text(Piece piece) const override {
    switch (piece) {
      case Piece::surnames:
        return kSurnamesPostgres;
      case Piece::decisions:
        return "CREATE TABLE IF NOT EXISTS matter_decisions(matter_id TEXT COLLATE \"C\" PRIMARY "
               "KEY NOT NULL, decision TEXT NOT NULL)";
      case Piece::auditTrail:
        return kAuditTrailPostgres;
      case Piece::fillDecisions:
        return "INSERT INTO matter_decisions(matter_id, decision) SELECT id, "
               "coalesce((json::json)->'qualification'->>'decision', '') FROM matters ON "
               "CONFLICT(matter_id) DO NOTHING";
      case Piece::docket:
        return kDocketPostgres;
      case Piece::reports:
        return kReportsPostgres;
    }
    return "";
  }
};

}  // namespace

const Backend& databaseSchema() {
  static const DatabaseSchema backend;
  return backend;
}

}  // namespace ordovan::workspace::schema
