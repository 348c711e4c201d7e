// Writes or checks the bash completion's commands and options from the command line's own table,
// so that the completion cannot fall behind the commands. `--check FILE` fails (status 1) when
// FILE's generated part is not the one the table writes; `--write FILE` rewrites it.

#include <cstring>
#include <exception>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "cli/command_table.hpp"

int main(int argc, char** argv) {
  if (argc != 3 || (std::strcmp(argv[1], "--check") != 0 && std::strcmp(argv[1], "--write") != 0)) {
    std::cerr << "usage: ordovan_cli_doc --check|--write packaging/completion/ordovan\n";
    return 2;
  }
  const std::string path = argv[2];
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::cerr << "ordovan_cli_doc: cannot read " << path << "\n";
    return 1;
  }
  std::stringstream read;
  read << in.rdbuf();
  const std::string doc = read.str();
  try {
    const std::string fresh = ordovan::cli::withCompletionTable(doc);
    if (std::strcmp(argv[1], "--write") == 0) {
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out << fresh;
      out.close();
      if (!out) {
        std::cerr << "ordovan_cli_doc: cannot write " << path << "\n";
        return 1;
      }
      return 0;
    }
    if (fresh != doc) {
      std::cerr << path << " does not offer the commands of src/cli/command_table.cpp; rewrite "
                << "it with: build/ordovan_cli_doc --write " << path << "\n";
      return 1;
    }
  } catch (const std::exception& e) {
    std::cerr << "ordovan_cli_doc: " << path << ": " << e.what() << "\n";
    return 1;
  }
  return 0;
}
