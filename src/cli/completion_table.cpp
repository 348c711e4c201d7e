// The parts of the bash completion and of the man page that the command table holds: the
// completion's command names and each command's options, in the order its usage names them, and
// the man page's list of the commands with their one-line summaries. The rest of each file (what
// a value completes to, each command's full entry) is written by hand around them.

#include <regex>
#include <set>
#include <stdexcept>
#include <string>

#include "cli/command_table.hpp"

namespace ordovan::cli {
namespace {

struct Part {
  const char* start;
  const char* end;
  std::string (*write)();
};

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

std::string completionPart() {
  std::string commands;
  std::string rows;
  for (const Command& c : commandTable()) {
    if (!commands.empty()) commands += ' ';
    commands += c.name;
    rows.append("    ").append(c.name).append(") options=\"");
    rows.append(optionsOf(c.usage)).append("\" ;;\n");
  }
  std::string out;
  out.append("  local commands=\"").append(commands).append("\"\n");
  out.append("  local options\n  case $command in\n");
  out.append(
      "    \"\") options=\"--data-dir --store --now --as --automation --version --help\" ;;\n");
  out.append(rows).append("  esac\n");
  return out;
}

// roff: a backslash doubled, a minus sign as \- so it is not a hyphen.
std::string roff(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c == '\\')
      out += "\\\\";
    else if (c == '-')
      out += "\\-";
    else
      out += c;
  }
  return out;
}

std::string manPart() {
  std::string out = ".PP\nIn brief:\n";
  for (const Command& c : commandTable()) {
    out.append(".IP \"\\fB").append(roff(c.name)).append("\\fP\" 18\n");
    out.append(roff(c.summary)).append("\n");
  }
  out.append(".PP\n");
  return out;
}

const Part kParts[] = {
    {"  # Written from the command table: build/ordovan_cli_doc --write "
     "packaging/completion/ordovan\n",
     "  # End of the part written from the command table.\n", completionPart},
    {".\\\" Written from the command table: build/ordovan_cli_doc --write "
     "packaging/man/ordovan.1\n",
     ".\\\" End of the part written from the command table.\n", manPart},
};

}  // namespace

std::string withCommandTable(const std::string& file) {
  for (const Part& part : kParts) {
    const std::size_t start = file.find(part.start);
    const std::size_t end = file.find(part.end);
    if (start == std::string::npos || end == std::string::npos || end < start) continue;
    std::string out = file.substr(0, start + std::string(part.start).size());
    out += part.write();
    out += file.substr(end);
    return out;
  }
  throw std::runtime_error("the markers of the part written from the command table are missing");
}

}  // namespace ordovan::cli
