// Runs the built ordovan executable as a user would, with a data directory of the test's own,
// and collects its exit status and both output streams.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "temp_dir.hpp"

namespace ordovan::testing {

struct CliResult {
  int status = -1;
  std::string out;
  std::string err;
};

inline std::string shellQuoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) {
    if (c == '\'')
      q += "'\\''";
    else
      q += c;
  }
  q += '\'';
  return q;
}

// `env` holds extra NAME=VALUE words put before the command; standard input is `input`.
// The scratch directory receives the captured streams and, unless `env` names another, the
// configuration folder (where the sealing key lives whatever the data directory).
inline CliResult runCli(const std::filesystem::path& dataDir, const std::filesystem::path& scratch,
                        const std::vector<std::string>& args, const std::string& input = "",
                        const std::string& env = "") {
  writeFile(scratch / "stdin", input);
  std::string cmd = "env -u DBUS_SESSION_BUS_ADDRESS ";
  if (env.find("XDG_CONFIG_HOME") == std::string::npos)
    cmd += "XDG_CONFIG_HOME=" + shellQuoted((scratch / "xdg-config").string()) + " ";
  cmd += env;
  auto word = [&cmd](const std::string& prefix, const std::string& w) {
    cmd += prefix;
    cmd += shellQuoted(w);
  };
  for (const std::string& part :
       {std::string(ORDOVAN_BINARY), std::string("--data-dir"), dataDir.string()})
    word(" ", part);
  for (const auto& a : args) word(" ", a);
  word(" <", (scratch / "stdin").string());
  word(" >", (scratch / "out").string());
  word(" 2>", (scratch / "err").string());
  const int raw = std::system(cmd.c_str());
  CliResult r;
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.out = readFile(scratch / "out");
  r.err = readFile(scratch / "err");
  return r;
}

}  // namespace ordovan::testing
