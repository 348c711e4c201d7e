// The store's answers for adding a call: counts, numbers and parties from their own indexed
// tables, so that their cost does not grow with the size of the matter records.
#include <string>
#include <unordered_set>

#include "workspace/sqlite_handle.hpp"
#include "workspace/store.hpp"

namespace ordovan::workspace {
namespace {

// Each matter's rows come together (the joins below keep a matter's parties in `seq` order
// after it); one matter is handed on before the next is read.
constexpr std::string_view kPartiesNewest = R"SQL(
SELECT m.id, m.no, m.title, p.name, p.role, p.kind, p.phone, p.email, p.person_tokens,
       p.canonical_first, p.company_key, p.phone_key, p.email_key
FROM matters AS m INDEXED BY matters_newest JOIN matter_parties AS p ON p.matter_id = m.id
ORDER BY m.created_at DESC, m.id, p.seq
)SQL";

constexpr std::string_view kPartiesOfMarked = R"SQL(
SELECT m.id, m.no, m.title, p.name, p.role, p.kind, p.phone, p.email, p.person_tokens,
       p.canonical_first, p.company_key, p.phone_key, p.email_key
FROM matters AS m JOIN matter_parties AS p ON p.matter_id = m.id
WHERE m.id IN (SELECT value FROM json_each(?1))
ORDER BY m.created_at DESC, m.id, p.seq
)SQL";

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

}  // namespace

std::int64_t WorkspaceStore::matterCount() const {
  sql::Statement st(db_, "SELECT count(*) FROM matters");
  return st.step() ? st.integer(0) : 0;
}

std::vector<std::string> WorkspaceStore::matterNumbersOfYear(int year) const {
  // A range over the number index: every number that starts "OV-<year>-" ('.' follows '-').
  const std::string prefix = "OV-" + std::to_string(year);
  sql::Statement st(db_, "SELECT no FROM matters WHERE no >= ?1 AND no < ?2");
  const std::string from = prefix + "-", to = prefix + ".";
  st.bind(1, std::string_view(from)).bind(2, std::string_view(to));
  std::vector<std::string> out;
  while (st.step()) out.push_back(st.text(0));
  return out;
}

void WorkspaceStore::forEachIndexedMatter(PartyOrder order, const std::vector<std::string>& newMarks,
                                          const std::function<void(const analysis::IndexedMatter&)>& visit) const {
  if (order == PartyOrder::byId) {
    sql::Statement st(db_, kPartiesById);
    visitRows(st, nullptr, visit);
    return;
  }
  std::unordered_set<std::string> marked;
  if (!newMarks.empty()) {
    Json ids = Json::array();
    for (const std::string& id : newMarks) ids.push_back(id);
    sql::Statement st(db_, kPartiesOfMarked);
    st.bind(1, std::string_view(ids.dump(-1, ' ', false, Json::error_handler_t::replace)));
    visitRows(st, nullptr, [&](const analysis::IndexedMatter& m) {
      marked.insert(m.id);
      visit(m);
    });
  }
  sql::Statement st(db_, kPartiesNewest);
  visitRows(st, &marked, visit);
}

analysis::ConflictIndex loadConflictIndex(const WorkspaceStore& store) {
  std::vector<analysis::IndexedMatter> matters;
  store.forEachIndexedMatter(WorkspaceStore::PartyOrder::byId, {},
                             [&](const analysis::IndexedMatter& m) { matters.push_back(m); });
  return analysis::ConflictIndex(std::move(matters));
}

}  // namespace ordovan::workspace
