// The shared front of the tools that keep a checked-in file's generated part true to a table:
// `--check FILE` fails (status 1) when FILE is not what `rewrite` makes of it, `--write FILE`
// rewrites it. `what` is the tool's name, `source` the table it describes (for the message).
#pragma once

#include <cstring>
#include <exception>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>

namespace ordovan::tools {

inline int checkOrWrite(int argc, char** argv, const std::string& what, const std::string& source,
                        const std::function<std::string(const std::string&)>& rewrite) {
  if (argc != 3 || (std::strcmp(argv[1], "--check") != 0 && std::strcmp(argv[1], "--write") != 0)) {
    std::cerr << "usage: " << what << " --check|--write FILE\n";
    return 2;
  }
  const std::string path = argv[2];
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::cerr << what << ": cannot read " << path << "\n";
    return 1;
  }
  std::stringstream read;
  read << in.rdbuf();
  const std::string doc = read.str();
  try {
    const std::string fresh = rewrite(doc);
    if (std::strcmp(argv[1], "--write") == 0) {
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out << fresh;
      out.close();
      if (!out) {
        std::cerr << what << ": cannot write " << path << "\n";
        return 1;
      }
      return 0;
    }
    if (fresh != doc) {
      std::cerr << path << " does not describe the table of " << source
                << "; rewrite it with: build/" << what << " --write " << path << "\n";
      return 1;
    }
  } catch (const std::exception& e) {
    std::cerr << what << ": " << path << ": " << e.what() << "\n";
    return 1;
  }
  return 0;
}

}  // namespace ordovan::tools
