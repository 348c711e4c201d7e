#include "workspace/store_schema.hpp"

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "workspace/blob_chunks.hpp"
#include "workspace/matter_rows.hpp"
#include "workspace/numbering.hpp"
#include "workspace/report_rows.hpp"
#include "workspace/schema_backend.hpp"
#include "workspace/search_index.hpp"
#include "workspace/sql.hpp"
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

// What lets the check look up the parties that can match a name instead of comparing every
// party: each person's last token beside the other keys (exact lookups for the rules that compare
// tokens, and the set of distinct last tokens and company keys that the similarity rules are run
// over). Keys stay in `party_name_keys` when their last holder is rewritten: a key no party holds
// any more only costs one empty lookup.
constexpr const char* kPartyLookups = R"SQL(
CREATE TABLE IF NOT EXISTS party_name_keys(
  kind INTEGER NOT NULL,
  key TEXT NOT NULL,
  PRIMARY KEY(kind, key)) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS matter_parties_by_last ON matter_parties(last_token, canonical_first)
  WHERE last_token <> '';
CREATE INDEX IF NOT EXISTS matter_parties_by_company ON matter_parties(company_key) WHERE company_key <> '';
CREATE INDEX IF NOT EXISTS matter_parties_by_phone ON matter_parties(phone_key) WHERE phone_key <> '';
CREATE INDEX IF NOT EXISTS matter_parties_by_email ON matter_parties(email_key) WHERE email IS NOT NULL;
)SQL";

// The rail's filters, each in newest-first order, so that a filtered page and its count step
// through the admitted matters alone; the area index also lists the areas in use. The partial
// indexes carry their condition's column too: without it SQLite reads every row to test it.
constexpr const char* kFilterIndexes = R"SQL(
CREATE INDEX IF NOT EXISTS matters_by_status ON matters(status, created_at DESC, id);
CREATE INDEX IF NOT EXISTS matters_by_area ON matters(area, created_at DESC, id);
CREATE INDEX IF NOT EXISTS matters_flagged ON matters(created_at DESC, id, open_flags)
  WHERE open_flags > 0;
CREATE INDEX IF NOT EXISTS matters_urgent ON matters(created_at DESC, id, urgent) WHERE urgent <> 0;
)SQL";

// The keys of the rules past the spelling ones (the wider nickname table, two-part surnames,
// sounds alike): each person's last token, surname parts and their sounds, beside the given-name
// token, so that the check looks up the people such a rule can match. Keys of a matter are
// rewritten with its parties. `party_surname_givens` lists each key's distinct given names: the
// check judges those, then seeks the rows of the ones that pass, instead of reading every row of
// a common surname. Like `party_name_keys`, a pair stays when its last holder is rewritten.

// Each matter's qualification decision in a table of its own (matter_rows.cpp says why), so that
// a flag's note on a call the firm did not take on reads no record. Made where a write first
// needs it (writing a record writes it; the renumbering of version 2 writes records), filled from
// every record once.
void addDecisions(sql::Connection* db) {
  sql::exec(db, db->schema().text(Piece::decisions));
}

void fillDecisions(sql::Connection* db) {
  sql::exec(db, db->schema().text(Piece::fillDecisions));
}

// The surname keys of the parties a workspace holds already, from their rows.
void fillSurnames(sql::Connection* db) {
  std::vector<std::pair<std::string, Party>> found;
  {
    sql::Statement st(
        db, "SELECT matter_id, name, role, kind FROM matter_parties ORDER BY matter_id, seq");
    while (st.step()) {
      Party p;
      p.name = st.text(1);
      p.role = st.text(2);
      p.kind = st.text(3);
      found.emplace_back(st.text(0), std::move(p));
    }
  }
  for (const auto& [matter, party] : found) rows::writeSurnameKeys(db, matter, party);
}

void fillParties(sql::Connection* db) {
  sql::Statement st(db, "SELECT json FROM matters ORDER BY id");
  while (st.step()) rows::writeParties(db, rows::readMatter(st.text(0)));
}

// Rows written before the last token had a column get it from the tokens they keep.
void fillLookups(sql::Connection* db) {
  struct Row {
    std::string matter;
    std::int64_t seq;
    std::string last;
  };
  std::vector<Row> found;
  {
    sql::Statement st(
        db, "SELECT matter_id, seq, person_tokens FROM matter_parties WHERE person_tokens <> ''");
    while (st.step()) {
      const std::string tokens = st.text(2);
      found.push_back({st.text(0), st.integer(1), tokens.substr(tokens.rfind(' ') + 1)});
    }
  }
  sql::Statement set(db,
                     "UPDATE matter_parties SET last_token = ?3 WHERE matter_id = ?1 AND seq = ?2");
  for (const Row& r : found) {
    set.bind(1, std::string_view(r.matter)).bind(2, r.seq).bind(3, std::string_view(r.last));
    set.step();
    set.reset();
  }
  sql::exec(db, R"SQL(
INSERT OR IGNORE INTO party_name_keys(kind, key)
  SELECT 0, last_token FROM matter_parties WHERE last_token <> '';
INSERT OR IGNORE INTO party_name_keys(kind, key)
  SELECT 1, company_key FROM matter_parties WHERE company_key <> '';
)SQL");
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
  if (created.size() == 4 && created.find_first_not_of("0123456789") == std::string::npos)
    return std::stoi(created);
  return 1970;
}

// A number issued twice (before numbers were decided inside the write) is given to the older
// matter; each later holder gets the next free number of its year and says so in its timeline.
void renumberDuplicates(sql::Connection* db) {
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

// Search rows written before conflict-review notes were searchable, and before a phone number's
// area code, exchange and line were words of their own, are written again; a workspace older
// than step 7 has just had them written whole by it.
void reindexSearch(sql::Connection* db, std::int64_t from) {
  if (from >= 7) search::rebuild(db);
}

// The audit trail (audit_log.cpp): appended to, never rewritten. Its entries are numbered by the
// writer from the last one, inside the write; each matter's entries are read by the index on
// (matter, seq).
void addAuditTrail(sql::Connection* db, std::int64_t) {
  sql::exec(db, db->schema().text(Piece::auditTrail));
  sql::exec(db, "CREATE INDEX IF NOT EXISTS audit_trail_by_matter ON audit_trail(matter, seq)");
}

struct Step {
  std::int64_t to;
  std::function<void(sql::Connection*, std::int64_t from)> apply;
};

const std::vector<Step>& steps() {
  static const std::vector<Step> list = {
      {1, [](sql::Connection* db, std::int64_t) { sql::exec(db, kTables); }},
      {2,
       [](sql::Connection* db, std::int64_t) {
         sql::exec(db, kIntakes);
         // The search for doubled numbers looks each number up: without an index it would
         // compare every pair of matters.
         sql::exec(db, "CREATE INDEX IF NOT EXISTS matters_no_lookup ON matters(no)");
         addDecisions(db);
         renumberDuplicates(db);
         sql::exec(db, "DROP INDEX matters_no_lookup");
         sql::exec(db, "CREATE UNIQUE INDEX IF NOT EXISTS matters_by_no ON matters(no)");
       }},
      {3, [](sql::Connection* db, std::int64_t) { sql::exec(db, kParties); }},
      {4,
       [](sql::Connection* db, std::int64_t) {
         sql::exec(db, search::kTable);
         search::fill(db);
       }},
      // The parties are filled once, in their latest form: from the records for a workspace
      // that had no table of them, else from the keys its rows already hold.
      {5,
       [](sql::Connection* db, std::int64_t from) {
         sql::exec(db, "ALTER TABLE matter_parties ADD COLUMN last_token TEXT NOT NULL DEFAULT ''");
         sql::exec(db, kPartyLookups);
         if (from < 3) {
           // Party rows are written with their surname keys (step 10 fills the rest).
           sql::exec(db, db->schema().text(Piece::surnames));
           fillParties(db);
         } else {
           fillLookups(db);
         }
       }},
      {6, [](sql::Connection* db, std::int64_t) { chunks::addPieces(db); }},
      // Search rows whose rowids say their field, with the typed word's prefixes indexed.
      {7, [](sql::Connection* db, std::int64_t) { search::rebuild(db); }},
      // A shared store searches a table of each search row's words (a file has FTS5's index).
      {8, [](sql::Connection* db, std::int64_t) { search::addWordTable(db); }},
      {9, [](sql::Connection* db, std::int64_t) { sql::exec(db, kFilterIndexes); }},
      {10,
       [](sql::Connection* db, std::int64_t) {
         sql::exec(db, db->schema().text(Piece::surnames));
         fillSurnames(db);
         addDecisions(db);
         fillDecisions(db);
       }},
      // The docket's rows, derived from every record.
      {11,
       [](sql::Connection* db, std::int64_t) {
         sql::exec(db, db->schema().text(Piece::docket));
         rows::forEachMatterJson(db, [&](const std::string&, const std::string& json) {
           rows::writeDocket(db, rows::readMatter(json));
         });
       }},
      {12, [](sql::Connection* db, std::int64_t from) { reindexSearch(db, from); }},
      // The intake report's rows, filled from every record.
      {13, [](sql::Connection* db, std::int64_t) { reports::addTables(db); }},
      {14, addAuditTrail},
  };
  return list;
}

}  // namespace

bool isCurrent(sql::Connection* db) {
  const Identity id = db->schema().identity(db);
  if (id.empty) return false;
  if (!id.ours) throw ForeignStoreError(kNotAWorkspace + db->describe());
  if (id.version > kVersion) throw ForeignStoreError(kNewerWorkspace);
  return id.version == kVersion;
}

std::int64_t storedVersion(sql::Connection* db) {
  return db->schema().identity(db).version;
}

void bringUpToDate(sql::Connection* db) {
  if (isCurrent(db)) return;
  const Backend& backend = db->schema();
  std::int64_t version = backend.identity(db).version;
  if (version == 0) version = backend.startFromNothing(db);
  for (const Step& step : steps())
    if (step.to > version) step.apply(db, version);
  backend.recordVersion(db, kVersion);
}

}  // namespace ordovan::workspace::schema
