#include "workspace/matter_rows.hpp"

#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "analysis/conflict_lookup.hpp"
#include "analysis/conflicts.hpp"
#include "text/utf8.hpp"
#include "workspace/report_rows.hpp"
#include "workspace/search_index.hpp"
#include "workspace/store.hpp"
#include "workspace/store_docket.hpp"

namespace ordovan::workspace::rows {
namespace {

// Upserts, never REPLACE: a replaced row would be deleted and inserted, and no record is ever
// deleted. (A matter's party rows are derived from its record and rewritten with it.)
constexpr std::string_view kUpsertMatter = R"SQL(
INSERT INTO matters(id, no, title, status, area, created_at, updated_at, open_flags, urgent,
                    first_call_start, synthetic, json)
VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)
ON CONFLICT(id) DO UPDATE SET no = excluded.no, title = excluded.title, status = excluded.status,
  area = excluded.area, created_at = excluded.created_at, updated_at = excluded.updated_at,
  open_flags = excluded.open_flags, urgent = excluded.urgent,
  first_call_start = excluded.first_call_start, synthetic = excluded.synthetic, json = excluded.json
)SQL";

constexpr std::string_view kInsertMatter = R"SQL(
INSERT INTO matters(id, no, title, status, area, created_at, updated_at, open_flags, urgent,
                    first_call_start, synthetic, json)
VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)
)SQL";

// Each matter's qualification decision, kept apart from the record (a column added after the
// record's JSON would make every listing walk the record's overflow pages).
constexpr std::string_view kUpsertDecision =
    "INSERT INTO matter_decisions(matter_id, decision) VALUES(?1, ?2) ON CONFLICT(matter_id) DO "
    "UPDATE SET decision = excluded.decision";

// An intake stays with the matter that first held it.
constexpr std::string_view kKeepIntake =
    "INSERT INTO matter_intakes(intake_id, matter_id) VALUES(?1, ?2) ON CONFLICT(intake_id) DO "
    "NOTHING";
constexpr std::string_view kInsertIntake =
    "INSERT INTO matter_intakes(intake_id, matter_id) VALUES(?1, ?2)";

constexpr std::string_view kInsertParty = R"SQL(
INSERT INTO matter_parties(matter_id, seq, name, role, kind, phone, email, person_tokens,
                           canonical_first, company_key, phone_key, email_key, last_token)
VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)
)SQL";

constexpr std::string_view kInsertDocketRow = R"SQL(
INSERT INTO matter_docket(matter_id, seq, date, no, title, deadline_id, what, status, area, urgent,
                          open_flags)
VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)
)SQL";

constexpr std::string_view kInsertNameKey =
    "INSERT INTO party_name_keys(kind, key) VALUES(?1, ?2) ON CONFLICT(kind, key) DO NOTHING";

constexpr std::string_view kInsertPartiesFromJson = R"SQL(
INSERT INTO matter_parties(matter_id, seq, name, role, kind, phone, email, person_tokens,
                           canonical_first, company_key, phone_key, email_key, last_token)
SELECT ?1, (r->>0)::bigint, r->>1, r->>2, r->>3, r->>4, r->>5, r->>6, r->>7, r->>8, r->>9, r->>10,
       r->>11
FROM json_array_elements(?2::json) AS r
)SQL";

constexpr std::string_view kInsertSurnameKey =
    "INSERT INTO party_surnames(key, given, matter_id) VALUES(?1, ?2, ?3) ON CONFLICT(key, given, "
    "matter_id) DO NOTHING";

constexpr std::string_view kInsertSurnameGiven =
    "INSERT INTO party_surname_givens(key, given) VALUES(?1, ?2) ON CONFLICT(key, given) DO "
    "NOTHING";

constexpr std::string_view kInsertSurnameGivensFromJson =
    "INSERT INTO party_surname_givens(key, given) SELECT r->>0, r->>1 FROM "
    "json_array_elements(?1::json) AS r ON CONFLICT(key, given) DO NOTHING";

constexpr std::string_view kInsertSurnameKeysFromJson =
    "INSERT INTO party_surnames(key, given, matter_id) SELECT r->>0, r->>1, ?1 FROM "
    "json_array_elements(?2::json) AS r ON CONFLICT(key, given, matter_id) DO NOTHING";

constexpr std::string_view kInsertNameKeysFromJson =
    "INSERT INTO party_name_keys(kind, key) SELECT (r->>0)::bigint, r->>1 FROM "
    "json_array_elements(?1::json) AS r ON CONFLICT(kind, key) DO NOTHING";

// A party as its row holds it: the record's party, the keys the check compares and the last
// token of a person's name.
struct PartyRow {
  Party party;
  analysis::PartyKeys keys;
  std::string last;
  std::vector<analysis::SurnameKey> surnameKeys;  // for a person
};

std::vector<std::pair<std::int64_t, std::string_view>> nameKeysOf(const PartyRow& row) {
  std::vector<std::pair<std::int64_t, std::string_view>> out;
  if (!row.last.empty()) out.emplace_back(kLastTokenKey, row.last);
  if (!row.keys.companyKey.empty()) out.emplace_back(kCompanyKey, row.keys.companyKey);
  return out;
}

void writePartyRowsOneByOne(sql::Connection* db, const std::string& matterId,
                            const std::vector<PartyRow>& made) {
  sql::Statement st(db, kInsertParty);
  sql::Statement nameKey(db, kInsertNameKey);
  sql::Statement surnameKey(db, kInsertSurnameKey);
  sql::Statement surnameGiven(db, kInsertSurnameGiven);
  std::int64_t seq = 0;
  for (const PartyRow& row : made) {
    const Party& p = row.party;
    st.bind(1, std::string_view(matterId))
        .bind(2, seq++)
        .bind(3, std::string_view(p.name))
        .bind(4, std::string_view(p.role))
        .bind(5, std::string_view(p.kind))
        .bind(6, p.phone)
        .bind(7, p.email)
        .bind(8, std::string_view(row.keys.personTokens))
        .bind(9, std::string_view(row.keys.canonicalFirst))
        .bind(10, std::string_view(row.keys.companyKey))
        .bind(11, std::string_view(row.keys.phoneKey))
        .bind(12, std::string_view(row.keys.emailKey))
        .bind(13, std::string_view(row.last));
    st.step();
    st.reset();
    for (const auto& [kind, key] : nameKeysOf(row)) {
      nameKey.bind(1, kind).bind(2, key);
      nameKey.step();
      nameKey.reset();
    }
    for (const analysis::SurnameKey& key : row.surnameKeys) {
      surnameKey.bind(1, std::string_view(key.key))
          .bind(2, std::string_view(key.given))
          .bind(3, std::string_view(matterId));
      surnameKey.step();
      surnameKey.reset();
      surnameGiven.bind(1, std::string_view(key.key)).bind(2, std::string_view(key.given));
      surnameGiven.step();
      surnameGiven.reset();
    }
  }
}

// Every statement is a round trip to a server: the rows and their name keys go in one statement
// each, as JSON arrays.
void writePartyRowsAtOnce(sql::Connection* db, const std::string& matterId,
                          const std::vector<PartyRow>& made) {
  if (made.empty()) return;
  Json parties = Json::array();
  Json keys = Json::array();
  Json surnames = Json::array();
  std::int64_t seq = 0;
  for (const PartyRow& row : made) {
    const Party& p = row.party;
    parties.push_back(Json::array({seq++, p.name, p.role, p.kind, p.phone ? Json(*p.phone) : Json(),
                                   p.email ? Json(*p.email) : Json(), row.keys.personTokens,
                                   row.keys.canonicalFirst, row.keys.companyKey, row.keys.phoneKey,
                                   row.keys.emailKey, row.last}));
    for (const auto& [kind, key] : nameKeysOf(row)) keys.push_back(Json::array({kind, key}));
    for (const analysis::SurnameKey& key : row.surnameKeys)
      surnames.push_back(Json::array({key.key, key.given}));
  }
  {
    sql::Statement st(db, kInsertPartiesFromJson);
    st.bind(1, std::string_view(matterId)).bind(2, std::string_view(compact(parties)));
    st.step();
  }
  if (!surnames.empty()) {
    const std::string rows = compact(surnames);
    sql::Statement st(db, kInsertSurnameKeysFromJson);
    st.bind(1, std::string_view(matterId)).bind(2, std::string_view(rows));
    st.step();
    sql::Statement givens(db, kInsertSurnameGivensFromJson);
    givens.bind(1, std::string_view(rows));
    givens.step();
  }
  if (keys.empty()) return;
  sql::Statement st(db, kInsertNameKeysFromJson);
  st.bind(1, std::string_view(compact(keys)));
  st.step();
}

// Binds the row; returns the record's text as bound, which the audit trail hashes.
std::string bindMatter(sql::Statement& st, const Matter& m) {
  const MatterSummary s = summaryOf(m);
  st.bind(1, std::string_view(s.id))
      .bind(2, std::string_view(s.no))
      .bind(3, std::string_view(s.title))
      .bind(4, std::string_view(s.status))
      .bind(5, std::string_view(s.area))
      .bind(6, std::string_view(s.createdAt))
      .bind(7, std::string_view(s.updatedAt))
      .bind(8, std::int64_t{s.openFlags})
      .bind(9, std::int64_t{s.urgent ? 1 : 0})
      .bind(10, s.firstCallStart)
      .bind(11, std::int64_t{s.synthetic ? 1 : 0});
  std::string json = compact(toJson(m));
  st.bind(12, std::string_view(json));
  return json;
}

}  // namespace

std::string compact(const Json& j) {
  return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

void forEachMatterJson(
    sql::Connection* db,
    const std::function<void(const std::string& id, const std::string& json)>& each) {
  constexpr std::int64_t kBatch = 500;
  std::vector<std::pair<std::string, std::string>> batch;
  std::optional<std::string> after;  // none before the first page (an id may be empty)
  do {
    batch.clear();
    {
      sql::Statement st(db, after
                                ? "SELECT id, json FROM matters WHERE id > ?2 ORDER BY id LIMIT ?1"
                                : "SELECT id, json FROM matters ORDER BY id LIMIT ?1");
      st.bind(1, kBatch);
      if (after) st.bind(2, std::string_view(*after));
      while (st.step()) batch.emplace_back(st.text(0), st.text(1));
    }
    for (const auto& [id, json] : batch) each(id, json);
    if (!batch.empty()) after = batch.back().first;
  } while (batch.size() == static_cast<std::size_t>(kBatch));
}

Matter readMatter(const std::string& json) {
  return fromJson<Matter>(parseJson(json));
}

MatterSummary readSummary(const sql::Statement& st) {
  MatterSummary s;
  s.id = st.text(0);
  s.no = st.text(1);
  s.title = st.text(2);
  s.status = st.text(3);
  s.area = st.text(4);
  s.createdAt = st.text(5);
  s.updatedAt = st.text(6);
  s.openFlags = static_cast<int>(st.integer(7));
  s.urgent = st.integer(8) != 0;
  s.firstCallStart = st.optionalText(9);
  s.synthetic = st.integer(10) != 0;
  return s;
}

void writeSurnameKeys(sql::Connection* db, const std::string& matterId, const Party& party) {
  const analysis::IndexedParty indexed = analysis::indexParty(party);
  if (indexed.company) return;
  const std::vector<analysis::SurnameKey> keys = analysis::surnameLookupKeys(indexed.personName);
  if (keys.empty()) return;
  sql::Statement st(db, kInsertSurnameKey);
  sql::Statement given(db, kInsertSurnameGiven);
  for (const analysis::SurnameKey& key : keys) {
    st.bind(1, std::string_view(key.key))
        .bind(2, std::string_view(key.given))
        .bind(3, std::string_view(matterId));
    st.step();
    st.reset();
    given.bind(1, std::string_view(key.key)).bind(2, std::string_view(key.given));
    given.step();
    given.reset();
  }
}

namespace {

std::vector<PartyRow> partyRowsOf(const Matter& m) {
  std::vector<PartyRow> made;
  for (const Party& given : m.parties) {
    // Read back, the record's texts carry U+FFFD where they were not UTF-8: the row must say
    // what the record says.
    const bool plain = text::isValidUtf8(given.name) && text::isValidUtf8(given.role) &&
                       text::isValidUtf8(given.kind) &&
                       text::isValidUtf8(given.phone.value_or("")) &&
                       text::isValidUtf8(given.email.value_or(""));
    PartyRow row;
    row.party = plain ? given : fromJson<Party>(parseJson(compact(toJson(given))));
    const analysis::IndexedParty indexed = analysis::indexParty(row.party);
    row.keys = analysis::keysOf(indexed);
    if (!indexed.personName.tokens.empty()) row.last = indexed.personName.tokens.back();
    if (!indexed.company) row.surnameKeys = analysis::surnameLookupKeys(indexed.personName);
    made.push_back(std::move(row));
  }
  return made;
}

}  // namespace

void writeParties(sql::Connection* db, const Matter& m, bool fresh) {
  // A fresh matter has no rows yet: on a server each delete would be a round trip for nothing.
  if (!fresh) {
    sql::Statement gone(db, "DELETE FROM matter_parties WHERE matter_id = ?1");
    gone.bind(1, std::string_view(m.id));
    gone.step();
    sql::Statement surnames(db, "DELETE FROM party_surnames WHERE matter_id = ?1");
    surnames.bind(1, std::string_view(m.id));
    surnames.step();
  }
  const std::vector<PartyRow> made = partyRowsOf(m);
  if (db->roundTrips())
    writePartyRowsAtOnce(db, m.id, made);
  else
    writePartyRowsOneByOne(db, m.id, made);
}

std::string writeRecord(sql::Connection* db, const Matter& m, bool fresh) {
  std::string json;
  {
    sql::Statement st(db, fresh ? kInsertMatter : kUpsertMatter);
    json = bindMatter(st, m);
    st.step();
  }
  {
    sql::Statement st(db, kUpsertDecision);
    st.bind(1, std::string_view(m.id)).bind(2, std::string_view(m.qualification.decision));
    st.step();
  }
  sql::Statement st(db, fresh ? kInsertIntake : kKeepIntake);
  for (const Intake& in : m.intakes) {
    if (in.id.empty()) continue;
    st.bind(1, std::string_view(in.id)).bind(2, std::string_view(m.id));
    st.step();
    st.reset();
  }
  return json;
}

void writeDocket(sql::Connection* db, const Matter& m) {
  {
    sql::Statement gone(db, "DELETE FROM matter_docket WHERE matter_id = ?1");
    gone.bind(1, std::string_view(m.id));
    gone.step();
  }
  // As the record reads back: a text that is not UTF-8 carries U+FFFD there.
  const Matter stored = text::isValidUtf8(m.title) ? m : readMatter(compact(toJson(m)));
  sql::Statement st(db, kInsertDocketRow);
  std::int64_t seq = 0;
  for (const DocketRow& r : docketRowsOf(stored)) {
    st.bind(1, std::string_view(r.matterId))
        .bind(2, seq++)
        .bind(3, std::string_view(r.date))
        .bind(4, std::string_view(r.no))
        .bind(5, std::string_view(r.title))
        .bind(6, r.deadlineId)
        .bind(7, std::string_view(r.what))
        .bind(8, std::string_view(r.status))
        .bind(9, std::string_view(r.area))
        .bind(10, std::int64_t{r.urgent ? 1 : 0})
        .bind(11, std::int64_t{r.openFlags});
    st.step();
    st.reset();
  }
}

namespace {

// One row of COPY's text form; `clean` turns false at a text COPY cannot carry.
class CopyLine {
 public:
  CopyLine(std::string& out, bool& clean) : out_(out), clean_(clean) {}
  ~CopyLine() { out_.push_back('\n'); }
  CopyLine(const CopyLine&) = delete;
  CopyLine& operator=(const CopyLine&) = delete;
  CopyLine& text(std::string_view v) {
    tab();
    if (!sql::copyable(v)) clean_ = false;
    sql::appendCopyField(out_, v);
    return *this;
  }
  CopyLine& text(const std::string& v) { return text(std::string_view(v)); }
  CopyLine& text(const std::optional<std::string>& v) {
    if (v) return text(std::string_view(*v));
    tab();
    out_.append("\\N");
    return *this;
  }
  CopyLine& number(std::int64_t v) {
    tab();
    out_.append(std::to_string(v));
    return *this;
  }

 private:
  void tab() {
    if (!first_) out_.push_back('\t');
    first_ = false;
  }
  std::string& out_;
  bool& clean_;
  bool first_ = true;
};

}  // namespace

void writeFreshMatters(sql::Connection* db, const std::vector<Matter>& batch) {
  if (batch.empty()) return;
  // New rows of tables no other matter shares are streamed in; the name-key tables, which matters
  // share, take each key once.
  std::string matters, decisions, intakes, parties, docket, reportRows, reportDeadlines;
  bool clean = true;
  Json nameKeys = Json::array();
  Json surnames = Json::array();
  for (const Matter& m : batch) {
    const MatterSummary s = summaryOf(m);
    CopyLine(matters, clean)
        .text(s.id)
        .text(s.no)
        .text(s.title)
        .text(s.status)
        .text(s.area)
        .text(s.createdAt)
        .text(s.updatedAt)
        .number(s.openFlags)
        .number(s.urgent ? 1 : 0)
        .text(s.firstCallStart)
        .number(s.synthetic ? 1 : 0)
        .text(compact(toJson(m)));
    CopyLine(decisions, clean).text(m.id).text(m.qualification.decision);
    for (const Intake& in : m.intakes)
      if (!in.id.empty()) CopyLine(intakes, clean).text(in.id).text(m.id);
    std::int64_t seq = 0;
    for (const PartyRow& row : partyRowsOf(m)) {
      const Party& p = row.party;
      CopyLine(parties, clean)
          .text(m.id)
          .number(seq++)
          .text(p.name)
          .text(p.role)
          .text(p.kind)
          .text(p.phone)
          .text(p.email)
          .text(row.keys.personTokens)
          .text(row.keys.canonicalFirst)
          .text(row.keys.companyKey)
          .text(row.keys.phoneKey)
          .text(row.keys.emailKey)
          .text(row.last);
      for (const auto& [kind, key] : nameKeysOf(row)) nameKeys.push_back(Json::array({kind, key}));
      for (const analysis::SurnameKey& key : row.surnameKeys)
        surnames.push_back(Json::array({key.key, key.given, m.id}));
    }
    // As writeDocket writes them.
    const Matter readBack = text::isValidUtf8(m.title) ? m : readMatter(compact(toJson(m)));
    std::int64_t docketSeq = 0;
    for (const DocketRow& r : docketRowsOf(readBack))
      CopyLine(docket, clean)
          .text(r.matterId)
          .number(docketSeq++)
          .text(r.date)
          .text(r.no)
          .text(r.title)
          .text(r.deadlineId)
          .text(r.what)
          .text(r.status)
          .text(r.area)
          .number(r.urgent ? 1 : 0)
          .number(r.openFlags);
    // As reports::writeMatter writes them.
    if (const std::optional<reports::ReportFacts> f = reports::reportFactsOf(m)) {
      CopyLine(reportRows, clean)
          .text(m.id)
          .number(f->callMs)
          .text(f->area)
          .text(f->decision)
          .text(f->status)
          .number(f->engaged ? 1 : 0)
          .text(f->changeSecs ? std::optional<std::string>(std::to_string(*f->changeSecs))
                              : std::nullopt)
          .number(f->urgent)
          .number(f->soon)
          .number(f->flags)
          .number(f->cleared)
          .number(f->confirmed);
      std::int64_t reportSeq = 0;
      for (const reports::ReportFacts::RuleDeadline& d : f->deadlines)
        CopyLine(reportDeadlines, clean)
            .text(m.id)
            .number(reportSeq++)
            .number(f->callMs)
            .text(d.ruleId)
            .text(d.title);
    }
  }
  // A batch with a NUL character in a text goes as statements, each matter on its own.
  if (!clean) {
    for (const Matter& m : batch) writeMatter(db, m, true);
    return;
  }
  db->copyRows("matters",
               "id, no, title, status, area, created_at, updated_at, open_flags, urgent, "
               "first_call_start, synthetic, json",
               matters);
  // The batch's matters are the newest rows: this transaction holds the store's write lock.
  std::map<std::string, std::int64_t> rowOf;
  {
    sql::Statement st(db, "SELECT id, rowid FROM matters ORDER BY rowid DESC LIMIT ?1");
    st.bind(1, static_cast<std::int64_t>(batch.size()));
    while (st.step()) rowOf[st.text(0)] = st.integer(1);
  }
  db->copyRows("matter_decisions", "matter_id, decision", decisions);
  db->copyRows("matter_intakes", "intake_id, matter_id", intakes);
  db->copyRows("matter_parties",
               "matter_id, seq, name, role, kind, phone, email, person_tokens, canonical_first, "
               "company_key, phone_key, email_key, last_token",
               parties);
  db->copyRows("matter_docket",
               "matter_id, seq, date, no, title, deadline_id, what, status, area, urgent, "
               "open_flags",
               docket);
  db->copyRows("matter_reports",
               "matter_id, call_ms, area, decision, status, engaged, change_secs, urgent, soon, "
               "flags, cleared, confirmed",
               reportRows);
  db->copyRows("matter_report_deadlines", "matter_id, seq, call_ms, rule_id, title",
               reportDeadlines);
  if (!surnames.empty()) {
    const std::string rows = compact(surnames);
    sql::Statement st(db,
                      "INSERT INTO party_surnames(key, given, matter_id) SELECT r->>0, r->>1, "
                      "r->>2 FROM json_array_elements(?1::json) AS r ON CONFLICT(key, given, "
                      "matter_id) DO NOTHING");
    st.bind(1, std::string_view(rows));
    st.step();
    sql::Statement givens(db, kInsertSurnameGivensFromJson);
    givens.bind(1, std::string_view(rows));
    givens.step();
  }
  if (!nameKeys.empty()) {
    sql::Statement st(db, kInsertNameKeysFromJson);
    st.bind(1, std::string_view(compact(nameKeys)));
    st.step();
  }
  std::vector<std::pair<const Matter*, std::int64_t>> stored;
  for (const Matter& m : batch) {
    const auto at = rowOf.find(m.id);
    if (at == rowOf.end()) throw StoreError("The matter " + m.id + " was not stored.");
    stored.emplace_back(&m, at->second);
  }
  search::writeFreshMatters(db, stored);
}

std::string writeMatter(sql::Connection* db, const Matter& m, bool fresh) {
  std::string json = writeRecord(db, m, fresh);
  writeParties(db, m, fresh);
  writeDocket(db, m);
  search::writeMatter(db, m, fresh);
  reports::writeMatter(db, m);
  return json;
}

}  // namespace ordovan::workspace::rows
