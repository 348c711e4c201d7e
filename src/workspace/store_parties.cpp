// The store's answers for adding a call: counts, numbers and parties from their own indexed
// tables, so that their cost does not grow with the size of the matter records.
#include <algorithm>
#include <optional>
#include <string>
#include <unordered_set>

#include "analysis/conflict_lookup.hpp"
#include "workspace/matter_rows.hpp"
#include "workspace/sql.hpp"
#include "workspace/store.hpp"

namespace ordovan::workspace {
namespace {

// Each matter's rows come together (the joins below keep a matter's parties in `seq` order
// after it); one matter is handed on before the next is read.
// The columns every walk below reads, in the order visitRows reads them.
constexpr std::string_view kPartyColumns = R"SQL(
SELECT m.id, m.no, m.title, p.name, p.role, p.kind, p.phone, p.email, p.person_tokens,
       p.canonical_first, p.company_key, p.phone_key, p.email_key
)SQL";

std::string partiesNewest(const sql::Connection* db) {
  return std::string(kPartyColumns) + "FROM matters AS m" + sql::indexedBy(db, "matters_newest") +
         "JOIN matter_parties AS p ON p.matter_id = m.id\nORDER BY m.created_at DESC, m.id, p.seq";
}

constexpr std::string_view kPartiesById = R"SQL(
SELECT m.id, m.no, m.title, p.name, p.role, p.kind, p.phone, p.email, p.person_tokens,
       p.canonical_first, p.company_key, p.phone_key, p.email_key
FROM matters AS m JOIN matter_parties AS p ON p.matter_id = m.id
ORDER BY m.id, p.seq
)SQL";

// Walks the rows of one of the queries above, handing on each matter once its parties are read.
// `skip` leaves out matters already handed on.
void visitRows(sql::Statement& st, const std::unordered_set<std::string>* skip,
               const std::function<void(const analysis::IndexedMatter&)>& visit) {
  analysis::IndexedMatter current;
  bool open = false;
  while (st.step()) {
    std::string id = st.text(0);
    if (!open || id != current.id) {
      if (open) visit(current);
      open = skip == nullptr || skip->count(id) == 0;
      if (!open) continue;
      current.id = std::move(id);
      current.no = st.text(1);
      current.title = st.text(2);
      current.parties.clear();
    } else if (!open) {
      continue;
    }
    Party p;
    p.name = st.text(3);
    p.role = st.text(4);
    p.kind = st.text(5);
    p.phone = st.optionalText(6);
    p.email = st.optionalText(7);
    const analysis::PartyKeys keys{st.text(8), st.text(9), st.text(10), st.text(11), st.text(12)};
    current.parties.push_back(analysis::indexParty(p, keys));
  }
  if (open) visit(current);
}

// Each lookup names its partial index's condition, so that SQLite may use the index.
constexpr std::string_view kByLastToken =
    "SELECT matter_id, canonical_first FROM matter_parties WHERE last_token = ?1 AND last_token <> "
    "''";
constexpr std::string_view kByCompanyKey =
    "SELECT matter_id FROM matter_parties WHERE company_key = ?1 AND company_key <> ''";
constexpr std::string_view kByPhoneKey =
    "SELECT matter_id FROM matter_parties WHERE phone_key = ?1 AND phone_key <> ''";
constexpr std::string_view kByEmailKey =
    "SELECT matter_id FROM matter_parties WHERE email_key = ?1 AND email IS NOT NULL";

constexpr std::string_view kPartiesOfOne = R"SQL(
SELECT m.id, m.no, m.title, p.name, p.role, p.kind, p.phone, p.email, p.person_tokens,
       p.canonical_first, p.company_key, p.phone_key, p.email_key
FROM matters AS m JOIN matter_parties AS p ON p.matter_id = m.id
WHERE m.id = ?1
ORDER BY p.seq
)SQL";

// A surname key's distinct given names, each judged once; then the rows of those that pass.
constexpr std::string_view kGivensOfSurnameKey =
    "SELECT given FROM party_surname_givens WHERE key = ?1";
constexpr std::string_view kBySurnameKey =
    "SELECT matter_id FROM party_surnames WHERE key = ?1 AND given = ?2";

void collect(sql::Statement& st, std::string_view key, std::unordered_set<std::string>& into) {
  st.bind(1, key);
  while (st.step()) into.insert(st.text(0));
  st.reset();
}

// The ids of the stored matters that hold a party one of `fresh` may match. The similarity rules
// are run over the distinct last tokens and company keys, a far shorter list than the parties;
// every other rule is an exact lookup.
std::unordered_set<std::string> candidateIds(sql::Connection* db,
                                             const std::vector<analysis::IndexedParty>& fresh) {
  std::vector<const analysis::IndexedParty*> people, companies;
  for (const analysis::IndexedParty& p : fresh) {
    if (analysis::comparesAsPerson(p) && !p.personName.tokens.empty()) people.push_back(&p);
    if (analysis::comparesAsCompany(p) && !p.companyName.key.empty()) companies.push_back(&p);
  }
  // The distinct keys of one kind that pass `test` for one of the probes.
  const auto keysPassing = [&](std::int64_t kind,
                               const std::vector<const analysis::IndexedParty*>& probes,
                               bool (*test)(const analysis::IndexedParty&, std::string_view)) {
    std::vector<std::string> out;
    if (probes.empty()) return out;
    sql::Statement st(db, "SELECT key FROM party_name_keys WHERE kind = ?1");
    st.bind(1, kind);
    while (st.step()) {
      std::string key = st.text(0);
      if (std::any_of(probes.begin(), probes.end(),
                      [&](const analysis::IndexedParty* p) { return test(*p, key); }))
        out.push_back(std::move(key));
    }
    return out;
  };
  const std::vector<std::string> lastTokens =
      keysPassing(rows::kLastTokenKey, people, analysis::mayMatchLastToken);
  const std::vector<std::string> companyKeys =
      keysPassing(rows::kCompanyKey, companies, analysis::mayMatchCompanyKey);
  std::unordered_set<std::string> ids;
  {
    // A common surname is held by many parties; only those whose given name may match too are
    // candidates (read from the index alone). The index hands a surname's rows on by given name,
    // so each given name is judged once, not once per party who bears it.
    sql::Statement st(db, kByLastToken);
    for (const std::string& last : lastTokens) {
      st.bind(1, std::string_view(last));
      std::optional<std::string> judged;
      bool passes = false;
      while (st.step()) {
        std::string given = st.text(1);
        if (given != judged) {
          passes = std::any_of(people.begin(), people.end(), [&](const analysis::IndexedParty* p) {
            return analysis::mayMatchPerson(*p, last, given);
          });
          judged = std::move(given);
        }
        if (passes) ids.insert(st.text(0));
      }
      st.reset();
    }
  }
  {
    // The rules past the spelling ones: exact keys, then the given names that may go with them.
    sql::Statement givens(db, kGivensOfSurnameKey);
    sql::Statement holders(db, kBySurnameKey);
    std::unordered_set<std::string> probed;
    for (const analysis::IndexedParty* p : people) {
      for (const analysis::SurnameKey& probe : analysis::surnameLookupKeys(p->personName)) {
        if (!probed.insert(probe.key + '\n' + p->name).second) continue;
        givens.bind(1, std::string_view(probe.key));
        std::vector<std::string> passing;
        while (givens.step()) {
          std::string given = givens.text(0);
          if (analysis::mayMatchBySurnameKey(*p, probe.key, given))
            passing.push_back(std::move(given));
        }
        givens.reset();
        for (const std::string& given : passing) {
          holders.bind(1, std::string_view(probe.key)).bind(2, std::string_view(given));
          while (holders.step()) ids.insert(holders.text(0));
          holders.reset();
        }
      }
    }
  }
  {
    sql::Statement st(db, kByCompanyKey);
    for (const std::string& key : companyKeys) collect(st, key, ids);
  }
  sql::Statement byPhone(db, kByPhoneKey), byEmail(db, kByEmailKey);
  for (const analysis::IndexedParty& p : fresh) {
    if (const auto key = analysis::phoneLookup(p)) collect(byPhone, *key, ids);
    if (const auto key = analysis::emailLookup(p)) collect(byEmail, *key, ids);
  }
  return ids;
}

// Hands on each of `ids` that has parties, in the given order.
// `ids` in list order: those in `marked` first, then the others; each part newest `createdAt`
// first, equal times by id. Ids no matter holds are left out.
std::vector<std::string> listOrder(sql::Connection* db, const std::unordered_set<std::string>& ids,
                                   const std::unordered_set<std::string>& marked) {
  struct Place {
    bool marked;
    std::string createdAt;
    std::string id;
  };
  std::vector<Place> places;
  sql::Statement st(db, "SELECT created_at FROM matters WHERE id = ?1");
  for (const std::string& id : ids) {
    st.bind(1, std::string_view(id));
    if (st.step()) places.push_back({marked.count(id) != 0, st.text(0), id});
    st.reset();
  }
  std::sort(places.begin(), places.end(), [](const Place& a, const Place& b) {
    if (a.marked != b.marked) return a.marked;
    if (a.createdAt != b.createdAt) return a.createdAt > b.createdAt;
    return a.id < b.id;
  });
  std::vector<std::string> out;
  for (Place& p : places) out.push_back(std::move(p.id));
  return out;
}

void visitEach(sql::Connection* db, const std::vector<std::string>& ids,
               const std::function<void(const analysis::IndexedMatter&)>& visit) {
  sql::Statement st(db, kPartiesOfOne);
  for (const std::string& id : ids) {
    st.bind(1, std::string_view(id));
    visitRows(st, nullptr, visit);
    st.reset();
  }
}

}  // namespace

std::int64_t WorkspaceStore::matterCount() const {
  sql::Statement st(db_.get(), "SELECT count(*) FROM matters");
  return st.step() ? st.integer(0) : 0;
}

std::vector<std::string> WorkspaceStore::matterNumbersOfYear(int year) const {
  // A range over the number index: every number that starts "OV-<year>-" ('.' follows '-').
  const std::string prefix = "OV-" + std::to_string(year);
  sql::Statement st(db_.get(), "SELECT no FROM matters WHERE no >= ?1 AND no < ?2");
  const std::string from = prefix + "-", to = prefix + ".";
  st.bind(1, std::string_view(from)).bind(2, std::string_view(to));
  std::vector<std::string> out;
  while (st.step()) out.push_back(st.text(0));
  return out;
}

void WorkspaceStore::forEachIndexedMatter(
    PartyOrder order, const std::vector<std::string>& newMarks,
    const std::function<void(const analysis::IndexedMatter&)>& visit) const {
  if (order == PartyOrder::byId) {
    sql::Statement st(db_.get(), kPartiesById);
    visitRows(st, nullptr, visit);
    return;
  }
  if (order == PartyOrder::byIdThenMarks) {
    const std::unordered_set<std::string> marked(newMarks.begin(), newMarks.end());
    sql::Statement st(db_.get(), kPartiesById);
    visitRows(st, &marked, visit);
    visitEach(db_.get(), newMarks, visit);
    return;
  }
  // The marked matters first, newest first and equal times by id, then all the others.
  std::unordered_set<std::string> marked(newMarks.begin(), newMarks.end());
  visitEach(db_.get(), listOrder(db_.get(), marked, marked), visit);
  sql::Statement st(db_.get(), partiesNewest(db_.get()));
  visitRows(st, &marked, visit);
}

void WorkspaceStore::forEachCandidateMatter(
    PartyOrder order, const std::vector<std::string>& newMarks,
    const std::vector<analysis::IndexedParty>& fresh,
    const std::function<void(const analysis::IndexedMatter&)>& visit) const {
  forEachIndexedMatterOf(candidateMatterIds(order, newMarks, fresh), visit);
}

std::vector<std::string> WorkspaceStore::candidateMatterIds(
    PartyOrder order, const std::vector<std::string>& newMarks,
    const std::vector<analysis::IndexedParty>& fresh) const {
  const std::unordered_set<std::string> found = candidateIds(db_.get(), fresh);
  std::vector<std::string> ordered;
  if (found.empty()) return ordered;
  const std::unordered_set<std::string> marked(newMarks.begin(), newMarks.end());
  if (order == PartyOrder::list) {
    ordered = listOrder(db_.get(), found, marked);
  } else {
    for (const std::string& id : found)
      if (order == PartyOrder::byId || marked.count(id) == 0) ordered.push_back(id);
    std::sort(ordered.begin(), ordered.end());
    if (order == PartyOrder::byIdThenMarks)
      for (const std::string& id : newMarks)
        if (found.count(id) != 0) ordered.push_back(id);
  }
  return ordered;
}

void WorkspaceStore::forEachIndexedMatterOf(
    const std::vector<std::string>& ids,
    const std::function<void(const analysis::IndexedMatter&)>& visit) const {
  if (!ids.empty()) visitEach(db_.get(), ids, visit);
}

StoredConflictSource::StoredConflictSource(const WorkspaceStore& store,
                                           std::vector<std::string> newMarks,
                                           WorkspaceStore::PartyOrder order)
    : store_(store),
      newMarks_(std::move(newMarks)),
      marked_(newMarks_.begin(), newMarks_.end()),
      order_(order) {}

void StoredConflictSource::mark(std::string id) {
  marked_.insert(id);
  newMarks_.push_back(std::move(id));
}

void StoredConflictSource::forEachCandidate(
    const std::vector<analysis::IndexedParty>& fresh,
    const std::function<void(const analysis::IndexedMatter&)>& visit) const {
  // Runs of matters not kept are read in one pass each, so the order of the visits is the ids'.
  std::vector<std::string> unread;
  const auto readUnread = [&] {
    store_.forEachIndexedMatterOf(unread, [&](const analysis::IndexedMatter& m) {
      if (marked_.count(m.id) != 0) kept_.emplace(m.id, m);
      visit(m);
    });
    unread.clear();
  };
  for (std::string& id : store_.candidateMatterIds(order_, newMarks_, fresh)) {
    const auto held = kept_.find(id);
    if (held == kept_.end()) {
      unread.push_back(std::move(id));
      continue;
    }
    readUnread();
    visit(held->second);
  }
  readUnread();
}

}  // namespace ordovan::workspace
