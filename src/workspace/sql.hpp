// The store's one way to a database, SQLite's or PostgreSQL's: prepared statements with bound
// parameters, so input never becomes SQL text, and the transactions the store takes. A statement
// is written once in the SQL both understand, with numbered parameters (?1, ?2, ...); the few
// things they spell differently are asked of the connection, whose backend's files answer them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "workspace/store.hpp"

struct sqlite3;

namespace ordovan::workspace::search {
class Backend;
}
namespace ordovan::workspace::schema {
class Backend;
}

namespace ordovan::workspace::sql {

// One statement on its connection; see Statement.
class Cursor {
 public:
  virtual ~Cursor() = default;
  virtual void bindText(int i, std::string_view text) = 0;
  virtual void bindInteger(int i, std::int64_t v) = 0;
  virtual void bindNull(int i) = 0;
  virtual void bindBlob(int i, std::string_view bytes) = 0;
  virtual bool step() = 0;
  virtual void reset() = 0;
  virtual bool isNull(int col) const = 0;
  virtual std::int64_t integer(int col) const = 0;
  virtual double real(int col) const = 0;
  // A text or blob column's bytes, valid until the next step or reset.
  virtual std::string_view bytes(int col) const = 0;
};

class Connection {
 public:
  virtual ~Connection() = default;
  // What the connection reaches, for messages: a file name, or an address without its password.
  virtual std::string describe() const = 0;
  virtual std::unique_ptr<Cursor> prepare(std::string_view sql) = 0;
  // Runs statements without parameters, one after another.
  virtual void exec(std::string_view sql) = 0;
  // exec for a statement that needs the database to itself (SQLite's journal mode), tried again
  // while another process holds it.
  virtual void execWaiting(std::string_view sql) { exec(sql); }
  // A write transaction, taken up front: it waits out another process's, and every write taken
  // this way follows the one before it.
  virtual void beginWrite() = 0;
  // A read transaction: every statement in it sees one state of the store.
  virtual void beginRead() = 0;
  virtual void commit() = 0;
  virtual void rollback() noexcept = 0;
  virtual bool inTransaction() const = 0;
  // SQLite's handle, for what only SQLite has (its full-text tables, its file-level identity);
  // null on other databases.
  virtual sqlite3* sqliteHandle() { return nullptr; }

  // The few questions on which the two databases differ, each answered by its backend's file
  // (sqlite_connection.cpp, postgres_connection.cpp), so that the store's own code never asks
  // which database it is on.
  // Whether several workstations share the database (a server) rather than one computer's file.
  virtual bool shared() const = 0;
  // Runs once the schema is known to be this version's, before the store is used.
  virtual void startSession() {}
  // Commits a write transaction of the store: where other workstations can only learn of it from
  // the database, it is counted there first (othersChanges).
  virtual void commitWrite() { commit(); }
  // A number that moves whenever another connection commits a write, never for this one's own.
  virtual std::int64_t othersChanges() = 0;
  // " INDEXED BY <index> " where the planner needs the hint to use the index, else " ".
  virtual std::string indexHint(std::string_view) const { return " "; }
  // Whether each statement is a round trip to a server, so that a write of many rows goes as one
  // statement, rather than a call into the process.
  virtual bool roundTrips() const = 0;
  // Loads new rows into `table` in one stream (PostgreSQL's COPY), what a bulk copy of fresh
  // matters writes: `rows` in COPY's text form, a line per row, fields apart by tabs, each
  // written by appendCopyField (or \N for none). Only where roundTrips(); throws StoreError
  // elsewhere and when a row is refused.
  virtual void copyRows(std::string_view table, std::string_view columns, std::string_view rows) {
    (void)table, (void)columns, (void)rows;
    throw StoreError("This database loads no rows in a stream.");
  }
  // How this database keeps the search rows (search_backend.hpp).
  virtual const search::Backend& search() const = 0;
  // How it records which store it holds and spells its own tables (schema_backend.hpp).
  virtual const schema::Backend& schema() const = 0;
};

// Whether COPY's text form can carry `text`: a text column holds no NUL character, which a
// statement's JSON carries escaped instead.
inline bool copyable(std::string_view text) {
  return text.find('\0') == std::string_view::npos;
}

// Appends `text` as one field of COPY's text form (backslash, tab, newline and return escaped).
inline void appendCopyField(std::string& out, std::string_view text) {
  for (const char c : text) {
    switch (c) {
      case '\\':
        out.append("\\\\");
        break;
      case '\t':
        out.append("\\t");
        break;
      case '\n':
        out.append("\\n");
        break;
      case '\r':
        out.append("\\r");
        break;
      default:
        out.push_back(c);
    }
  }
}

// A prepared statement. Parameters are numbered from 1, columns from 0.
class Statement {
 public:
  Statement(Connection* db, std::string_view sql) : cursor_(db->prepare(sql)) {}

  Statement& bind(int i, std::string_view text) {
    cursor_->bindText(i, text);
    return *this;
  }
  Statement& bind(int i, std::int64_t v) {
    cursor_->bindInteger(i, v);
    return *this;
  }
  Statement& bind(int i, const std::optional<std::string>& text) {  // NULL when absent
    if (text) return bind(i, std::string_view(*text));
    cursor_->bindNull(i);
    return *this;
  }
  Statement& bindBlob(int i, std::string_view bytes) {
    cursor_->bindBlob(i, bytes);
    return *this;
  }
  // One step: true while a row is there, false when done. Throws StoreError on failure.
  bool step() { return cursor_->step(); }
  void reset() { cursor_->reset(); }

  std::string text(int col) const { return std::string(cursor_->bytes(col)); }
  std::optional<std::string> optionalText(int col) const {  // NULL reads as absent
    if (isNull(col)) return std::nullopt;
    return text(col);
  }
  std::int64_t integer(int col) const { return cursor_->integer(col); }
  double real(int col) const { return cursor_->real(col); }
  bool isNull(int col) const { return cursor_->isNull(col); }
  std::string blob(int col) const { return std::string(cursor_->bytes(col)); }
  // The column's bytes where the database holds them, valid until the next step or reset.
  std::string_view blobView(int col) const { return cursor_->bytes(col); }

 private:
  std::unique_ptr<Cursor> cursor_;
};

inline void exec(Connection* db, std::string_view sql) {
  db->exec(sql);
}

// "INDEXED BY <index>" where it helps the database's planner; nothing elsewhere.
inline std::string indexedBy(const Connection* db, std::string_view index) {
  return db->indexHint(index);
}

// Opens (creating when missing) an SQLite database file; waits up to `busyTimeoutMs` for a lock.
// `what` names the file in the message of a failure ("Cannot open the workspace store ...").
std::unique_ptr<Connection> openSqlite(const std::filesystem::path& file, int busyTimeoutMs,
                                       std::string_view what = "the workspace store");

// Connects to a PostgreSQL database given as libpq keywords and values (see postgres_address.hpp
// for how an address becomes them). Throws StoreError with the server's or libpq's message.
std::unique_ptr<Connection> openPostgres(
    const std::vector<std::pair<std::string, std::string>>& params, std::string shownAddress);

}  // namespace ordovan::workspace::sql
