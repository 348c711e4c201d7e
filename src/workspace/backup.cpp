#include "workspace/backup.hpp"

#include <string>

#include "text/file_calls.hpp"
#include "text/replace_file.hpp"
#include "text/utf8_path.hpp"
#include "workspace/backup_files.hpp"
#include "workspace/store_schema.hpp"

namespace ordovan::workspace {

using namespace backup_files;

namespace {

constexpr const char* kManifestTable =
    "CREATE TABLE backup_manifest(one INTEGER PRIMARY KEY CHECK (one = 1), json TEXT NOT NULL)";

// ".ordovan-<pid>-backup-<name>.part" beside `file`: the form of the temporaries that
// text::removeStaleTemporaries removes once their process is gone (a backup killed part way).
std::filesystem::path partialOf(const std::filesystem::path& file) {
  std::string name = ".ordovan-";
  name.append(std::to_string(text::file_calls::processId()))
      .append("-backup-")
      .append(text::utf8FromPath(file.filename()));
  name.append(".part");
  return file.parent_path() / name;
}

}  // namespace

void removeStaleScratch(const std::filesystem::path& folder) {
  text::removeStaleTemporaries(text::utf8FromPath(folder));
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    const std::string name = text::utf8FromPath(entry.path().filename());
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
    if (sqlite3* handle = db->sqliteHandle()) {
      // A workspace file is copied page by page by SQLite's own backup. The snapshot begins with
      // the first read: the contents are described from the very pages that are then copied.
      m.contents = describeContents(from);
      copyPages(handle, partial.path(), progress);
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
  if (const int error = text::file_calls::linkNew(pathText(partial.path()), pathText(file));
      error != 0) {
    throw StoreError("Cannot write " + pathText(file) + ": " + std::strerror(error));
  }
  syncFolderOf(file);
  return m;
}

}  // namespace ordovan::workspace
