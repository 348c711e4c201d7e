// The restore half of workspace/backup.hpp: a backup staged and checked, then put in place.

#include <string>
#include <utility>
#include <vector>

#include "text/file_calls.hpp"
#include "text/utf8_path.hpp"
#include "workspace/backup.hpp"
#include "workspace/backup_files.hpp"
#include "workspace/store_schema.hpp"

namespace ordovan::workspace {

using namespace backup_files;

namespace {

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
    st.bind(1, std::string_view(text::utf8FromPath(file)));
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
  const bool linked = text::file_calls::linkNew(pathText(staging_), pathText(target)) == 0;
  if (linked) {
    text::file_calls::removeFile(pathText(staging_));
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
  if (options.keepBefore && shared->shared())
    throw StoreError("A shared database is restored into only when it is empty: " + to.location() +
                     " is not replaced.");
  // A file is restored through a connection of its own, closed when the restore ends: its rows are
  // copied table by table, FTS5's own tables among them, which FTS5 on a connection that used the
  // search table before would not know of. Every other connection sees a commit of another.
  std::optional<WorkspaceStore> own;
  if (!shared->shared())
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
