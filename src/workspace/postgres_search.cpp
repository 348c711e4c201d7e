// The search rows of a shared PostgreSQL store, which has no full-text index of SQLite's kind: a
// plain table of the rows and a table of their words (search_terms.hpp).

#include <algorithm>

#include "records/json.hpp"
#include "workspace/matter_rows.hpp"
#include "workspace/search_backend.hpp"
#include "workspace/search_index.hpp"
#include "workspace/search_terms.hpp"
#include "workspace/sql.hpp"

namespace ordovan::workspace::search {
namespace {

class WordTable final : public Backend {
 public:
  void writeRows(sql::Connection* db, std::int64_t first, std::int64_t end, std::vector<Row>& rows,
                 bool fresh) const override {
    // A bulk copy's rows (a batch of matters), streamed in.
    constexpr std::size_t kStreamFrom = 500;
    if (fresh && rows.size() >= kStreamFrom &&
        std::all_of(rows.begin(), rows.end(),
                    [](const Row& r) { return sql::copyable(r.label) && sql::copyable(r.body); })) {
      std::string lines;
      std::vector<std::pair<std::int64_t, std::string>> bodies;
      for (Row& r : rows) {
        lines.append(std::to_string(r.rowid)).append("\t");
        sql::appendCopyField(lines, r.field);
        lines.append("\t");
        sql::appendCopyField(lines, r.label);
        lines.append("\t");
        sql::appendCopyField(lines, r.body);
        lines.append("\n");
        bodies.emplace_back(r.rowid, std::move(r.body));
      }
      db->copyRows("matter_search", "rowid, field, label, body", lines);
      writeTerms(db, first, end, bodies, true);
      return;
    }
    // Every statement is a round trip to the server: the rows go in one, as a JSON array.
    Json list = Json::array();
    std::vector<std::pair<std::int64_t, std::string>> bodies;  // each row written, for its words
    for (Row& r : rows) {
      list.push_back(Json::array({r.rowid, r.field, r.label, r.body}));
      bodies.emplace_back(r.rowid, std::move(r.body));
    }
    if (!rows.empty()) {
      sql::Statement st(
          db,
          "INSERT INTO matter_search(rowid, field, label, body) SELECT (r->>0)::bigint, "
          "r->>1, r->>2, r->>3 FROM json_array_elements(?1::json) AS r");
      st.bind(1, std::string_view(rows::compact(list)));
      st.step();
    }
    writeTerms(db, first, end, bodies, fresh);
  }

  void rebuild(sql::Connection* db, const std::function<void()>& fill) const override {
    sql::exec(db, "DELETE FROM matter_search; DROP TABLE IF EXISTS matter_search_terms");
    sql::exec(db, kTermTable);
    fill();
    sql::exec(db, kTermKey);
  }

  void addWordTable(sql::Connection* db, const std::function<void()>& fill) const override {
    rebuild(db, fill);
  }

  void bulkLoad(sql::Connection* db, const std::function<void()>& load) const override {
    loadTermsWithoutKey(db, load);
    // The server plans from statistics it gathers in the background, long after a copy this
    // size (until then replacing a matter's words took 80 ms instead of a tenth of one): they
    // are gathered here, from the rows this transaction wrote.
    sql::exec(db, "ANALYZE");
  }

  void forEachMatchingRow(sql::Connection* db, const std::vector<std::string>& words,
                          const std::function<void(std::int64_t)>& each) const override {
    search::forEachMatchingRow(db, words, each);
  }

  bool batchesReads() const override { return true; }

  std::string rowidIs(int parameter) const override {
    return " = ANY(string_to_array(?" + std::to_string(parameter) + ", ',')::bigint[])";
  }
};

}  // namespace

const Backend& wordTableBackend() {
  static const WordTable backend;
  return backend;
}

}  // namespace ordovan::workspace::search
