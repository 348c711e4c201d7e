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
  std::optional<std::string> ordovanDataDir;     // ORDOVAN_DATA_DIR
  std::optional<std::string> xdgDataHome;        // XDG_DATA_HOME
  std::optional<std::string> xdgConfigHome;      // XDG_CONFIG_HOME
  std::optional<std::string> home;               // HOME
  std::optional<std::string> ordovanStore = {};  // ORDOVAN_STORE: the firm's shared database
};

Environment currentEnvironment();

// The name of the sealing key's file in its folder.
inline constexpr const char* kSealingKeyFileName = "secret.key";

struct Locations {
  std::filesystem::path dataDir;    // the workspace databases
  std::filesystem::path configDir;  // the secret-sealing key, and the settings file by default
  std::filesystem::path settingsDir = {};  // the settings file when apart from configDir
  // The shared database that holds the firm workspace (a postgresql:// address) as --store or
  // $ORDOVAN_STORE name it, before any store saved in Settings (see store_choice.hpp). Empty:
  // this computer's file, named on the command line.
  std::optional<std::string> firmStore = {};

  const std::filesystem::path& settings() const {
    return settingsDir.empty() ? configDir : settingsDir;
  }
};

// An explicit --data-dir keeps the workspaces and the settings under it (the settings in
// DIR/config), so that one directory is a whole, separate installation; the key that seals the
// intake-line secret stays in the user's configuration folder all the same, never beside the
// database it protects. Empty variables count as unset, as the XDG rules say.
Locations resolveLocations(const std::optional<std::string>& dataDirOption, const Environment& env);

// Creates the directory (and its parents) when missing, mode 0700; a directory that is already
// there and belongs to this user is tightened to 0700, unless a symbolic link leads it into a
// shared sticky folder (/tmp-like), which is left as it is. Throws std::runtime_error when it
// cannot be made.
void ensurePrivateDir(const std::filesystem::path& dir);

// Before the sealing key was kept in the configuration folder, --data-dir kept it in
// `formerDir`. A key found there is moved to `keyDir` in one step (so it is in exactly one of
// the two places at any moment) unless `keyDir` has a different key already, which would be
// the one that opens secrets sealed since; that one is left alone and reported.
// Returns a problem to tell the user, or nothing.
std::optional<std::string> moveFormerSealingKey(const std::filesystem::path& formerDir,
                                                const std::filesystem::path& keyDir);

}  // namespace ordovan::workspace
