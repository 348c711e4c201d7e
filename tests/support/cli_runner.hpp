// Runs the built ordovan executable as a user would, with a data directory of the test's own,
// and collects its exit status and both output streams.
#pragma once

#include <sys/wait.h>

#include <algorithm>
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
// configuration folder (where the sealing key lives whatever the data directory). The computer's
// zone is UTC unless `env` sets TZ, and the command runs at kCliNow unless `args` give --now, so
// that nothing expected depends on the machine's zone or the day the test runs.
inline constexpr const char* kCliNow = "2026-06-12T12:00:00Z";

// The program run: the one built beside the suites, or the one ORDOVAN_TEST_PROGRAM names (the
// Windows build under wine, as scripts/test-windows runs the suites).
inline std::string programUnderTest() {
  const char* other = std::getenv("ORDOVAN_TEST_PROGRAM");
  return other != nullptr && *other != '\0' ? std::string(other) : std::string(ORDOVAN_BINARY);
}

// Standard output goes to `out` when one is named (say /dev/full), else it is captured.
inline CliResult runCli(const std::filesystem::path& dataDir, const std::filesystem::path& scratch,
                        const std::vector<std::string>& args, const std::string& input = "",
                        const std::string& env = "", const std::filesystem::path& out = {}) {
  writeFile(scratch / "stdin", input);
  std::string cmd = "env -u DBUS_SESSION_BUS_ADDRESS ";
  if (env.find("XDG_CONFIG_HOME") == std::string::npos)
    cmd += "XDG_CONFIG_HOME=" + shellQuoted((scratch / "xdg-config").string()) + " ";
  cmd += env;
  if (env.rfind("TZ=", 0) != 0 && env.find(" TZ=") == std::string::npos) cmd += " TZ=UTC";
  auto word = [&cmd](const std::string& prefix, const std::string& w) {
    cmd += prefix;
    cmd += shellQuoted(w);
  };
  for (const std::string& part : {programUnderTest(), std::string("--data-dir"), dataDir.string()})
    word(" ", part);
  const bool timed = std::any_of(args.begin(), args.end(), [](const std::string& a) {
    return a == "--now" || a.rfind("--now=", 0) == 0;
  });
  if (!timed) {
    word(" ", "--now");
    word(" ", kCliNow);
  }
  for (const auto& a : args) word(" ", a);
  word(" <", (scratch / "stdin").string());
  writeFile(scratch / "out", "");
  word(" >", (out.empty() ? scratch / "out" : out).string());
  word(" 2>", (scratch / "err").string());
  const int raw = std::system(cmd.c_str());
  CliResult r;
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.out = readFile(scratch / "out");
  r.err = readFile(scratch / "err");
  return r;
}

}  // namespace ordovan::testing
