#include "app/backup_folder.hpp"

#include <algorithm>
#include <system_error>

#include "app/backup.hpp"
#include "app/rolling_backups.hpp"
#include "text/calendar.hpp"

namespace ordovan::app::service {

std::vector<BackupFile> backupsIn(const workspace::Locations& where, workspace::Workspace ws) {
  std::string prefix = "ordovan-";
  prefix.append(workspace::workspaceName(ws)).append("-");
  const std::string extension = ".sqlite3";
  // What orders them: the date or instant the name holds.
  std::vector<std::pair<std::string, BackupFile>> found;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(backupsFolder(where), ec)) {
    const std::string name = entry.path().filename().string();
    if (!entry.is_regular_file(ec)) continue;
    BackupFile f;
    f.name = name;
    f.bytes = entry.file_size(ec);
    std::string stamp;
    if (auto date = automaticBackupDate(ws, name)) {
      f.automatic = true;
      f.day = *date;
      stamp = *date + "T240000Z";  // after any manual one of that day
    } else if (name.size() > prefix.size() + extension.size() &&
               name.compare(0, prefix.size(), prefix) == 0 &&
               name.compare(name.size() - extension.size(), extension.size(), extension) == 0) {
      stamp = name.substr(prefix.size(), name.size() - prefix.size() - extension.size());
      f.day = stamp.substr(0, 10);
      if (!text::isRealDate(f.day)) continue;
    } else {
      continue;
    }
    found.emplace_back(stamp, std::move(f));
  }
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
    return a.first != b.first ? a.first > b.first : a.second.name > b.second.name;
  });
  std::vector<BackupFile> out;
  for (auto& [stamp, f] : found) out.push_back(std::move(f));
  return out;
}

}  // namespace ordovan::app::service
