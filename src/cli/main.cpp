// Entry point of the ordovan executable: global options, then one command of the table below.

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "cli/commands.hpp"
#include "text/process_start.hpp"
#include "text/utf8.hpp"

namespace ordovan::cli {
namespace {

const Command kCommands[] = {
    {"parse", "FILE|-", "read a transcript file and print its numbered lines as JSON", cmdParse},
    {"verify", "BUNDLE.zip", "check every file of a bundle against its manifest.json", cmdVerify},
    {"analyze", "FILE|- --started-at INSTANT [--timezone ZONE]",
     "extract the facts, parties, dates, area and flags of one call as JSON", cmdAnalyze},
    {"list", "[--json] [--workspace firm|sample]", "list the workspace's matters, newest first",
     cmdList},
    {"show", "MATTER [--workspace firm|sample]", "print one matter (number or id) as JSON",
     cmdShow},
    {"search",
     "TEXT [--status S] [--area A] [--flagged] [--urgent] [--limit N | --all] [--json] "
     "[--workspace firm|sample]",
     "find matters by number, title, party, phone, e-mail, transcript, notes or document name",
     cmdSearch},
    {"check-name", "NAME [--phone P] [--email E] [--json] [--workspace firm|sample]",
     "check a person's or business's name against every party of every matter (records nothing)",
     cmdCheckName},
    {"firm",
     "[--name N] [--state XX] [--timezone ZONE] [--areas key,key...] [--firm-key K] "
     "[--secret-stdin] "
     "[--workspace firm|sample]",
     "print the firm profile, or edit and save it", cmdFirm},
    {"pull", "[--workspace firm]", "collect new calls from the intake line as matters", cmdPull},
    {"build",
     "FILE|- --started-at INSTANT [--caller-number N] [--source upload|voice-line] "
     "[--received-at INSTANT] [--intake-id ID] [--workspace W] [--no NUMBER]",
     "build a call into a matter file against a workspace and print it (stores nothing)", cmdBuild},
    {"add-call",
     "FILE|- [--at YYYY-MM-DDTHH:MM] [--from NUMBER] [--recording AUDIO] [--workspace W]",
     "add a call by hand: build its matter file and store it with its recording", cmdAddCall},
    {"pdf", "MATTER [--transcript] [--workspace firm|sample] -o FILE",
     "write one matter's matter-file PDF (or its transcript PDF) to FILE (- for standard output)",
     cmdPdf},
    {"export", "MATTER|--all [--out DIR] [--workspace firm|sample]",
     "save a matter bundle (or every matter's) into the deliverables folder and print its path",
     cmdExport},
    {"calendar", "[MATTER | --all] [-o FILE.ics] [--workspace firm|sample]",
     "write the open matters' candidate deadlines and next actions (or one matter's) as an "
     "iCalendar file",
     cmdCalendar},
    {"digest", "[--since INSTANT] [--json] [--workspace firm|sample]",
     "list the matters that came in since the last opening, most pressing first", cmdDigest},
    {"letter",
     "MATTER --kind non-engagement|engagement [-o FILE] [--by NAME] [--out DIR] "
     "[--workspace firm|sample]",
     "write a matter's letter to FILE (- for standard output), or save it into the deliverables "
     "folder, attach it to the matter and record it, and print its path",
     cmdLetter},
    {"letters-settings",
     "[--address TEXT] [--telephone T] [--website W] [--referral TEXT] [--signed-by NAME] "
     "[--kind K --opening TEXT --closing TEXT] [--reset] [--workspace firm|sample]",
     "print the letters' contact block, referral service, signer and wording, or edit them",
     cmdLettersSettings},
    {"serve", "[--port N] [--workspace firm|sample] [--deliverables-dir DIR]",
     "serve the interface and the command API on 127.0.0.1 (browser mode)", cmdServe},
    {"window", "[--automation] [--workspace firm|sample] [--deliverables-dir DIR]",
     "open the desktop window (what ordovan alone does); browser mode when there is no display",
     cmdWindow},
    {"store", "check | password | migrate --to ADDRESS",
     "the firm's shared PostgreSQL store: test the connection, save its password (read from "
     "standard "
     "input), or copy this computer's firm workspace into an empty database",
     cmdStore},
    {"backup", "[--workspace firm|sample] [-o FILE]",
     "write a checked snapshot of a workspace, from whichever store holds it, into one file",
     cmdBackup},
    {"restore", "FILE [--workspace firm|sample] [--to ADDRESS] [--replace]",
     "restore a backup, or import a bundle, into an empty workspace (--replace: over one, "
     "keeping its file)",
     cmdRestore},
};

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
  for (const Command& c : kCommands)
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
}

int run(std::vector<std::string> rest) {
  GlobalOptions global;
  // Global options may stand before the command name or anywhere after it.
  const std::pair<const char*, std::optional<std::string>*> globals[] = {
      {"--data-dir", &global.dataDir}, {"--store", &global.store}, {"--now", &global.now}};
  for (std::size_t i = 0; i < rest.size();) {
    bool taken = false;
    for (const auto& [option, into] : globals) {
      const std::string flag = option, joined = flag + "=";
      if (rest[i] == flag) {
        if (i + 1 >= rest.size()) throw UsageError("option " + flag + " needs a value");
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
        i < rest.size() && std::any_of(std::begin(kCommands), std::end(kCommands),
                                       [&](const Command& c) { return rest[i] == c.name; });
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
  for (const Command& c : kCommands) {
    if (name != c.name) continue;
    const CommandArgs args(rest.begin() + 1, rest.end());
    for (const std::string& a : args) {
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
