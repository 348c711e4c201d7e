#include "app/rolling_backups.hpp"

#include <algorithm>
#include <system_error>
#include <utility>

#include "app/backup.hpp"
#include "app/backup_record.hpp"
#include "app/backup_rotation.hpp"
#include "text/calendar.hpp"

namespace ordovan::app::service {

using workspace::Workspace;

namespace {

constexpr std::string_view kAutoPart = "-auto-";
constexpr std::string_view kExtension = ".sqlite3";

std::string prefixOf(Workspace ws) {
  std::string p = "ordovan-";
  p.append(workspace::workspaceName(ws)).append(kAutoPart);
  return p;
}

std::string localDate(const Environment& env) {
  return env.localMinute(env.nowInstant()).substr(0, 10);
}

}  // namespace

std::string automaticBackupName(Workspace ws, const std::string& date) {
  std::string name = prefixOf(ws);
  name.append(date).append(kExtension);
  return name;
}

std::optional<std::string> automaticBackupDate(Workspace ws, const std::string& fileName) {
  const std::string prefix = prefixOf(ws);
  if (fileName.size() != prefix.size() + 10 + kExtension.size()) return std::nullopt;
  if (fileName.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
  if (fileName.compare(prefix.size() + 10, kExtension.size(), kExtension) != 0) return std::nullopt;
  std::string date = fileName.substr(prefix.size(), 10);
  const bool shaped = std::all_of(date.begin(), date.end(), [i = 0](char c) mutable {
    const bool dash = i == 4 || i == 7;
    ++i;
    return dash ? c == '-' : c >= '0' && c <= '9';
  });
  if (!shaped || !text::isRealDate(date)) return std::nullopt;
  return date;
}

AutomaticBackupDone takeAutomaticBackup(const Environment& env, const workspace::Locations& where,
                                        Workspace ws, const workspace::BackupProgress& progress) {
  AutomaticBackupDone done;
  const std::filesystem::path folder = backupsFolder(where);
  const std::filesystem::path file = folder / automaticBackupName(ws, localDate(env));
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) {
    try {
      workspace::ensurePrivateDir(folder);
    } catch (const std::runtime_error& e) {
      throw workspace::StoreError(e.what());
    }
    try {
      const BackupDone taken = backupWorkspace(env, where, ws, file, progress);
      done.taken = taken.file;
    } catch (const workspace::StoreError&) {
      // Another process (the window and browser mode both open, the timer) took it meanwhile.
      if (!std::filesystem::exists(file, ec)) throw;
    }
  }
  std::vector<std::string> dates;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
    if (auto date = automaticBackupDate(ws, entry.path().filename().string()))
      dates.push_back(*date);
  for (const std::string& date : backupsToPrune(dates)) {
    const std::filesystem::path old = folder / automaticBackupName(ws, date);
    if (std::filesystem::remove(old, ec)) done.pruned.push_back(old);
  }
  return done;
}

std::string automaticBackupFailedToast(Workspace ws, const std::string& reason) {
  std::string toast = "The automatic backup of the ";
  toast.append(workspace::workspaceName(ws)).append(" workspace failed: ").append(reason);
  return toast;
}

AutomaticBackups::AutomaticBackups(workspace::Locations where, Environment env)
    : where_(std::move(where)), env_(std::move(env)), worker_([this] { run(); }) {}

AutomaticBackups::~AutomaticBackups() {
  {
    std::lock_guard<std::mutex> g(mu_);
    stopping_ = true;
    queue_.clear();
  }
  wake_.notify_all();
  worker_.join();
}

void AutomaticBackups::changed(Workspace ws) {
  std::string day;
  try {
    day = localDate(env_);
  } catch (const std::exception&) {
    return;  // an unusable zone: the next change asks again
  }
  {
    std::lock_guard<std::mutex> g(mu_);
    auto& settled = settledDay_[ws];
    if (settled == day) return;
    settled = day;
    queue_.push_back(ws);
  }
  wake_.notify_all();
}

void AutomaticBackups::wait() {
  std::unique_lock<std::mutex> g(mu_);
  idle_.wait(g, [this] { return queue_.empty() && !working_; });
}

std::optional<std::string> AutomaticBackups::takeToast() {
  std::lock_guard<std::mutex> g(mu_);
  return std::exchange(toast_, std::nullopt);
}

void AutomaticBackups::run() {
  std::unique_lock<std::mutex> g(mu_);
  for (;;) {
    wake_.wait(g, [this] { return stopping_ || !queue_.empty(); });
    if (queue_.empty()) return;  // stopping, with nothing left asked for
    const Workspace ws = queue_.front();
    queue_.pop_front();
    working_ = true;
    g.unlock();
    std::optional<std::string> failure;
    // Thrown from the backup's progress to abandon it at closing; not a failure.
    struct Abandoned {};
    try {
      takeAutomaticBackup(env_, where_, ws, [this](std::int64_t, std::int64_t) {
        if (stopping_) throw Abandoned{};
      });
    } catch (const Abandoned&) {
    } catch (const std::exception& e) {
      failure = e.what();
    }
    if (failure) {
      try {
        recordBackupFailed(where_, ws, env_.nowInstant(), *failure);
      } catch (const std::exception&) {
        // The toast still says it.
      }
    }
    g.lock();
    working_ = false;
    if (failure) toast_ = automaticBackupFailedToast(ws, *failure);
    idle_.notify_all();
  }
}

}  // namespace ordovan::app::service
