// The command line's commands, in the order --help lists them.
#pragma once

#include <span>
#include <string>

#include "cli/commands.hpp"

namespace ordovan::cli {

std::span<const Command> commandTable();

// `file` (the bash completion, packaging/completion/ordovan, or the man page,
// packaging/man/ordovan.1) with its part written from the table written again: the completion's
// commands and their options, or the man page's list of commands. Throws std::runtime_error when
// the file holds the markers of neither.
std::string withCommandTable(const std::string& file);

}  // namespace ordovan::cli
