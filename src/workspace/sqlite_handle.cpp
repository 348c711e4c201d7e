/*
 * Runs prepared statements on a bare sqlite3 handle and turns failures into StoreError. A
 * Statement is compiled in its constructor, takes its values through chainable bind calls, is
 * stepped row by row and finalized in its destructor; the column readers apply only while step()
 * has returned true. The handle is borrowed, so the connection must stay open longer than its
 * statements. exec covers SQL that needs no values and whose rows are not wanted.
 */
#include "workspace/sqlite_handle.hpp"

namespace ordovan::workspace::sql {

void fail(sqlite3* db, std::string_view what) {
  throw StoreError(std::string(what) + ": " + (db != nullptr ? sqlite3_errmsg(db) : "out of memory"));
}

Statement::Statement(sqlite3* db, std::string_view sql) : db_(db) {
  if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr) != SQLITE_OK) {
    fail(db, "Cannot prepare a store statement");
  }
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

Statement& Statement::bind(int i, std::string_view text) {
  // SQLite binds a null pointer as NULL; an empty view is still text.
  const char* data = text.data() != nullptr ? text.data() : "";
  if (sqlite3_bind_text64(stmt_, i, data, text.size(), SQLITE_TRANSIENT, SQLITE_UTF8) != SQLITE_OK)
    fail(db_, "Cannot bind a value");
  return *this;
}

Statement& Statement::bind(int i, std::int64_t v) {
  if (sqlite3_bind_int64(stmt_, i, v) != SQLITE_OK) fail(db_, "Cannot bind a value");
  return *this;
}

Statement& Statement::bind(int i, const std::optional<std::string>& text) {
  // The explicit view picks the text overload: a std::string would convert to that one and to this
  // optional overload equally well.
  if (text) return bind(i, std::string_view(*text));
  if (sqlite3_bind_null(stmt_, i) != SQLITE_OK) fail(db_, "Cannot bind a value");
  return *this;
}

Statement& Statement::bindBlob(int i, std::string_view bytes) {
  // An empty object is still a value, not NULL: zeroblob(0) keeps it a BLOB.
  const int rc = bytes.empty() ? sqlite3_bind_zeroblob(stmt_, i, 0)
                               : sqlite3_bind_blob64(stmt_, i, bytes.data(), bytes.size(), SQLITE_TRANSIENT);
  if (rc != SQLITE_OK) fail(db_, "Cannot bind a value");
  return *this;
}

bool Statement::step() {
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  fail(db_, "Store operation failed");
}

// Makes the statement ready for another run; a parameter left unbound in that run is NULL, not its
// former value.
void Statement::reset() {
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

// The text is fetched before the length, since that call may convert the value and so change its
// byte count. NULL gives an empty string here; optionalText keeps the difference.
std::string Statement::text(int col) const {
  const auto* p = sqlite3_column_text(stmt_, col);
  if (p == nullptr) return {};
  return std::string(reinterpret_cast<const char*>(p), static_cast<std::size_t>(sqlite3_column_bytes(stmt_, col)));
}

std::optional<std::string> Statement::optionalText(int col) const {
  if (isNull(col)) return std::nullopt;
  return text(col);
}

std::int64_t Statement::integer(int col) const { return sqlite3_column_int64(stmt_, col); }

double Statement::real(int col) const { return sqlite3_column_double(stmt_, col); }

bool Statement::isNull(int col) const { return sqlite3_column_type(stmt_, col) == SQLITE_NULL; }

std::string Statement::blob(int col) const {
  const void* p = sqlite3_column_blob(stmt_, col);
  const int n = sqlite3_column_bytes(stmt_, col);
  // A zero-length BLOB comes back from SQLite as a null pointer, just like NULL.
  if (p == nullptr || n <= 0) return {};
  return std::string(static_cast<const char*>(p), static_cast<std::size_t>(n));
}

std::string_view Statement::blobView(int col) const {
  const void* p = sqlite3_column_blob(stmt_, col);
  const int n = sqlite3_column_bytes(stmt_, col);
  if (p == nullptr || n <= 0) return {};
  return std::string_view(static_cast<const char*>(p), static_cast<std::size_t>(n));
}

void exec(sqlite3* db, const char* sql) {
  char* err = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
    // The message is SQLite's own allocation, so it is copied and freed before the throw.
    std::string msg = err != nullptr ? err : "unknown error";
    sqlite3_free(err);
    throw StoreError("Store operation failed: " + msg);
  }
}

}  // namespace ordovan::workspace::sql
