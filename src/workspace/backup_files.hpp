// What writing a backup and restoring one share: the store's connection for a snapshot, private
// files that vanish unless kept, SQLite's page copy and the checks of a finished file. Internal to
// workspace/backup.cpp and workspace/restore.cpp.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "workspace/backup.hpp"
#include "workspace/sql.hpp"

namespace ordovan::workspace {

// The store's connection and vault, which a snapshot needs: its read transaction spans the
// whole copy, and a copy made from a shared store is a store of its own.
struct BackupAccess {
  static sql::Connection* db(const WorkspaceStore& s) { return s.db_.get(); }
  static std::shared_ptr<SecretVault> vault(const WorkspaceStore& s) { return s.vault_; }
};

namespace backup_files {

// One step of the page copy: 4 MiB at SQLite's default page size, so that progress moves often
// and the copy holds no more than a step in memory.
inline constexpr int kPagesPerStep = 1024;
inline constexpr int kBusyTimeoutMs = 10000;

std::string pathText(const std::filesystem::path& p);
// The file itself and SQLite's journals beside it.
void removeDatabaseFile(const std::filesystem::path& file) noexcept;
// An empty file of the user's alone, whatever the umask; refused where anything is there.
void createPrivateFile(const std::filesystem::path& file);
// A new name in a folder reaches the disk with the folder.
void syncFolderOf(const std::filesystem::path& file);

// A file being written that is removed unless it is kept: a failure or an exception leaves
// nothing of it.
class Scratch {
 public:
  explicit Scratch(std::filesystem::path file) : file_(std::move(file)) {}
  ~Scratch() {
    if (!kept_) removeDatabaseFile(file_);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  const std::filesystem::path& path() const { return file_; }
  void keep() { kept_ = true; }

 private:
  std::filesystem::path file_;
  bool kept_ = false;
};

// Copies every page of the database `src` (held in the caller's read transaction, so that the
// pages are of one moment however long the copy takes) into the empty file `to`.
void copyPages(sqlite3* src, const std::filesystem::path& to, const BackupProgress& progress);
std::int64_t integerOf(sql::Connection* db, const char* query);
// The portable form of a finished copy: one file, no journal beside it, and SQLite's own check
// of every page and index.
void settle(const std::filesystem::path& file);
bool sameContents(const CopyReport& a, const CopyReport& b);
// "3 matters, 1 files, 2 settings"
std::string countsText(const CopyReport& r);

}  // namespace backup_files
}  // namespace ordovan::workspace
