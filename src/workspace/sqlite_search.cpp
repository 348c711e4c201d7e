// The search rows of a workspace file: an FTS5 table, matched by FTS5's own query.

#include "workspace/search_backend.hpp"
#include "workspace/search_index.hpp"
#include "workspace/sql.hpp"

namespace ordovan::workspace::search {
namespace {

class FullText final : public Backend {
 public:
  void beforeSearch(sql::Connection* db) const override {
    // The word lists a common word walks and the page's rows run to megabytes: with SQLite's
    // default 2 MB cache every search would read them from the file again.
    sql::exec(db, "PRAGMA cache_size = -65536");
  }

  void writeRows(sql::Connection* db, std::int64_t, std::int64_t, std::vector<Row>& rows,
                 bool) const override {
    sql::Statement st(
        db, "INSERT INTO matter_search(rowid, field, label, body) VALUES(?1, ?2, ?3, ?4)");
    for (const Row& r : rows) {
      st.bind(1, r.rowid).bind(2, std::string_view(r.field));
      st.bind(3, std::string_view(r.label)).bind(4, std::string_view(r.body));
      st.step();
      st.reset();
    }
  }

  void rebuild(sql::Connection* db, const std::function<void()>& fill) const override {
    sql::exec(db, "DROP TABLE IF EXISTS matter_search");
    sql::exec(db, kPrefixedTable);
    fill();
    // A fill leaves many segments, each of which every query would walk beside the others.
    sql::exec(db, "INSERT INTO matter_search(matter_search) VALUES('optimize')");
  }

  void addWordTable(sql::Connection*, const std::function<void()>&) const override {}

  void bulkLoad(sql::Connection* db, const std::function<void()>& load) const override {
    // A copy of thousands of matters into an empty table: FTS5's merges as the segments pile up
    // would rewrite the index over and over; one merge at the end writes it once.
    sql::exec(db, "INSERT INTO matter_search(matter_search, rank) VALUES('automerge', 0)");
    load();
    sql::exec(db, "INSERT INTO matter_search(matter_search, rank) VALUES('automerge', 4)");
    sql::exec(db, "INSERT INTO matter_search(matter_search) VALUES('optimize')");
  }

  void forEachMatchingRow(sql::Connection* db, const std::vector<std::string>& words,
                          const std::function<void(std::int64_t)>& each) const override {
    sql::Statement st(
        db, "SELECT rowid FROM matter_search WHERE matter_search MATCH ?1 ORDER BY rowid");
    const std::string expression = expressionOf(words);
    st.bind(1, std::string_view(expression));
    while (st.step()) each(st.integer(0));
  }

  bool batchesReads() const override { return false; }

  std::string rowidIs(int parameter) const override { return " = ?" + std::to_string(parameter); }
};

}  // namespace

const Backend& fullTextBackend() {
  static const FullText backend;
  return backend;
}

}  // namespace ordovan::workspace::search
