// What this desk remembers of a workspace's backups, in the per-user settings: when the last one
// was taken and where, and the automatic backup that failed since, which the next opening and
// Settings show until a backup succeeds again.
#pragma once

#include <optional>
#include <string>

#include "app/environment.hpp"
#include "workspace/data_dir.hpp"
#include "workspace/store.hpp"

namespace ordovan::app::service {

struct BackupRecord {
  std::optional<std::string> lastAt;  // the instant of the last backup that succeeded
  std::optional<std::string> lastFile;
  std::optional<std::string> failedAt;  // an automatic backup that failed after it
  std::optional<std::string> failure;   // why
};

BackupRecord backupRecord(const workspace::Locations& where, workspace::Workspace ws);
// A backup that succeeded: remembered, and any failure before it forgotten.
void recordBackupTaken(const workspace::Locations& where, workspace::Workspace ws,
                       const std::string& at, const std::string& file);
void recordBackupFailed(const workspace::Locations& where, workspace::Workspace ws,
                        const std::string& at, const std::string& reason);

// "The automatic backup of January 4, 2027 failed: …" (the day in the computer's zone) while
// the record holds a failure.
std::optional<std::string> backupProblemLine(const Environment& env, const BackupRecord& record);

}  // namespace ordovan::app::service
