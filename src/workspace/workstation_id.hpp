// Which workstation (this user on this computer) is at work, for what a shared store keeps apart
// per workstation: a random name made once and kept in the configuration folder.
#pragma once

#include <filesystem>
#include <string>

namespace ordovan::workspace {

// The name kept in `configDir`/workstation-id (32 hex digits), made on first use. Processes that
// start together agree on one name: the first to publish its file wins and the others read it.
// Throws std::runtime_error when the folder or the file cannot be made or read.
std::string workstationId(const std::filesystem::path& configDir);

}  // namespace ordovan::workspace
