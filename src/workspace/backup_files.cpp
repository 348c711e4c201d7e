#include "workspace/backup_files.hpp"

#include <cerrno>
#include <cstring>
#include <string>

#include "text/file_calls.hpp"
#include "text/utf8_path.hpp"

namespace ordovan::workspace::backup_files {

std::string pathText(const std::filesystem::path& p) {
  return text::utf8FromPath(p);
}

// The file itself and SQLite's journals beside it.
void removeDatabaseFile(const std::filesystem::path& file) noexcept {
  std::error_code ignored;
  for (const char* suffix : {"", "-journal", "-wal", "-shm"})
    std::filesystem::remove(text::pathFromUtf8(pathText(file) + suffix), ignored);
}

// An empty file of the user's alone, whatever the umask; refused where anything is there.
void createPrivateFile(const std::filesystem::path& file) {
  int error = 0;
  const text::file_calls::Handle fd = text::file_calls::createExclusive(pathText(file), error);
  if (fd == text::file_calls::kNoHandle) {
    if (error == EEXIST)
      throw StoreError(pathText(file) + " already exists: a backup never writes over a file.");
    throw StoreError("Cannot create " + pathText(file) + ": " + std::strerror(error));
  }
  text::file_calls::close(fd);
}

// A new name in a folder reaches the disk with the folder.
void syncFolderOf(const std::filesystem::path& file) {
  const std::filesystem::path folder = file.parent_path().empty() ? "." : file.parent_path();
  text::file_calls::syncFolder(pathText(folder));
}

// Copies every page of the database `src` (held in the caller's read transaction, so that the
// pages are of one moment however long the copy takes) into the empty file `to`.
void copyPages(sqlite3* src, const std::filesystem::path& to, const BackupProgress& progress) {
  sqlite3* dst = nullptr;
  if (sqlite3_open_v2(pathText(to).c_str(), &dst, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    const std::string msg = dst != nullptr ? sqlite3_errmsg(dst) : "out of memory";
    sqlite3_close(dst);
    throw StoreError("Cannot write " + pathText(to) + ": " + msg);
  }
  sqlite3_backup* b = sqlite3_backup_init(dst, "main", src, "main");
  if (b == nullptr) {
    const std::string msg = sqlite3_errmsg(dst);
    sqlite3_close(dst);
    throw StoreError("Cannot copy the workspace into " + pathText(to) + ": " + msg);
  }
  int rc = SQLITE_OK;
  while (true) {
    rc = sqlite3_backup_step(b, kPagesPerStep);
    if (progress && (rc == SQLITE_OK || rc == SQLITE_DONE)) {
      const int total = sqlite3_backup_pagecount(b);
      progress(total - sqlite3_backup_remaining(b), total);
    }
    if (rc != SQLITE_OK) break;
  }
  sqlite3_backup_finish(b);
  if (rc != SQLITE_DONE) {
    const std::string msg = sqlite3_errstr(rc);
    sqlite3_close(dst);
    throw StoreError("Cannot copy the workspace into " + pathText(to) + ": " + msg);
  }
  if (sqlite3_close(dst) != SQLITE_OK) throw StoreError("Cannot finish " + pathText(to));
}

std::int64_t integerOf(sql::Connection* db, const char* query) {
  sql::Statement st(db, query);
  return st.step() ? st.integer(0) : 0;
}

// The portable form of a finished copy: one file, no journal beside it, and SQLite's own check
// of every page and index.
void settle(const std::filesystem::path& file) {
  auto db = sql::openSqlite(file, kBusyTimeoutMs, "the backup");
  db->execWaiting("PRAGMA journal_mode = DELETE");
  sql::Statement st(db.get(), "PRAGMA integrity_check");
  const std::string said = st.step() ? st.text(0) : "no answer";
  if (said != "ok") throw StoreError("The backup " + pathText(file) + " is damaged: " + said);
}

bool sameContents(const CopyReport& a, const CopyReport& b) {
  return a.matters == b.matters && a.blobs == b.blobs && a.meta == b.meta && a.digest == b.digest;
}

std::string countsText(const CopyReport& r) {
  std::string out = std::to_string(r.matters);
  out.append(" matters, ").append(std::to_string(r.blobs)).append(" files, ");
  out.append(std::to_string(r.meta)).append(" settings");
  return out;
}

}  // namespace ordovan::workspace::backup_files
