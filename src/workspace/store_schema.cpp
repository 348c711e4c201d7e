#include "workspace/store_schema.hpp"

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "workspace/blob_chunks.hpp"
#include "workspace/matter_rows.hpp"
#include "workspace/numbering.hpp"
#include "workspace/search_index.hpp"
#include "workspace/sqlite_handle.hpp"
#include "workspace/store.hpp"

namespace ordovan::workspace::schema {
namespace {

// The listing columns stand before each record's JSON: SQLite reads a row's columns in order,
// so a listing never walks the overflow pages of a large record.
constexpr const char* kTables = R"SQL(
CREATE TABLE IF NOT EXISTS matters(
  id TEXT PRIMARY KEY NOT NULL,
  no TEXT NOT NULL,
  title TEXT NOT NULL,
  status TEXT NOT NULL,
  area TEXT NOT NULL,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  open_flags INTEGER NOT NULL,
  urgent INTEGER NOT NULL,
  first_call_start TEXT,
  synthetic INTEGER NOT NULL,
  json TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS blobs(
  key TEXT PRIMARY KEY NOT NULL,
  type TEXT NOT NULL,
  name TEXT,
  size INTEGER,
  bytes BLOB NOT NULL);
CREATE TABLE IF NOT EXISTS meta(
  key TEXT PRIMARY KEY NOT NULL,
  json TEXT NOT NULL);
)SQL";

// Every intake a matter holds, so that the same call is never taken twice, whoever takes it.
// Filled from the stored records; an intake held twice stays with the older matter.
constexpr const char* kIntakes = R"SQL(
CREATE TABLE IF NOT EXISTS matter_intakes(
  intake_id TEXT PRIMARY KEY NOT NULL,
  matter_id TEXT NOT NULL);
INSERT OR IGNORE INTO matter_intakes(intake_id, matter_id)
  SELECT json_extract(i.value, '$.id'), m.id
  FROM matters AS m, json_each(m.json, '$.intakes') AS i
  WHERE json_extract(i.value, '$.id') IS NOT NULL AND json_extract(i.value, '$.id') <> ''
  ORDER BY m.created_at, m.id;
)SQL";

// Each matter's parties with the keys the conflict check compares, so that adding a call reads
// them instead of every matter record. The keys depend on how names are normalised: a build
// that normalises differently brings them up to date in a schema step of its own.
constexpr const char* kParties = R"SQL(
CREATE TABLE IF NOT EXISTS matter_parties(
  matter_id TEXT NOT NULL,
  seq INTEGER NOT NULL,
  name TEXT NOT NULL,
  role TEXT NOT NULL,
  kind TEXT NOT NULL,
  phone TEXT,
  email TEXT,
  person_tokens TEXT NOT NULL,
  canonical_first TEXT NOT NULL,
  company_key TEXT NOT NULL,
  phone_key TEXT NOT NULL,
  email_key TEXT NOT NULL,
  PRIMARY KEY(matter_id, seq)) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS matters_newest ON matters(created_at DESC, id);
)SQL";

void fillParties(sqlite3* db) {
  sql::Statement st(db, "SELECT json FROM matters ORDER BY id");
  while (st.step()) rows::writeParties(db, rows::readMatter(st.text(0)));
}

// The rows whose number an older matter (by creation, then id) already carries.
constexpr const char* kSecondHolders = R"SQL(
SELECT m.id, m.json FROM matters AS m
WHERE EXISTS (SELECT 1 FROM matters AS o WHERE o.no = m.no AND
              (o.created_at < m.created_at OR (o.created_at = m.created_at AND o.id < m.id)))
ORDER BY m.created_at, m.id
)SQL";

int yearOf(const Matter& m) {
  const std::string& no = m.no;
  if (no.size() >= 8 && no.rfind("OV-", 0) == 0) {
    const std::string year = no.substr(3, 4);
    if (year.find_first_not_of("0123456789") == std::string::npos) return std::stoi(year);
  }
  const std::string created = m.createdAt.substr(0, 4);
  if (created.size() == 4 && created.find_first_not_of("0123456789") == std::string::npos) return std::stoi(created);
  return 1970;
}

// A number issued twice (before numbers were decided inside the write) is given to the older
// matter; each later holder gets the next free number of its year and says so in its timeline.
void renumberDuplicates(sqlite3* db) {
  std::vector<Matter> later;
  {
    sql::Statement st(db, kSecondHolders);
    while (st.step()) later.push_back(rows::readMatter(st.text(1)));
  }
  if (later.empty()) return;
  std::vector<std::string> numbers;
  {
    sql::Statement st(db, "SELECT no FROM matters");
    while (st.step()) numbers.push_back(st.text(0));
  }
  std::string at;
  {
    sql::Statement st(db, "SELECT strftime('%Y-%m-%dT%H:%M:%fZ', 'now')");
    st.step();
    at = st.text(0);
  }
  for (Matter& m : later) {
    const std::string old = m.no;
    m.no = nextMatterNo(numbers, yearOf(m));
    numbers.push_back(m.no);
    TimelineEntry entry;
    entry.id = m.id + "-renumbered";
    entry.at = at;
    entry.kind = "note";
    entry.title = "Matter number changed from " + old + " to " + m.no;
    entry.detail = "The number " + old + " had been issued to another matter as well.";
    m.timeline.push_back(entry);
    m.updatedAt = at;
    rows::writeRecord(db, m, false);
  }
}

struct Step {
  std::int64_t to;
  std::function<void(sqlite3*)> apply;
};

const std::vector<Step>& steps() {
  static const std::vector<Step> list = {
      {1, [](sqlite3* db) { sql::exec(db, kTables); }},
      {2,
       [](sqlite3* db) {
         sql::exec(db, kIntakes);
         // The search for doubled numbers looks each number up: without an index it would
         // compare every pair of matters.
         sql::exec(db, "CREATE INDEX IF NOT EXISTS matters_no_lookup ON matters(no)");
         renumberDuplicates(db);
         sql::exec(db, "DROP INDEX matters_no_lookup");
         sql::exec(db, "CREATE UNIQUE INDEX IF NOT EXISTS matters_by_no ON matters(no)");
       }},
      {3,
       [](sqlite3* db) {
         sql::exec(db, kParties);
         fillParties(db);
       }},
      {4,
       [](sqlite3* db) {
         sql::exec(db, search::kTable);
         search::fill(db);
       }},
      {6, chunks::addPieces},
  };
  return list;
}

std::int64_t pragmaInteger(sqlite3* db, const char* pragma) {
  sql::Statement st(db, pragma);
  return st.step() ? st.integer(0) : 0;
}

}  // namespace

bool isCurrent(sqlite3* db) {
  const std::int64_t app = pragmaInteger(db, "PRAGMA application_id");
  const std::int64_t version = pragmaInteger(db, "PRAGMA user_version");
  std::set<std::string> tables;
  {
    sql::Statement st(db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'");
    while (st.step()) tables.insert(st.text(0));
  }
  // Workspaces written before the application id was set are known by their tables.
  const bool ours = app == kApplicationId ||
                    (app == 0 && tables.count("matters") != 0 && tables.count("blobs") != 0 &&
                     tables.count("meta") != 0);
  const bool empty = app == 0 && version == 0 && tables.empty();
  if (empty) return false;
  if (!ours) throw ForeignStoreError(kNotAWorkspace + std::string(sqlite3_db_filename(db, "main")));
  if (version > kVersion) throw ForeignStoreError(kNewerWorkspace);
  return version == kVersion;
}

void bringUpToDate(sqlite3* db) {
  if (isCurrent(db)) return;
  const std::int64_t version = pragmaInteger(db, "PRAGMA user_version");
  for (const Step& step : steps()) {
    if (step.to <= version) continue;
    step.apply(db);
  }
  sql::exec(db, ("PRAGMA application_id = " + std::to_string(kApplicationId)).c_str());
  sql::exec(db, ("PRAGMA user_version = " + std::to_string(kVersion)).c_str());
}

}  // namespace ordovan::workspace::schema
