// How each database keeps and reads the search rows: an FTS5 table in a workspace file, a plain
// table with a table of its words on a shared store (search_terms.hpp). The shared search code
// (search_index.cpp) asks only these questions; each backend answers them in a file of its own
// (sqlite_search.cpp, postgres_search.cpp), and its connection names it (Connection::search).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace ordovan::workspace::sql {
class Connection;
}

namespace ordovan::workspace::search {

// A search row as it is written.
struct Row {
  std::int64_t rowid;
  const char* field;
  std::string label;
  std::string body;
};

class Backend {
 public:
  virtual ~Backend() = default;
  // What a search's reads need of the connection before they start.
  virtual void beforeSearch(sql::Connection*) const {}
  // Writes a matter's rows, whose range of rowids [first, end) was just emptied, or holds nothing
  // yet for a `fresh` matter (what the backend keeps beside the rows is then not emptied either).
  virtual void writeRows(sql::Connection* db, std::int64_t first, std::int64_t end,
                         std::vector<Row>& rows, bool fresh) const = 0;
  // Makes the search table (and whatever goes with it) again in its current form, runs `fill`,
  // which writes every matter's rows, and leaves the table ready to read.
  virtual void rebuild(sql::Connection* db, const std::function<void()>& fill) const = 0;
  // Makes the table of the rows' words where the backend keeps one beside the rows (version 8
  // of the store), from `fill`, as rebuild does; nothing where its index holds them.
  virtual void addWordTable(sql::Connection* db, const std::function<void()>& fill) const = 0;
  // Runs `load`, which writes the rows of many matters at once (a copy into an empty store).
  virtual void bulkLoad(sql::Connection* db, const std::function<void()>& load) const = 0;
  // Calls `each` with the rowid of every search row that holds all of `words` (the last one as a
  // prefix), in rowid order.
  virtual void forEachMatchingRow(sql::Connection* db, const std::vector<std::string>& words,
                                  const std::function<void(std::int64_t)>& each) const = 0;
  // Whether reads are gathered into one statement each (a server is a round trip away) rather
  // than made a row at a time (a file is read in the process).
  virtual bool batchesReads() const = 0;
  // The condition that a rowid column equals the bound parameter ?N: one rowid, or, when reads are
  // batched, any of a comma-joined list of them.
  virtual std::string rowidIs(int parameter) const = 0;
};

// The two backends.
const Backend& fullTextBackend();   // SQLite's FTS5
const Backend& wordTableBackend();  // a table of the rows' words, on PostgreSQL

}  // namespace ordovan::workspace::search
