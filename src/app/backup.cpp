#include "app/backup.hpp"

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>

#include "app/backup_record.hpp"
#include "app/bundle_import.hpp"
#include "app/workspace_service.hpp"
#include "text/utf8_path.hpp"
#include "workspace/postgres_address.hpp"
#include "workspace/secret_vault.hpp"
#include "workspace/store_choice.hpp"

namespace ordovan::app::service {

using workspace::Workspace;
using workspace::WorkspaceStore;

namespace {

// `base` + `extension`, or the first of base-2, base-3, ... that names nothing yet.
std::filesystem::path firstFree(const std::filesystem::path& folder, const std::string& base,
                                const std::string& extension) {
  std::filesystem::path p = folder / (base + extension);
  for (int n = 2; std::filesystem::exists(std::filesystem::symlink_status(p)); ++n)
    p = folder / (base + "-" + std::to_string(n) + extension);
  return p;
}

bool isDatabaseAddress(const std::string& to) {
  return to.rfind("postgresql://", 0) == 0 || to.rfind("postgres://", 0) == 0;
}

std::shared_ptr<workspace::SecretVault> vaultFor(const workspace::Locations& where) {
  return workspace::makePlatformVault(where.configDir);
}

void ensureDir(const std::filesystem::path& dir) {
  try {
    workspace::ensurePrivateDir(dir);
  } catch (const std::runtime_error& e) {
    throw workspace::StoreError(e.what());
  }
}

}  // namespace

std::string fileStamp(const std::string& instant) {
  std::string out = instant.substr(0, std::min<std::size_t>(instant.size(), 19));
  out.erase(std::remove(out.begin(), out.end(), ':'), out.end());
  out += 'Z';
  return out;
}

std::filesystem::path backupsFolder(const workspace::Locations& where) {
  return where.dataDir / "backups";
}

std::filesystem::path defaultBackupFile(const workspace::Locations& where, Workspace ws,
                                        const std::string& instant) {
  std::string base = "ordovan-";
  base.append(workspace::workspaceName(ws)).append("-").append(fileStamp(instant));
  return firstFree(backupsFolder(where), base, ".sqlite3");
}

BackupDone backupWorkspace(const Environment& env, const workspace::Locations& where, Workspace ws,
                           const std::optional<std::filesystem::path>& output,
                           const workspace::BackupProgress& progress) {
  // A workspace that was never made is not made here, on a file or on a database.
  const std::optional<std::string> address =
      ws == Workspace::firm ? workspace::chosenFirmStore(where).address : std::nullopt;
  if (address) {
    const std::shared_ptr<workspace::SecretVault> vault = vaultFor(where);
    const workspace::StoreFound found =
        workspace::probeFirmStore(*address, where.configDir, *vault);
    if (found.empty)
      throw OperationError(OperationError::Kind::notFound,
                           "There is no firm workspace in " + found.location + " to back up.");
  } else if (!std::filesystem::exists(where.dataDir / workspace::databaseFileName(ws))) {
    throw OperationError(OperationError::Kind::notFound,
                         "There is no " + std::string(workspace::workspaceName(ws)) +
                             " workspace in " + text::utf8FromPath(where.dataDir) + " to back up.");
  }
  const WorkspaceStore store = WorkspaceStore::open(where, ws);
  const std::string instant = env.nowInstant();
  std::filesystem::path file;
  if (output) {
    file = *output;
  } else {
    ensureDir(backupsFolder(where));
    file = defaultBackupFile(where, ws, instant);
  }
  workspace::BackupManifest manifest = workspace::writeBackup(store, file, instant, progress);
  recordBackupTaken(where, ws, manifest.createdAt, file.string());
  return BackupDone{std::move(file), std::move(manifest)};
}

namespace {

struct Target {
  std::optional<WorkspaceStore> store;
  std::optional<std::filesystem::path> file;  // the target's file, when it is one
};

// The store a restore writes into: the database or file `to` names, else where `ws` is kept.
Target openTarget(const workspace::Locations& where, Workspace ws,
                  const std::optional<std::string>& to) {
  Target t;
  if (to && isDatabaseAddress(*to)) {
    if (ws != Workspace::firm)
      throw OperationError(OperationError::Kind::invalid,
                           "Only the firm workspace is kept in a shared database; the sample "
                           "workspace stays on this computer.");
    std::shared_ptr<workspace::SecretVault> vault = vaultFor(where);
    t.store.emplace(workspace::connectFirmStore(*to, where.configDir, *vault), ws, vault);
  } else if (to) {
    t.file = text::pathFromUtf8(*to);
    t.store.emplace(*t.file, ws, vaultFor(where));
  } else {
    t.store.emplace(WorkspaceStore::open(where, ws));
    if (!t.store->shared()) t.file = where.dataDir / workspace::databaseFileName(ws);
  }
  return t;
}

// The first bytes of a file, or none when it cannot be read (the restore then says why).
std::string headOf(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::string head(4, '\0');
  in.read(head.data(), 4);
  head.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
  return head;
}

std::string readWhole(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw workspace::StoreError("Cannot read the bundle " + text::utf8FromPath(file));
  return bytes;
}

RestoreDone importInto(const Environment& env, const workspace::Locations& where,
                       const RestoreRequest& request) {
  if (request.replace)
    throw OperationError(OperationError::Kind::invalid,
                         "--replace restores a backup; a bundle is imported only into an empty "
                         "workspace.");
  const Workspace ws = request.workspace.value_or(Workspace::firm);
  const std::string archive = readWhole(request.backup);
  Target target = openTarget(where, ws, request.to);
  // Each matter the bundle brings is an entry of the trail, by whoever imported it.
  const workspace::AuditScope audited(*target.store, env.auditNote("restore"));
  const BundleImported imported = importBundle(archive, *target.store);
  RestoreDone done;
  done.location = target.store->location();
  done.workspace = ws;
  done.bundle = imported;
  return done;
}

}  // namespace

namespace {

// The restore's own entry in the restored trail, after the entries the backup carried: who put
// the workspace back, from which backup.
void recordRestore(const Environment& env, WorkspaceStore& store, const RestoreRequest& request,
                   const workspace::BackupManifest& manifest) {
  AuditEntry e;
  const workspace::AuditNote note = env.auditNote("restore");
  e.at = note.at;
  e.person = note.person;
  e.desk = note.desk;
  e.change = note.change;
  e.what =
      "Restored from " + request.backup.filename().string() + " (taken " + manifest.createdAt + ")";
  store.appendAudit(std::move(e));
}

}  // namespace

RestoreDone restoreWorkspace(const Environment& env, const workspace::Locations& where,
                             const RestoreRequest& request,
                             const workspace::BackupProgress& progress) {
  if (looksLikeZip(headOf(request.backup))) return importInto(env, where, request);
  ensureDir(where.dataDir);
  // Named as the temporaries that are removed once their process is gone (a restore killed).
  workspace::removeStaleScratch(where.dataDir);
  std::string staging = ".ordovan-";
  staging.append(std::to_string(::getpid())).append("-restore.part");
  workspace::StagedBackup staged(request.backup, where.dataDir / staging, vaultFor(where));
  const Workspace ws = request.workspace.value_or(staged.workspace());

  // A workspace file that is not there yet (a new computer, a lost disk) is the checked copy
  // itself, put in place in one step.
  const bool shared =
      ws == Workspace::firm && !request.to && workspace::chosenFirmStore(where).address;
  if (!shared && !(request.to && isDatabaseAddress(*request.to))) {
    const std::filesystem::path file = request.to ? text::pathFromUtf8(*request.to)
                                                  : where.dataDir / workspace::databaseFileName(ws);
    if (staged.becomeFile(file)) {
      WorkspaceStore restored(file, ws, vaultFor(where));
      recordRestore(env, restored, request, staged.manifest());
      RestoreDone done;
      done.contents = staged.contents();
      done.location = text::utf8FromPath(file);
      done.workspace = ws;
      done.manifest = staged.manifest();
      return done;
    }
  }

  Target opened = openTarget(where, ws, request.to);
  std::optional<WorkspaceStore>& target = opened.store;
  const std::optional<std::filesystem::path>& file = opened.file;
  workspace::RestoreOptions options;
  options.progress = progress;
  if (request.replace) {
    if (!file)
      throw OperationError(OperationError::Kind::invalid,
                           "--replace is for a workspace on this computer: a shared database is "
                           "restored into only when it is empty.");
    const std::filesystem::path named = *file;
    options.keepBefore = firstFree(
        named.parent_path(),
        text::utf8FromPath(named.filename()) + ".before-restore-" + fileStamp(env.nowInstant()),
        "");
  }
  RestoreDone done;
  done.contents = workspace::restoreBackup(staged, *target, options);
  recordRestore(env, *target, request, staged.manifest());
  done.location = target->location();
  done.workspace = ws;
  done.manifest = staged.manifest();
  done.keptBefore = options.keepBefore;
  return done;
}

}  // namespace ordovan::app::service
