// Writes or checks docs/api.md's command table from the command table itself, so that the
// document cannot fall behind the commands the shells serve. `--check FILE` fails (status 1)
// when FILE's table is not the one the command table writes; `--write FILE` rewrites it.

#include <cstring>
#include <exception>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "app/api.hpp"

int main(int argc, char** argv) {
  if (argc != 3 || (std::strcmp(argv[1], "--check") != 0 && std::strcmp(argv[1], "--write") != 0)) {
    std::cerr << "usage: ordovan_api_doc --check|--write docs/api.md\n";
    return 2;
  }
  const std::string path = argv[2];
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::cerr << "ordovan_api_doc: cannot read " << path << "\n";
    return 1;
  }
  std::stringstream read;
  read << in.rdbuf();
  const std::string doc = read.str();
  try {
    const std::string fresh = ordovan::app::withApiCommands(doc);
    if (std::strcmp(argv[1], "--write") == 0) {
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out << fresh;
      out.close();
      if (!out) {
        std::cerr << "ordovan_api_doc: cannot write " << path << "\n";
        return 1;
      }
      return 0;
    }
    if (fresh != doc) {
      std::cerr << path << " does not describe the command table of src/app/api.cpp; rewrite "
                << "it with: build/ordovan_api_doc --write " << path << "\n";
      return 1;
    }
  } catch (const std::exception& e) {
    std::cerr << "ordovan_api_doc: " << path << ": " << e.what() << "\n";
    return 1;
  }
  return 0;
}
