// Where a user's workspaces and per-user settings live on disk: the data directory (from
// --data-dir, else ORDOVAN_DATA_DIR, else the XDG data home) and the configuration directory.
// Both are private to the user (created 0700).
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace ordovan::workspace {

// The environment values that decide the locations, read once so that resolving stays pure.
struct Environment {
  std::optional<std::string> ordovanDataDir;  // ORDOVAN_DATA_DIR
  std::optional<std::string> xdgDataHome;     // XDG_DATA_HOME
  std::optional<std::string> xdgConfigHome;   // XDG_CONFIG_HOME
  std::optional<std::string> home;            // HOME
};

Environment currentEnvironment();

struct Locations {
  std::filesystem::path dataDir;    // the workspace databases
  std::filesystem::path configDir;  // settings file and the secret-sealing key
};

// An explicit --data-dir keeps everything of this user under it (the configuration in
// DIR/config), so that one directory is a whole, separate installation. Empty variables count
// as unset, as the XDG rules say.
Locations resolveLocations(const std::optional<std::string>& dataDirOption, const Environment& env);

// Creates the directory (and its parents) when missing; a directory this call creates gets mode
// 0700. Throws std::runtime_error when it cannot be made.
void ensurePrivateDir(const std::filesystem::path& dir);

}  // namespace ordovan::workspace
