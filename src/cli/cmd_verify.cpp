#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string_view>
#include <system_error>

#include "cli/commands.hpp"
#include "deliverables/verify.hpp"
#include "text/hex.hpp"
#include "text/utf8_path.hpp"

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

// The bundle's bytes, read rather than mapped: a mapped file that another process truncates
// meanwhile would end the check with SIGBUS instead of a verdict. "-" is standard input (a
// bundle piped from another program or a download).
std::string readWhole(const std::string& path) {
  if (path == "-") {
    std::string bytes{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
    if (std::cin.bad()) throw CommandError("cannot read standard input");
    return bytes;
  }
  std::error_code ec;
  if (!std::filesystem::is_regular_file(text::pathFromUtf8(path), ec))
    throw CommandError("cannot read " + path + ": not a regular file");
  const auto size = std::filesystem::file_size(text::pathFromUtf8(path), ec);
  if (ec) throw CommandError("cannot read " + path + ": " + ec.message());
  std::ifstream in(text::pathFromUtf8(path), std::ios::binary);
  if (!in) throw CommandError("cannot read " + path);
  std::string bytes(static_cast<std::size_t>(size), '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(size));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}

}  // namespace

int cmdVerify(const CommandArgs& argv, const GlobalOptions&) {
  const Args a = parseArgs(argv, {}, {});
  if (a.positional.size() != 1) throw UsageError("expected one bundle file");
  const std::string archive = readWhole(a.positional.front());
  const deliverables::BundleCheck check = deliverables::verifyBundle(archive);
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
