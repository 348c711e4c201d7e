// Entry point of the ordovan executable: global options, then one command of the command table.

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "cli/command_table.hpp"
#include "cli/commands.hpp"
#include "text/process_start.hpp"
#include "text/utf8.hpp"

namespace ordovan::cli {
namespace {

// A command's status once its output is out: a standard output that cannot be written (a full
// disk, a closed pipe, /dev/full) fails the command, whatever it printed before.
int afterOutput(const std::string& command, int status) {
  errno = 0;
  std::cout.flush();
  if (std::cout) return status;
  const int error = errno;
  std::cerr << "ordovan " << command << ": cannot write to standard output"
            << (error ? std::string(": ") + std::strerror(error) : std::string()) << "\n";
  return status == 0 ? 1 : status;
}

// `text` broken at spaces into lines of at most kHelpWidth columns (counted in characters),
// the first starting at column `at`, the others indented by `indent`; a word longer than a line
// stands alone.
constexpr std::size_t kHelpWidth = 80;
std::string wrapped(const std::string& text, std::size_t at, std::size_t indent) {
  std::string out;
  std::size_t column = at;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(start, end - start);
    const std::size_t width = text::charCount(word);
    if (column > indent && column + 1 + width > kHelpWidth) {
      out.append("\n").append(indent, ' ');
      column = indent;
    } else if (column > at || (!out.empty() && column > indent)) {
      out.push_back(' ');
      ++column;
    }
    out.append(word);
    column += width;
    start = end + 1;
  }
  return out;
}

// One entry of a list: the term from column 2, its text from column 32 (on the next line when
// the term runs past it), both wrapped to the width.
void printEntry(std::ostream& out, const std::string& term, const std::string& text) {
  constexpr std::size_t kTextAt = 32;
  const std::string head = wrapped(term, 2, 6);
  out << "  " << head;
  const std::size_t lastLine = head.rfind('\n');
  const std::size_t used =
      lastLine == std::string::npos ? 2 + text::charCount(head) : text::charCount(head) - lastLine;
  if (used + 1 >= kTextAt) {
    out << "\n" << std::string(kTextAt, ' ');
  } else {
    out << std::string(kTextAt - used, ' ');
  }
  out << wrapped(text, kTextAt, kTextAt) << "\n";
}

void printHelp(std::ostream& out) {
  out << "Ordovan " ORDOVAN_VERSION " — legal intake & matter records\n\n"
      << "Usage: ordovan [--data-dir DIR] [--automation]   open the window (browser mode\n"
      << "                                                 without a display)\n"
      << "       ordovan [--data-dir DIR] COMMAND [ARGS...]\n"
      << "       ordovan --version | --help\n\nCommands:\n";
  for (const Command& c : commandTable())
    printEntry(out, std::string(c.name) + " " + c.usage, c.summary);
  out << "\nGlobal options (before or after the command):\n";
  printEntry(out, "--data-dir DIR",
             "where workspaces are kept (default: $ORDOVAN_DATA_DIR, else "
             "$XDG_DATA_HOME/ordovan)");
  printEntry(out, "--store ADDRESS",
             "the firm workspace in a shared PostgreSQL database (postgresql://user@host/db; "
             "default: $ORDOVAN_STORE, else the one saved in Settings, else this computer; "
             "--store '' this computer)");
  printEntry(out, "--now INSTANT",
             "run as if it were this instant, e.g. 2026-03-03T14:00:00Z (for tests and scripts; "
             "the window and browser mode keep it fixed)");
  printEntry(out, "--as NAME",
             "the person the command's changes are recorded as (default: $ORDOVAN_USER, else the "
             "name saved in Settings)");
  printEntry(out, "--",
             "end of the options: every argument after it is the command's as written (a file "
             "or a search text that starts with -)");
}

int run(std::vector<std::string> rest) {
  GlobalOptions global;
  // Global options may stand before the command name or anywhere after it, up to a "--" that
  // ends the options: what follows it is the command's arguments as written.
  const std::pair<const char*, std::optional<std::string>*> globals[] = {
      {"--data-dir", &global.dataDir},
      {"--store", &global.store},
      {"--now", &global.now},
      {"--as", &global.as}};
  for (std::size_t i = 0; i < rest.size() && rest[i] != "--";) {
    bool taken = false;
    for (const auto& [option, into] : globals) {
      const std::string flag = option, joined = flag + "=";
      if (rest[i] == flag) {
        if (i + 1 >= rest.size() || rest[i + 1] == "--")
          throw UsageError("option " + flag + " needs a value");
        *into = rest[i + 1];
        rest.erase(rest.begin() + static_cast<long>(i), rest.begin() + static_cast<long>(i) + 2);
        taken = true;
      } else if (rest[i].rfind(joined, 0) == 0) {
        *into = rest[i].substr(joined.size());
        rest.erase(rest.begin() + static_cast<long>(i));
        taken = true;
      }
      if (taken) break;
    }
    if (!taken) ++i;
  }
  // No command, or only the window's own options: the application itself.
  const auto windowOption = [](const std::string& a) {
    return a == "--automation" || a.rfind("--workspace", 0) == 0 ||
           a.rfind("--deliverables-dir", 0) == 0;
  };
  // A command's own options written before its name (`ordovan --workspace sample list`) are
  // moved after it; with no command named, they are the window's.
  if (!rest.empty() && rest.front().rfind("--", 0) == 0) {
    std::size_t i = 0;
    while (i < rest.size() && rest[i].rfind("--", 0) == 0)
      i += (rest[i] == "--workspace" || rest[i] == "--deliverables-dir") ? 2 : 1;
    const bool named =
        i < rest.size() &&
        std::ranges::any_of(commandTable(), [&](const Command& c) { return rest[i] == c.name; });
    if (named)
      std::rotate(rest.begin(), rest.begin() + static_cast<long>(i),
                  rest.begin() + static_cast<long>(i) + 1);
  }
  if (rest.empty() || windowOption(rest.front())) rest.insert(rest.begin(), "window");
  const std::string& name = rest.front();
  if (name == "--version" || name == "-V") {
    std::cout << "Ordovan " ORDOVAN_VERSION "\n";
    return afterOutput(name, 0);
  }
  if (name == "--help" || name == "-h" || name == "help") {
    printHelp(std::cout);
    return afterOutput(name, 0);
  }
  for (const Command& c : commandTable()) {
    if (name != c.name) continue;
    const CommandArgs args(rest.begin() + 1, rest.end());
    for (const std::string& a : args) {
      if (a == "--") break;
      if (a == "--help" || a == "-h") {
        std::cout << "Usage: ordovan " << c.name << " " << c.usage << "\n" << c.summary << "\n";
        return afterOutput(c.name, 0);
      }
    }
    try {
      return afterOutput(c.name, c.run(args, global));
    } catch (const UsageError& e) {
      std::cerr << "ordovan " << c.name << ": " << e.what() << "\n"
                << "Usage: ordovan " << c.name << " " << c.usage << "\n";
      return 2;
    }
  }
  throw UsageError("unknown command '" + name + "' (see ordovan --help)");
}

}  // namespace
}  // namespace ordovan::cli

int main(int argc, char** argv) {
  // Everything this program writes (the workspace databases and their journals, the sealing
  // key, saved bundles and PDFs, the window's caches) is the user's alone, whatever mask it was
  // started under.
  try {
    return ordovan::cli::run(ordovan::text::startProcess(argc, argv));
  } catch (const ordovan::cli::UsageError& e) {
    std::cerr << "ordovan: " << e.what() << "\nUsage: ordovan [--data-dir DIR] COMMAND [ARGS...]\n";
    return 2;
  } catch (const ordovan::cli::CommandError& e) {
    std::cerr << "ordovan: " << e.what() << "\n";
    return 1;
  } catch (const std::exception& e) {
    std::cerr << "ordovan: " << e.what() << "\n";
    return 1;
  }
}
