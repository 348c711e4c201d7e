// The backups of one workspace that the backups folder holds, newest first, for "Restore…".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "workspace/data_dir.hpp"
#include "workspace/store.hpp"

namespace ordovan::app::service {

struct BackupFile {
  std::string name;  // the file's name in the folder
  std::string day;   // YYYY-MM-DD: the local day of an automatic one, the UTC day of another
  bool automatic = false;
  std::uintmax_t bytes = 0;
};

// Files named as this build names backups of `ws` ("ordovan-firm-….sqlite3"), the newest first
// by the instant or day in their names.
std::vector<BackupFile> backupsIn(const workspace::Locations& where, workspace::Workspace ws);

}  // namespace ordovan::app::service
