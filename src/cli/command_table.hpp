// The command line's commands, in the order --help lists them.
#pragma once

#include <span>
#include <string>

#include "cli/commands.hpp"

namespace ordovan::cli {

std::span<const Command> commandTable();

// `completion` (packaging/completion/ordovan) with its generated part, the command list and
// each command's options, written again from the table. Throws std::runtime_error when the
// file lacks the markers of that part.
std::string withCompletionTable(const std::string& completion);

}  // namespace ordovan::cli
