// Backing up and restoring a workspace, for the command line and the window alike: where a
// backup goes unless told, which store is backed up or restored into, and what a restore over a
// workspace keeps of it, every name dated by the environment's clock.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "app/bundle_import.hpp"
#include "app/environment.hpp"
#include "workspace/backup.hpp"
#include "workspace/data_dir.hpp"
#include "workspace/store.hpp"

namespace ordovan::app::service {

// "2026-06-12T12:00:00.518Z" as "2026-06-12T120000Z": a file name every system accepts.
std::string fileStamp(const std::string& instant);

// The user's backups folder: `backups` in the data directory ($XDG_DATA_HOME/ordovan/backups,
// or DIR/backups with --data-dir).
std::filesystem::path backupsFolder(const workspace::Locations& where);

// "ordovan-firm-2026-06-12T120000Z.sqlite3" in the backups folder for the instant given; a name
// that is taken gets "-2", "-3", ... before its extension.
std::filesystem::path defaultBackupFile(const workspace::Locations& where, workspace::Workspace ws,
                                        const std::string& instant);

struct BackupDone {
  std::filesystem::path file;
  workspace::BackupManifest manifest;
};

// A backup of `ws` from the store that holds it (for the firm, the store chosen for `where`),
// into `output` or the default file, taken at the environment's present. A workspace that was
// never made is refused (OperationError notFound) rather than made empty. Remembered as the
// last backup (backup_record.hpp).
BackupDone backupWorkspace(const Environment& env, const workspace::Locations& where,
                           workspace::Workspace ws,
                           const std::optional<std::filesystem::path>& output,
                           const workspace::BackupProgress& progress = {});

struct RestoreRequest {
  std::filesystem::path backup;
  std::optional<workspace::Workspace> workspace;  // default: the one the backup holds
  // A postgresql:// address, or a workspace file; default: where the workspace is kept.
  std::optional<std::string> to;
  // Over a workspace that holds something: its file is kept beside it first, as
  // "<file>.before-restore-<instant>".
  bool replace = false;
};

struct RestoreDone {
  std::string location;  // where it was restored
  workspace::Workspace workspace = workspace::Workspace::firm;
  workspace::BackupManifest manifest;
  workspace::CopyReport contents;
  std::optional<std::filesystem::path> keptBefore;
  // Set when the file was a matter or all-matters bundle, imported instead of restored.
  std::optional<BundleImported> bundle;
};

// Restores as workspace::restoreBackup does. Refuses (OperationError invalid) the sample
// workspace on a shared database and --replace there. A ZIP file is taken for a bundle and
// imported (importBundle) into the workspace named, else the firm's.
RestoreDone restoreWorkspace(const Environment& env, const workspace::Locations& where,
                             const RestoreRequest& request,
                             const workspace::BackupProgress& progress = {});

}  // namespace ordovan::app::service
