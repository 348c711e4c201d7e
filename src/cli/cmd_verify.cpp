#include <iostream>
#include <iterator>
#include <memory>
#include <string_view>

#include "cli/commands.hpp"
#include "deliverables/verify.hpp"
#include "text/hex.hpp"

namespace ordovan::cli {
namespace {

// Entry names come from the archive: keep control characters away from the terminal.
std::string printable(std::string_view s) {
  std::string out;
  for (char c : s) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) {
      out += "\\x";
      text::appendHex(out, u);
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

int cmdVerify(const CommandArgs& argv, const GlobalOptions&) {
  const Args a = parseArgs(argv, {}, {});
  if (a.positional.size() != 1) throw UsageError("expected one bundle file");
  // A file is read a piece at a time, never mapped: memory stays flat however large the bundle,
  // and a file that another process cuts short meanwhile ends the check with a verdict, not
  // SIGBUS. "-" is standard input (a bundle piped from another program or a download), held
  // whole: an archive is read from its end.
  const std::string& path = a.positional.front();
  std::string piped;
  std::unique_ptr<deliverables::ZipSource> archive;
  if (path == "-") {
    piped.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    if (std::cin.bad()) throw CommandError("cannot read standard input");
    archive = deliverables::zipBytes(piped);
  } else {
    try {
      archive = deliverables::zipFile(path);
    } catch (const deliverables::ZipError& e) {
      throw CommandError(e.what());
    }
  }
  const deliverables::BundleCheck check = deliverables::verifyBundle(*archive);
  if (!check.problem.empty()) {
    std::cout << "NOT INTACT: " << printable(check.problem) << "\n";
    return 1;
  }
  std::size_t good = 0;
  for (const deliverables::FileCheck& f : check.files) {
    std::string word = deliverables::verdictWord(f.verdict);
    word.resize(8, ' ');
    std::cout << word << printable(f.path);
    if (!f.detail.empty()) std::cout << " \u2014 " << printable(f.detail);
    std::cout << "\n";
    if (f.verdict == deliverables::FileVerdict::ok) ++good;
  }
  if (check.intact()) {
    std::cout << "INTACT: " << good << " of " << good << " files match manifest.json\n";
    return 0;
  }
  std::cout << "NOT INTACT: " << (check.files.size() - good) << " of " << check.files.size()
            << " files do not match manifest.json\n";
  return 1;
}

}  // namespace ordovan::cli
