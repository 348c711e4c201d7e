// Command-line parsing shared by every CLI command: options with and without values, positional
// arguments, and usage errors reported as UsageError (exit status 2).
#pragma once

#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace ordovan::cli {

struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A failure the user can act on (unreadable file, unknown matter...): exit status 1.
struct CommandError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Args {
  std::vector<std::string> positional;
  std::map<std::string, std::string> values;  // --name VALUE
  std::set<std::string> switches;             // --name

  bool has(const std::string& name) const { return values.count(name) || switches.count(name); }
  std::optional<std::string> value(const std::string& name) const {
    auto it = values.find(name);
    if (it == values.end()) return std::nullopt;
    return it->second;
  }
  std::string valueOr(const std::string& name, const std::string& fallback) const {
    return value(name).value_or(fallback);
  }
};

// Parses argv against the options a command accepts: names in `withValue` take the next
// argument (or --name=VALUE), names in `flags` take none. "-" alone is a positional argument.
Args parseArgs(const std::vector<std::string>& argv, const std::set<std::string>& withValue,
               const std::set<std::string>& flags);

// Global settings taken before the command name (and also accepted after it).
struct GlobalOptions {
  std::optional<std::string> dataDir;  // --data-dir
  std::optional<std::string> store;    // --store: the firm's shared database
  std::optional<std::string> now;      // --now: the instant the command runs at
  std::optional<std::string> as;       // --as: the person the command's changes are by
};

}  // namespace ordovan::cli
