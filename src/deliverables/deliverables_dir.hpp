// Where exported files go: the user's documents folder joined with "Ordovan", created on every
// call. On Linux the documents folder is the XDG one (what `xdg-user-dir DOCUMENTS` names, read
// from user-dirs.dirs), else ~/Documents. The environment is an argument so tests can move it.
#pragma once

#include <optional>
#include <string>

namespace ordovan::deliverables {

struct UserDirsEnv {
  std::optional<std::string> home;           // $HOME
  std::optional<std::string> xdgConfigHome;  // $XDG_CONFIG_HOME
};
UserDirsEnv processUserDirsEnv();

// The documents folder, not created. Throws DeliverableError when it cannot be named.
std::string documentsDir(const UserDirsEnv& env);

// The deliverables folder, created with any missing parents; the same path on every call.
// Throws DeliverableError with the system's error text when it cannot be named or made.
std::string deliverablesDir(const UserDirsEnv& env);
std::string deliverablesDir();

}  // namespace ordovan::deliverables
