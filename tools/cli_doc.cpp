// Writes or checks the bash completion's commands and options, and the man page's list of
// commands, from the command line's own table, so that neither can fall behind the commands.

#include "cli/command_table.hpp"
#include "generated_doc.hpp"

int main(int argc, char** argv) {
  return ordovan::tools::checkOrWrite(argc, argv, "ordovan_cli_doc", "src/cli/command_table.cpp",
                                      ordovan::cli::withCommandTable);
}
