// The store's connection to an SQLite file.
#include <sqlite3.h>

#include <cctype>
#include <chrono>
#include <system_error>
#include <thread>

#include "text/utf8_path.hpp"
#include "workspace/schema_backend.hpp"
#include "workspace/search_backend.hpp"
#include "workspace/sql.hpp"

namespace ordovan::workspace::sql {
namespace {

// How long a statement that needs the lock is tried again while other processes hold it. Most
// tries wait out the busy timeout themselves; some are refused at once (SQLite will not wait to
// change the journal mode while another connection reads), so tries are also spaced apart.
constexpr auto kLockPatience = std::chrono::seconds(60);
// A try refused at once costs little more than this pause, so a minute holds at most about 2400 of
// them (60000 / 25).
constexpr auto kLockPause = std::chrono::milliseconds(25);

// Extended result codes are on, so the primary code sits in the low byte: SQLITE_BUSY_SNAPSHOT is
// 517, and 517 & 0xff gives 5, SQLITE_BUSY.
bool busy(int rc) {
  return (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED;
}

// What a first read answers when the disk cannot take the files a WAL database is read through
// (its -shm, made again at each opening after the last one closed): a full disk, or one that
// cannot be written.
bool diskRefused(int rc) {
  const int primary = rc & 0xff;
  return primary == SQLITE_IOERR || primary == SQLITE_FULL || primary == SQLITE_CANTOPEN ||
         primary == SQLITE_READONLY;
}

// "file:" URI of a path, for SQLite's URI parameters.
std::string fileUri(const std::filesystem::path& file) {
  std::string out = "file:";
  for (const unsigned char c : file.string()) {
    if (std::isalnum(c) != 0 || c == '/' || c == '.' || c == '-' || c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      static constexpr char kHex[] = "0123456789ABCDEF";
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// sqlite3_errmsg describes the latest call on the connection, so this has to run before another
// call on db replaces the message.
[[noreturn]] void fail(sqlite3* db, std::string_view what) {
  throw StoreError(std::string(what) + ": " +
                   (db != nullptr ? sqlite3_errmsg(db) : "out of memory"));
}

// Owns one prepared statement and borrows the connection. It has to be destroyed before the
// SqliteConnection that made it, since sqlite3_close refuses while a statement is unfinalized.
class SqliteCursor final : public Cursor {
 public:
  SqliteCursor(sqlite3* db, std::string_view sql) : db_(db) {
    // The length goes along, so the view needs no terminator. No tail pointer is taken, so text
    // after the first statement is ignored.
    if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr) !=
        SQLITE_OK) {
      fail(db, "Cannot prepare a store statement");
    }
  }
  ~SqliteCursor() override { sqlite3_finalize(stmt_); }
  SqliteCursor(const SqliteCursor&) = delete;
  SqliteCursor& operator=(const SqliteCursor&) = delete;

  void bindText(int i, std::string_view text) override {
    // SQLite binds a null pointer as NULL; an empty view is still text.
    const char* data = text.data() != nullptr ? text.data() : "";
    check(sqlite3_bind_text64(stmt_, i, data, text.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
  }
  void bindInteger(int i, std::int64_t v) override { check(sqlite3_bind_int64(stmt_, i, v)); }
  void bindNull(int i) override { check(sqlite3_bind_null(stmt_, i)); }
  void bindBlob(int i, std::string_view bytes) override {
    // An empty object is still a value, not NULL: zeroblob(0) keeps it a BLOB.
    check(bytes.empty()
              ? sqlite3_bind_zeroblob(stmt_, i, 0)
              : sqlite3_bind_blob64(stmt_, i, bytes.data(), bytes.size(), SQLITE_TRANSIENT));
  }
  bool step() override {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    fail(db_, "Store operation failed");
  }
  // sqlite3_reset alone would keep the old bindings; clearing them makes a parameter that is not
  // bound again read as NULL. The reset's result repeats an error step() has already thrown, so it
  // is not checked.
  void reset() override {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }
  bool isNull(int col) const override { return sqlite3_column_type(stmt_, col) == SQLITE_NULL; }
  std::int64_t integer(int col) const override { return sqlite3_column_int64(stmt_, col); }
  double real(int col) const override { return sqlite3_column_double(stmt_, col); }
  // The view points into SQLite's memory and ends with the next step, reset or destruction of the
  // cursor. NULL and a zero-length value both come back empty; isNull() tells them apart.
  std::string_view bytes(int col) const override {
    const void* p = sqlite3_column_blob(stmt_, col);
    const int n = sqlite3_column_bytes(stmt_, col);
    if (p == nullptr || n <= 0) return {};
    return {static_cast<const char*>(p), static_cast<std::size_t>(n)};
  }

 private:
  void check(int rc) {
    if (rc != SQLITE_OK) fail(db_, "Cannot bind a value");
  }

  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
};

class SqliteConnection final : public Connection {
 public:
  SqliteConnection(const std::filesystem::path& file, int busyTimeoutMs, std::string_view what)
      : file_(file) {
    const int rc = sqlite3_open_v2(text::utf8FromPath(file).c_str(), &db_,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
      const std::string msg = db_ != nullptr ? sqlite3_errmsg(db_) : "out of memory";
      sqlite3_close(db_);
      throw StoreError("Cannot open " + std::string(what) + " " + text::utf8FromPath(file) + ": " +
                       msg);
    }
    sqlite3_busy_timeout(db_, busyTimeoutMs);
    sqlite3_extended_result_codes(db_, 1);
    // A workspace whose disk filled up since it was last closed is still read: opened as a file
    // nothing changes meanwhile, without the -shm the disk cannot take, and every write refused
    // with the reason. Its -wal was emptied into it at that last close.
    const int probe = sqlite3_exec(db_, "PRAGMA schema_version", nullptr, nullptr, nullptr);
    std::error_code ec;
    if (diskRefused(probe) && std::filesystem::file_size(file, ec) > 0 && !ec) {
      sqlite3_close(db_);
      db_ = nullptr;
      const std::string uri = fileUri(file) + "?immutable=1";
      if (sqlite3_open_v2(uri.c_str(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) !=
          SQLITE_OK) {
        const std::string msg = db_ != nullptr ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        throw StoreError("Cannot open " + std::string(what) + " " + file.string() + ": " + msg);
      }
      sqlite3_extended_result_codes(db_, 1);
      readOnly_ = true;
    }
  }
  ~SqliteConnection() override { sqlite3_close(db_); }
  SqliteConnection(const SqliteConnection&) = delete;
  SqliteConnection& operator=(const SqliteConnection&) = delete;

  bool shared() const override { return false; }
  bool roundTrips() const override { return false; }
  const search::Backend& search() const override { return search::fullTextBackend(); }
  const schema::Backend& schema() const override { return schema::fileSchema(); }
  void startSession() override {
    if (readOnly_) return;
    // WAL lets readers (the rail, `list`) go on while another process writes.
    execWaiting("PRAGMA journal_mode = WAL");
    exec("PRAGMA foreign_keys = OFF");
  }
  std::int64_t othersChanges() override {
    // SQLite's data version moves with every other connection's commit, never with this one's.
    SqliteCursor st(db_, "PRAGMA data_version");
    return st.step() ? st.integer(0) : 0;
  }
  std::string indexHint(std::string_view index) const override {
    return " INDEXED BY " + std::string(index) + " ";
  }
  std::string describe() const override { return text::utf8FromPath(file_); }
  std::unique_ptr<Cursor> prepare(std::string_view sql) override {
    return std::make_unique<SqliteCursor>(db_, sql);
  }
  void exec(std::string_view sql) override {
    const std::string text(sql);
    char* err = nullptr;
    if (sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
      std::string msg = err != nullptr ? err : "unknown error";
      sqlite3_free(err);
      throw StoreError("Store operation failed: " + msg);
    }
  }
  void beginWrite() override {
    if (readOnly_)
      throw StoreError("Cannot save: the disk that holds " + file_.string() +
                       " is full or cannot be written, so the workspace is open for reading only.");
    execWaiting("BEGIN IMMEDIATE");
  }
  void beginRead() override { exec("BEGIN"); }
  void commit() override { exec("COMMIT"); }
  void rollback() noexcept override { sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr); }
  bool inTransaction() const override { return sqlite3_get_autocommit(db_) == 0; }
  sqlite3* sqliteHandle() override { return db_; }

  // The text starts over on each try, so it should be one statement. The deadline is looked at
  // only after a failed try: with a busy timeout of 10 s, a try begun at 59 s may end near 69 s.
  void execWaiting(std::string_view sql) override {
    const std::string text(sql);
    const auto giveUp = std::chrono::steady_clock::now() + kLockPatience;
    while (true) {
      const int rc = sqlite3_exec(db_, text.c_str(), nullptr, nullptr, nullptr);
      if (rc == SQLITE_OK) return;
      if (!busy(rc) || std::chrono::steady_clock::now() >= giveUp)
        fail(db_, "Store operation failed");
      std::this_thread::sleep_for(kLockPause);
    }
  }

 private:
  std::filesystem::path file_;
  sqlite3* db_ = nullptr;
  bool readOnly_ = false;  // opened immutable: the disk refused what a write needs
};

}  // namespace

std::unique_ptr<Connection> openSqlite(const std::filesystem::path& file, int busyTimeoutMs,
                                       std::string_view what) {
  return std::make_unique<SqliteConnection>(file, busyTimeoutMs, what);
}

}  // namespace ordovan::workspace::sql
