// The part of the bash completion that the command table holds: the command names and each
// command's options, in the order its usage names them. The rest of the file (what a value
// completes to, which files an argument takes) is written by hand around it.

#include <regex>
#include <set>
#include <stdexcept>
#include <string>

#include "cli/command_table.hpp"

namespace ordovan::cli {
namespace {

constexpr const char* kStart =
    "  # Written from the command table: build/ordovan_cli_doc --write "
    "packaging/completion/ordovan\n";
constexpr const char* kEnd = "  # End of the part written from the command table.\n";

// The options a usage names; -o is --output's short spelling, and both are offered.
std::string optionsOf(const std::string& usage) {
  static const std::regex option("(--[a-z][a-z-]*|-o)\\b");
  std::string out;
  std::set<std::string> seen;
  const auto add = [&](const std::string& o) {
    if (!seen.insert(o).second) return;
    if (!out.empty()) out += ' ';
    out += o;
  };
  for (auto it = std::sregex_iterator(usage.begin(), usage.end(), option);
       it != std::sregex_iterator(); ++it) {
    add(it->str());
    if (it->str() == "-o") add("--output");
  }
  return out;
}

std::string generated() {
  std::string commands;
  std::string rows;
  for (const Command& c : commandTable()) {
    if (!commands.empty()) commands += ' ';
    commands += c.name;
    rows.append("    ").append(c.name).append(") options=\"");
    rows.append(optionsOf(c.usage)).append("\" ;;\n");
  }
  std::string out = kStart;
  out.append("  local commands=\"").append(commands).append("\"\n");
  out.append("  local options\n  case $command in\n");
  out.append("    \"\") options=\"--data-dir --store --now --automation --version --help\" ;;\n");
  out.append(rows).append("  esac\n").append(kEnd);
  return out;
}

}  // namespace

std::string withCompletionTable(const std::string& completion) {
  const std::size_t start = completion.find(kStart);
  const std::size_t end = completion.find(kEnd);
  if (start == std::string::npos || end == std::string::npos || end < start)
    throw std::runtime_error("the markers of the part written from the command table are missing");
  std::string out = completion.substr(0, start);
  out += generated();
  out += completion.substr(end + std::string(kEnd).size());
  return out;
}

}  // namespace ordovan::cli
