#include "workspace/backup.hpp"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "text/replace_file.hpp"
#include "workspace/sql.hpp"
#include "workspace/store_schema.hpp"

namespace ordovan::workspace {

// The store's connection and vault, which a snapshot needs: its read transaction spans the
// whole copy, and a copy made from a shared store is a store of its own.
struct BackupAccess {
  static sql::Connection* db(const WorkspaceStore& s) { return s.db_.get(); }
  static std::shared_ptr<SecretVault> vault(const WorkspaceStore& s) { return s.vault_; }
};

namespace {

// One step of the page copy: 4 MiB at SQLite's default page size, so that progress moves often
// and the copy holds no more than a step in memory.
constexpr int kPagesPerStep = 1024;
constexpr int kBusyTimeoutMs = 10000;

constexpr const char* kManifestTable =
    "CREATE TABLE backup_manifest(one INTEGER PRIMARY KEY CHECK (one = 1), json TEXT NOT NULL)";

std::string pathText(const std::filesystem::path& p) {
  return p.string();
}

// The file itself and SQLite's journals beside it.
void removeDatabaseFile(const std::filesystem::path& file) noexcept {
  std::error_code ignored;
  for (const char* suffix : {"", "-journal", "-wal", "-shm"})
    std::filesystem::remove(pathText(file) + suffix, ignored);
}

// An empty file of the user's alone, whatever the umask; refused where anything is there.
void createPrivateFile(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    const int error = errno;
    if (error == EEXIST)
      throw StoreError(pathText(file) + " already exists: a backup never writes over a file.");
    throw StoreError("Cannot create " + pathText(file) + ": " + std::strerror(error));
  }
  ::close(fd);
}

// A new name in a folder reaches the disk with the folder.
void syncFolderOf(const std::filesystem::path& file) {
  const std::filesystem::path folder = file.parent_path().empty() ? "." : file.parent_path();
  if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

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

// ".ordovan-<pid>-backup-<name>.part" beside `file`: the form of the temporaries that
// text::removeStaleTemporaries removes once their process is gone (a backup killed part way).
std::filesystem::path partialOf(const std::filesystem::path& file) {
  std::string name = ".ordovan-";
  name.append(std::to_string(::getpid())).append("-backup-").append(file.filename().string());
  name.append(".part");
  return file.parent_path() / name;
}

// Copies every page of the database `src` (held in the caller's read transaction, so that the
// pages are of one moment however long the copy takes) into the empty file `to`.
void copyPages(sqlite3* src, const std::filesystem::path& to, const BackupProgress& progress) {
  sqlite3* dst = nullptr;
  if (sqlite3_open_v2(to.c_str(), &dst, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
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

// SQLite's count of other connections' commits, as this connection last saw the file.
std::int64_t dataVersion(sql::Connection* db) {
  return integerOf(db, "PRAGMA data_version");
}

std::string quotedName(std::string_view name) {
  std::string out = "\"";
  for (const char c : name) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

// Empties every table of a shared store but its record of its version, inside the caller's write
// transaction.
void clearTables(sql::Connection* db) {
  std::vector<std::string> tables;
  {
    sql::Statement st(db,
                      "SELECT table_name::text FROM information_schema.tables WHERE table_schema = "
                      "current_schema() AND table_type = 'BASE TABLE' AND table_name <> "
                      "'ordovan_store'");
    while (st.step()) tables.push_back(st.text(0));
  }
  for (const std::string& t : tables) sql::exec(db, "DELETE FROM " + quotedName(t));
}

// The tables a file store keeps its rows in, with the columns to copy: every table and FTS5's
// own tables, not the FTS5 table that reads them. A rowid is copied where it is not a column of
// its own, since the search rows' rowids are made from their matter's.
struct RawTable {
  std::string name;
  std::string columns;
};

std::vector<RawTable> rawTables(sql::Connection* db) {
  std::vector<std::pair<std::string, bool>> names;
  {
    sql::Statement st(
        db,
        "SELECT name, wr FROM pragma_table_list WHERE schema = 'main' AND type IN "
        "('table', 'shadow') AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name");
    while (st.step()) names.emplace_back(st.text(0), st.integer(1) != 0);
  }
  std::vector<RawTable> out;
  for (const auto& [name, withoutRowid] : names) {
    std::string columns;
    int keys = 0;
    bool integerKey = false;
    sql::Statement st(db, "SELECT name, upper(type), pk FROM pragma_table_info(?1, 'main')");
    st.bind(1, std::string_view(name));
    while (st.step()) {
      if (!columns.empty()) columns += ", ";
      columns += quotedName(st.text(0));
      if (st.integer(2) > 0) {
        ++keys;
        integerKey = st.text(1) == "INTEGER";
      }
    }
    const bool rowidIsAColumn = keys == 1 && integerKey;
    if (!withoutRowid && !rowidIsAColumn) columns = "rowid, " + columns;
    out.push_back({name, std::move(columns)});
  }
  return out;
}

// The attached backup of a restore into a file, detached once its transaction is over.
class Attached {
 public:
  Attached(sql::Connection* db, const std::filesystem::path& file) : db_(db) {
    sql::Statement st(db, "ATTACH DATABASE ?1 AS backup");
    st.bind(1, std::string_view(file.string()));
    st.step();
  }
  ~Attached() {
    try {
      sql::exec(db_, "DETACH DATABASE backup");
    } catch (const StoreError&) {
      // The connection is closed right after; nothing is left attached to anything.
    }
  }
  Attached(const Attached&) = delete;
  Attached& operator=(const Attached&) = delete;

 private:
  sql::Connection* db_;
};

}  // namespace

void removeStaleScratch(const std::filesystem::path& folder) {
  text::removeStaleTemporaries(folder.string());
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(".ordovan-", 0) != 0) continue;
    for (const std::string_view journal : {".part-journal", ".part-wal", ".part-shm"}) {
      if (name.size() <= journal.size() ||
          name.compare(name.size() - journal.size(), journal.size(), journal) != 0)
        continue;
      const std::string main = name.substr(0, name.size() - journal.size() + 5);  // "….part"
      if (!std::filesystem::exists(folder / main, ec)) std::filesystem::remove(entry.path(), ec);
    }
  }
}

Json manifestJson(const BackupManifest& m) {
  Json j = Json::object();
  j["product"] = "Ordovan";
  j["workspace"] = m.workspace;
  j["schema"] = m.schema;
  j["created_at"] = m.createdAt;
  j["source"] = m.source;
  j["matters"] = m.contents.matters;
  j["blobs"] = m.contents.blobs;
  j["meta"] = m.contents.meta;
  j["sha256"] = m.contents.digest;
  return j;
}

BackupManifest manifestFromJson(const Json& j) {
  try {
    if (j.at("product").get<std::string>() != "Ordovan")
      throw StoreError("The backup's manifest is not one of Ordovan's.");
    BackupManifest m;
    m.workspace = j.at("workspace").get<std::string>();
    m.schema = j.at("schema").get<std::int64_t>();
    m.createdAt = j.at("created_at").get<std::string>();
    m.source = j.at("source").get<std::string>();
    m.contents.matters = j.at("matters").get<std::int64_t>();
    m.contents.blobs = j.at("blobs").get<std::int64_t>();
    m.contents.meta = j.at("meta").get<std::int64_t>();
    m.contents.digest = j.at("sha256").get<std::string>();
    return m;
  } catch (const Json::exception& e) {
    throw StoreError(std::string("The backup's manifest cannot be read: ") + e.what());
  }
}

BackupManifest writeBackup(const WorkspaceStore& from, const std::filesystem::path& file,
                           std::string_view createdAt, const BackupProgress& progress) {
  if (std::filesystem::exists(std::filesystem::symlink_status(file)))
    throw StoreError(pathText(file) + " already exists: a backup never writes over a file.");
  const std::filesystem::path folder = file.parent_path().empty() ? "." : file.parent_path();
  if (!std::filesystem::is_directory(folder))
    throw StoreError("Cannot write " + pathText(file) + ": there is no folder " + pathText(folder) +
                     ".");
  removeStaleScratch(folder);
  Scratch partial(partialOf(file));
  removeDatabaseFile(partial.path());  // left by a process of the same number that was killed
  createPrivateFile(partial.path());

  BackupManifest m;
  m.workspace = std::string(workspaceName(from.workspace()));
  m.createdAt = std::string(createdAt);
  m.source = from.location();
  m.schema = schema::kVersion;
  sql::Connection* db = BackupAccess::db(from);
  if (db->inTransaction()) throw StoreError("A backup is taken outside any other transaction.");
  db->beginRead();
  try {
    if (db->dialect() == sql::Dialect::sqlite) {
      // The snapshot begins with the first read: the contents are described from the very
      // pages that are then copied.
      m.contents = describeContents(from);
      copyPages(db->sqliteHandle(), partial.path(), progress);
    } else {
      WorkspaceStore copy(partial.path(), from.workspace(), BackupAccess::vault(from));
      m.contents = copyWorkspace(from, copy, progress);
    }
  } catch (...) {
    db->rollback();
    throw;
  }
  db->rollback();

  {
    auto out = sql::openSqlite(partial.path(), kBusyTimeoutMs, "the backup");
    sql::exec(out.get(), kManifestTable);
    sql::Statement put(out.get(), "INSERT INTO backup_manifest(one, json) VALUES(1, ?1)");
    put.bind(1, std::string_view(manifestJson(m).dump()));
    put.step();
  }
  {
    // Read back as a workspace is read: what is in the file is what the manifest says.
    const WorkspaceStore written(partial.path(), from.workspace(), BackupAccess::vault(from));
    const CopyReport found = describeContents(written);
    if (!sameContents(found, m.contents))
      throw StoreError("The backup does not match the workspace (" + countsText(found) +
                       " written of " + countsText(m.contents) + "); nothing was kept.");
  }
  settle(partial.path());
  // A link fails where a file has appeared meanwhile, which a rename would replace.
  if (::link(partial.path().c_str(), file.c_str()) != 0) {
    const int error = errno;
    throw StoreError("Cannot write " + pathText(file) + ": " + std::strerror(error));
  }
  syncFolderOf(file);
  return m;
}

StagedBackup::StagedBackup(const std::filesystem::path& backup,
                           const std::filesystem::path& staging, std::shared_ptr<SecretVault> vault)
    : staging_(staging) {
  removeDatabaseFile(staging_);
  // Everything below works on a copy, so that the backup is only ever read.
  std::error_code failed;
  if (!std::filesystem::is_regular_file(backup, failed) ||
      !std::filesystem::copy_file(backup, staging_, failed))
    throw StoreError("Cannot read the backup " + pathText(backup) + ": " +
                     (failed ? failed.message() : std::string("not a file")));
  std::filesystem::permissions(
      staging_, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write, failed);
  try {
    auto db = sql::openSqlite(staging_, kBusyTimeoutMs, "the backup");
    std::int64_t app = 0;
    bool hasManifest = false;
    try {
      app = integerOf(db.get(), "PRAGMA application_id");
      hasManifest = integerOf(db.get(),
                              "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = "
                              "'backup_manifest'") != 0;
    } catch (const StoreError&) {
      throw ForeignStoreError(kNotABackup + pathText(backup));  // not a database at all
    }
    if (app != schema::kApplicationId || !hasManifest)
      throw ForeignStoreError(kNotABackup + pathText(backup));
    if (integerOf(db.get(), "PRAGMA user_version") > schema::kVersion)
      throw ForeignStoreError(kNewerBackup);
    {
      sql::Statement st(db.get(), "SELECT json FROM backup_manifest WHERE one = 1");
      if (!st.step()) throw ForeignStoreError(kNotABackup + pathText(backup));
      try {
        manifest_ = manifestFromJson(parseJson(st.text(0)));
      } catch (const JsonError& e) {
        throw StoreError(std::string("The backup's manifest cannot be read: ") + e.what());
      }
    }
    if (!parseWorkspace(manifest_.workspace))
      throw ForeignStoreError(kNotABackup + pathText(backup));
    sql::exec(db.get(), "DROP TABLE backup_manifest");
  } catch (...) {
    removeDatabaseFile(staging_);
    throw;
  }
  try {
    store_.emplace(staging_, workspace(), std::move(vault));
    contents_ = describeContents(*store_);
    const CopyReport& found = contents_;
    // A migration may rewrite what it brings up to date (as the renumbering of doubled matter
    // numbers did), so an older backup is held to its counts of matters and files.
    const bool same = manifest_.schema == schema::kVersion
                          ? sameContents(found, manifest_.contents)
                          : found.matters == manifest_.contents.matters &&
                                found.blobs == manifest_.contents.blobs;
    if (!same)
      throw StoreError("The backup " + pathText(backup) + " does not match its manifest (" +
                       countsText(found) + " found, " + countsText(manifest_.contents) +
                       " listed): it was changed or damaged after it was made.");
  } catch (...) {
    store_.reset();
    removeDatabaseFile(staging_);
    throw;
  }
}

bool StagedBackup::becomeFile(const std::filesystem::path& target) {
  if (std::filesystem::exists(std::filesystem::symlink_status(target))) return false;
  const Workspace ws = workspace();
  std::shared_ptr<SecretVault> vault = BackupAccess::vault(*store_);
  // Closed, so that what its journal held is in the file itself.
  store_.reset();
  // Journals of a file that is gone belong to no one, and SQLite would read them as the new
  // file's.
  removeDatabaseFile(target);
  const bool linked = ::link(staging_.c_str(), target.c_str()) == 0;
  if (linked) {
    ::unlink(staging_.c_str());
    syncFolderOf(target);
    return true;
  }
  store_.emplace(staging_, ws, std::move(vault));
  return false;
}

StagedBackup::~StagedBackup() {
  store_.reset();
  removeDatabaseFile(staging_);
}

Workspace StagedBackup::workspace() const {
  return parseWorkspace(manifest_.workspace).value_or(Workspace::firm);
}

CopyReport restoreBackup(const StagedBackup& staged, WorkspaceStore& to,
                         const RestoreOptions& options) {
  sql::Connection* shared = BackupAccess::db(to);
  if (options.keepBefore && shared->dialect() != sql::Dialect::sqlite)
    throw StoreError("A shared database is restored into only when it is empty: " + to.location() +
                     " is not replaced.");
  // A file is restored through a connection of its own, closed when the restore ends: its rows are
  // copied table by table, FTS5's own tables among them, which FTS5 on a connection that used the
  // search table before would not know of. Every other connection sees a commit of another.
  std::optional<WorkspaceStore> own;
  if (shared->dialect() == sql::Dialect::sqlite)
    own.emplace(sql::openSqlite(shared->describe(), kBusyTimeoutMs), to.workspace(),
                BackupAccess::vault(to));
  WorkspaceStore& target = own ? *own : to;
  sql::Connection* db = BackupAccess::db(target);

  std::optional<std::int64_t> seen;
  // The copy of what is replaced stays only once the restore has replaced it.
  std::optional<Scratch> kept;
  if (options.keepBefore) {
    createPrivateFile(*options.keepBefore);
    kept.emplace(*options.keepBefore);
    db->beginRead();
    try {
      integerOf(db, "SELECT count(*) FROM sqlite_master");  // the snapshot begins here
      seen = dataVersion(db);
      copyPages(db->sqliteHandle(), kept->path(), {});
    } catch (...) {
      db->rollback();
      throw;
    }
    db->rollback();
    settle(kept->path());
  }
  const auto checkTarget = [&] {
    if (seen && dataVersion(db) != *seen)
      throw StoreError("The workspace in " + target.location() +
                       " changed while its contents were being kept; nothing was restored. "
                       "Run the restore again.");
    if (options.keepBefore) return;
    const std::int64_t matters = target.matterCount();
    const std::int64_t blobs = integerOf(db, "SELECT count(*) FROM blobs");
    if (matters != 0 || blobs != 0)
      throw TargetNotEmptyError("The " + std::string(workspaceName(target.workspace())) +
                                " workspace in " + target.location() + " is not empty (" +
                                std::to_string(matters) + " matters, " + std::to_string(blobs) +
                                " files): a backup is restored only into an empty workspace.");
  };

  CopyReport restored;
  if (own) {
    const CopyReport& expected = staged.contents();
    const Attached attached(db, staged.path());
    restored = target.transact([&] {
      checkTarget();
      const std::vector<RawTable> tables = rawTables(db);
      std::int64_t done = 0;
      for (const RawTable& t : tables) {
        const std::string name = quotedName(t.name);
        sql::exec(db, "DELETE FROM main." + name);
        sql::exec(db, "INSERT INTO main." + name + "(" + t.columns + ") SELECT " + t.columns +
                          " FROM backup." + name);
        if (options.progress) options.progress(++done, static_cast<std::int64_t>(tables.size()));
      }
      if (options.beforeCheck) options.beforeCheck(target);
      // Checked before the restore is committed, so a copy that does not match leaves nothing.
      const CopyReport found = describeContents(target);
      if (!sameContents(found, expected))
        throw StoreError("The restored workspace does not match the backup (" + countsText(found) +
                         " written of " + countsText(expected) + "); nothing was restored in " +
                         target.location() + ".");
      return found;
    });
  } else {
    restored = target.transact([&] {
      checkTarget();
      clearTables(db);
      return copyWorkspace(staged.store(), target, options.progress, options.beforeCheck);
    });
  }
  if (kept) kept->keep();
  return restored;
}

}  // namespace ordovan::workspace
