// `ordovan backup` and `ordovan restore`: a snapshot of one workspace into one file, checked
// against its manifest before it is reported, and its restore into an empty workspace (or over
// one, keeping its file beside it) in one checked transaction. Progress goes to a terminal only.
#include <unistd.h>

#include <iostream>
#include <string>

#include "app/backup.hpp"
#include "app/backup_record.hpp"
#include "app/rolling_backups.hpp"
#include "app/workspace_service.hpp"
#include "cli/command_environment.hpp"
#include "cli/commands.hpp"
#include "cli/workspace_access.hpp"
#include "text/utf8_path.hpp"

namespace ordovan::cli {
namespace {

// Percent done on standard error while it is a terminal, rewritten in place.
class Progress {
 public:
  explicit Progress(const char* what) : what_(what), tty_(::isatty(STDERR_FILENO) != 0) {}
  ~Progress() { end(); }
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  workspace::BackupProgress callback() {
    if (!tty_) return {};
    return [this](std::int64_t done, std::int64_t total) {
      const std::int64_t percent = total > 0 ? done * 100 / total : 100;
      if (percent == shown_) return;
      shown_ = percent;
      std::cerr << "\r" << what_ << " " << percent << "%" << std::flush;
    };
  }
  void end() {
    if (shown_ >= 0) std::cerr << "\n" << std::flush;
    shown_ = -1;
  }

 private:
  const char* what_;
  bool tty_;
  std::int64_t shown_ = -1;
};

std::string contentsText(const workspace::CopyReport& r) {
  std::string out = std::to_string(r.matters);
  out.append(r.matters == 1 ? " matter, " : " matters, ").append(std::to_string(r.blobs));
  out.append(r.blobs == 1 ? " file and " : " files and ").append(std::to_string(r.meta));
  out.append(r.meta == 1 ? " setting" : " settings");
  return out;
}

template <typename F>
auto failingAsCommand(F&& body) {
  try {
    return body();
  } catch (const app::OperationError& e) {
    throw CommandError(e.what());
  } catch (const workspace::StoreError& e) {
    throw CommandError(e.what());
  }
}

}  // namespace

// The day's automatic backup of each workspace there is, as the window takes it after the day's
// first change: for the timer of a desk where the window is not open. A failure is remembered for
// the next opening, as the window's is.
int automaticBackups(const Args& args, const GlobalOptions& global) {
  const workspace::Locations where = locationsFor(global);
  const app::Environment env = commandEnvironment(global);
  std::vector<workspace::Workspace> chosen;
  const bool named = args.value(kWorkspaceOption).has_value();
  if (named)
    chosen.push_back(chooseWorkspace(args, where));
  else
    chosen = {workspace::Workspace::firm, workspace::Workspace::sample};
  int failed = 0;
  for (const workspace::Workspace ws : chosen) {
    const std::string name(workspace::workspaceName(ws));
    try {
      const app::service::AutomaticBackupDone done =
          app::service::takeAutomaticBackup(env, where, ws);
      if (done.taken)
        std::cout << "Backed up the " << name << " workspace to " << done.taken->string() << ".\n";
      else
        std::cout << "The " << name << " workspace has today's automatic backup already.\n";
      for (const auto& old : done.pruned) std::cout << "Removed " << old.string() << ".\n";
    } catch (const app::OperationError& e) {
      // A workspace never made has nothing to back up; one named outright is an error.
      if (e.kind == app::OperationError::Kind::notFound && !named) continue;
      std::cerr << "ordovan backup: " << e.what() << "\n";
      ++failed;
    } catch (const std::exception& e) {
      app::service::recordBackupFailed(where, ws, env.nowInstant(), e.what());
      std::cerr << "ordovan backup: " << app::service::automaticBackupFailedToast(ws, e.what())
                << "\n";
      ++failed;
    }
  }
  return failed == 0 ? 0 : 1;
}

int cmdBackup(const CommandArgs& argv, const GlobalOptions& global) {
  CommandArgs spelled = argv;
  for (std::string& arg : spelled)
    if (arg == "-o") arg = "--output";
  const Args args = parseArgs(spelled, {kWorkspaceOption, "output"}, {"automatic"});
  if (!args.positional.empty()) throw UsageError("backup takes no file but -o FILE");
  const auto output = args.value("output");
  if (output && output->empty()) throw UsageError("-o needs a file name");
  if (args.has("automatic")) {
    if (output) throw UsageError("--automatic names its own files in the backups folder");
    return automaticBackups(args, global);
  }
  const workspace::Locations where = locationsFor(global);
  const workspace::Workspace ws = chooseWorkspace(args, where);
  const app::Environment env = commandEnvironment(global);
  Progress progress("Backing up");
  const app::service::BackupDone done = failingAsCommand([&] {
    return app::service::backupWorkspace(
        env, where, ws,
        output ? std::optional<std::filesystem::path>(text::pathFromUtf8(*output)) : std::nullopt,
        progress.callback());
  });
  progress.end();
  std::cout << "Backed up the " << workspace::workspaceName(ws) << " workspace ("
            << contentsText(done.manifest.contents) << ") from " << done.manifest.source << " to "
            << text::utf8FromPath(done.file) << "; read back, it matches its manifest (SHA-256 "
            << done.manifest.contents.digest << ").\n";
  return 0;
}

int cmdRestore(const CommandArgs& argv, const GlobalOptions& global) {
  const Args args = parseArgs(argv, {kWorkspaceOption, "to"}, {"replace"});
  if (args.positional.size() != 1) throw UsageError("restore needs one backup file");
  app::service::RestoreRequest request;
  request.backup = text::pathFromUtf8(args.positional.front());
  if (auto named = args.value(kWorkspaceOption)) {
    request.workspace = workspace::parseWorkspace(*named);
    if (!request.workspace)
      throw UsageError("--workspace takes firm or sample, not '" + *named + "'");
  }
  request.to = args.value("to");
  if (request.to && request.to->empty()) throw UsageError("--to needs an address or a file");
  request.replace = args.has("replace");
  const workspace::Locations where = locationsFor(global);
  const app::Environment env = commandEnvironment(global);
  Progress progress("Restoring");
  const app::service::RestoreDone done = failingAsCommand([&] {
    try {
      return app::service::restoreWorkspace(env, where, request, progress.callback());
    } catch (const workspace::TargetNotEmptyError& e) {
      std::string said = e.what();
      if (!request.to || request.to->rfind("postgres", 0) != 0)
        said +=
            " With --replace the current file is kept beside it and the backup restored over "
            "it.";
      throw CommandError(said);
    }
  });
  progress.end();
  if (done.bundle) {
    std::cout << "Imported " << done.bundle->matters
              << (done.bundle->matters == 1 ? " matter" : " matters") << " and "
              << done.bundle->documents
              << (done.bundle->documents == 1 ? " document or recording"
                                              : " documents and recordings")
              << " of " << done.bundle->firmName << " from " << text::utf8FromPath(request.backup)
              << " into the " << workspace::workspaceName(done.workspace) << " workspace in "
              << done.location << "; every file matched the bundle's manifest.json.\n";
    return 0;
  }
  std::cout << "Restored the " << workspace::workspaceName(done.workspace) << " workspace ("
            << contentsText(done.contents) << ") from " << text::utf8FromPath(request.backup)
            << ", made " << done.manifest.createdAt << ", into " << done.location
            << "; every count and the SHA-256 digest " << done.contents.digest << " match.\n";
  if (done.keptBefore)
    std::cout << "The workspace as it was is kept in " << done.keptBefore->string() << ".\n";
  return 0;
}

}  // namespace ordovan::cli
