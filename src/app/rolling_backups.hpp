// Automatic backups: after the day's first change the window and browser mode take that day's
// backup of the workspace into the backups folder, on a thread of their own so that no change
// waits for it, and prune the folder to the rotation of backup_rotation.hpp. The systemd timer
// runs the same step through `ordovan backup --automatic`. A failure is remembered
// (backup_record.hpp) and handed to the page once as a toast.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/environment.hpp"
#include "workspace/backup.hpp"
#include "workspace/data_dir.hpp"
#include "workspace/store.hpp"

namespace ordovan::app::service {

// "ordovan-firm-auto-2026-06-12.sqlite3": a day's automatic backup, named by the computer's
// local date so that one is taken a day. Manual backups are named by the instant and never
// pruned.
std::string automaticBackupName(workspace::Workspace ws, const std::string& localDate);
// The local date in an automatic backup's name; nothing for any other file.
std::optional<std::string> automaticBackupDate(workspace::Workspace ws,
                                               const std::string& fileName);

struct AutomaticBackupDone {
  std::optional<std::filesystem::path> taken;  // none: the day's backup was there already
  std::vector<std::filesystem::path> pruned;   // oldest first
};

// The day's backup of `ws` into the backups folder unless it holds that day's already, then the
// folder's automatic backups of `ws` pruned, oldest first. Nothing is pruned after a failure.
// Throws as backupWorkspace does (OperationError notFound for a workspace never made).
AutomaticBackupDone takeAutomaticBackup(const Environment& env, const workspace::Locations& where,
                                        workspace::Workspace ws,
                                        const workspace::BackupProgress& progress = {});

// The failure toast: "The automatic backup of the firm workspace failed: …".
std::string automaticBackupFailedToast(workspace::Workspace ws, const std::string& reason);

// Takes automatic backups on one worker thread, in the order changes asked for them.
class AutomaticBackups {
 public:
  AutomaticBackups(workspace::Locations where, Environment env);
  // Stops the thread: a backup under way is abandoned (its partial file removed), so that closing
  // the window never waits for one; the next change or the timer takes the day's backup.
  ~AutomaticBackups();
  AutomaticBackups(const AutomaticBackups&) = delete;
  AutomaticBackups& operator=(const AutomaticBackups&) = delete;

  // After a change to `ws`: asks for the day's backup unless this day's was taken or tried.
  // Returns at once.
  void changed(workspace::Workspace ws);
  // Until every backup asked for has finished.
  void wait();
  // The toast of a failure not yet shown, once.
  std::optional<std::string> takeToast();

 private:
  void run();

  const workspace::Locations where_;
  const Environment env_;
  std::mutex mu_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<workspace::Workspace> queue_;
  bool working_ = false;
  std::atomic<bool> stopping_ = false;
  std::map<workspace::Workspace, std::string> settledDay_;  // the local day asked for last
  std::optional<std::string> toast_;
  std::thread worker_;
};

}  // namespace ordovan::app::service
