#include "app/store_migration.hpp"

#include <memory>
#include <system_error>

#include "app/backup.hpp"
#include "app/store_settings.hpp"
#include "app/workspace_service.hpp"
#include "text/file_calls.hpp"
#include "text/utf8_path.hpp"
#include "workspace/backup.hpp"
#include "workspace/backup_files.hpp"
#include "workspace/postgres_address.hpp"
#include "workspace/secret_vault.hpp"
#include "workspace/store_choice.hpp"

namespace ordovan::app::service {

using workspace::Workspace;
using workspace::WorkspaceStore;

namespace {

// The choice saved as Settings saves it; a failure to save is said, not thrown: the copy it
// follows is committed and checked already.
std::string saveChoice(const workspace::Locations& where, const std::string& address) {
  try {
    return saveStoreChoice(where, address, std::nullopt).at("message").get<std::string>();
  } catch (const StoreChoiceError& e) {
    return std::string("The choice was not saved: ") + e.what();
  }
}

// The database file and its journals under the new name, the file readable by its owner only,
// so that no desk opens or writes it by mistake.
std::filesystem::path setAside(const std::filesystem::path& file, const std::string& suffix) {
  const std::filesystem::path kept = text::pathFromUtf8(text::utf8FromPath(file) + suffix);
  for (const char* journal : {"-wal", "-shm", "-journal"}) {
    const std::filesystem::path from = text::pathFromUtf8(text::utf8FromPath(file) + journal);
    std::error_code ec;
    if (std::filesystem::exists(std::filesystem::symlink_status(from, ec)))
      std::filesystem::rename(from, text::pathFromUtf8(text::utf8FromPath(kept) + journal), ec);
  }
  if (text::file_calls::renameOver(text::utf8FromPath(file), text::utf8FromPath(kept)) != 0)
    throw workspace::StoreError("Cannot rename " + text::utf8FromPath(file) + " to " +
                                text::utf8FromPath(kept));
  std::error_code readOnly;
  std::filesystem::permissions(kept, std::filesystem::perms::owner_read,
                               std::filesystem::perm_options::replace, readOnly);
  workspace::backup_files::syncFolderOf(kept);
  return kept;
}

}  // namespace

MigrationDone migrateToShared(const Environment& env, const workspace::Locations& where,
                              const std::string& address, const MigrationProgress& progress) {
  MigrationDone done;
  const std::filesystem::path file = where.dataDir / workspace::databaseFileName(Workspace::firm);
  // Not made here: a desk that moved to the database already has only its file set aside.
  std::error_code ec;
  if (!std::filesystem::exists(file, ec))
    throw OperationError(
        OperationError::Kind::notFound,
        "There is no firm workspace on this computer (" + file.string() + ") to copy.");
  {
    const WorkspaceStore from = WorkspaceStore::openLocal(where, Workspace::firm);
    WorkspaceStore to = workspace::openEmptyFirmStore(address, where);
    done.copied = workspace::copyWorkspace(from, to, progress);
    done.from = from.location();
    done.to = to.location();
  }
  done.choice = saveChoice(where, address);
  std::string suffix = ".migrated-";
  suffix.append(fileStamp(env.nowInstant()));
  done.keptFile = setAside(file, suffix);
  return done;
}

MigrationDone migrateFromShared(const Environment& env, const workspace::Locations& where,
                                const std::string& address, const MigrationProgress& progress) {
  MigrationDone done;
  std::shared_ptr<workspace::SecretVault> vault = workspace::makePlatformVault(where.configDir);
  const workspace::StoreFound found = workspace::probeFirmStore(address, where.configDir, *vault);
  if (found.empty)
    throw OperationError(OperationError::Kind::notFound,
                         "There is no firm workspace in " + found.location + " to bring back.");
  try {
    workspace::ensurePrivateDir(where.dataDir);
  } catch (const std::runtime_error& e) {
    throw workspace::StoreError(e.what());
  }
  workspace::removeStaleScratch(where.dataDir);
  // The database's workspace as one checked snapshot, restored as a backup is: the file is
  // either not there yet or complete, never half written.
  std::string scratchName = ".ordovan-";
  scratchName.append(std::to_string(::getpid())).append("-migrate.part");
  const std::filesystem::path scratch = where.dataDir / scratchName;
  struct Removed {
    std::filesystem::path file;
    ~Removed() { workspace::backup_files::removeDatabaseFile(file); }
  } removed{scratch};
  {
    const WorkspaceStore from(workspace::connectFirmStore(address, where.configDir, *vault),
                              Workspace::firm, vault);
    done.from = from.location();
    workspace::writeBackup(from, scratch, env.nowInstant(), progress);
  }
  const std::filesystem::path file = where.dataDir / workspace::databaseFileName(Workspace::firm);
  RestoreRequest request;
  request.backup = scratch;
  request.workspace = Workspace::firm;
  request.to = file.string();
  const RestoreDone restored = restoreWorkspace(env, where, request);
  done.to = restored.location;
  done.copied = restored.contents;
  done.choice = saveChoice(where, "");
  return done;
}

}  // namespace ordovan::app::service
