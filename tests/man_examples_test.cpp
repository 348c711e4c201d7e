// Every example of ordovan(1) runs as printed, in order, as a new user would type them: a fresh
// home (so a fresh data folder and deliverables folder), `ordovan` on the PATH, no desktop
// session, and the variables the examples name. Each must succeed and say nothing on standard
// error.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/cli_runner.hpp"
#include "support/temp_dir.hpp"

namespace ordovan {
namespace {

// The page's escapes as the examples use them, and what a terminal shows for each.
const std::pair<const char*, const char*> kEscapes[] = {
    {"\\-", "-"},        {"\\(dq", "\""},     {"\\(aq", "'"},
    {"\\(em", "\u2014"}, {"\\(en", "\u2013"}, {"\\e", "\\"},
};

// The command lines of the EXAMPLES section: the lines of its .nf … .fi blocks, unescaped.
std::vector<std::string> examples(const std::string& page) {
  std::vector<std::string> out;
  const std::size_t section = page.find("\n.SH EXAMPLES\n");
  if (section == std::string::npos) return out;
  const std::size_t end = page.find("\n.SH ", section + 1);
  const std::string text = page.substr(section, end - section);
  bool literal = false;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t stop = text.find('\n', start);
    if (stop == std::string::npos) stop = text.size();
    std::string line = text.substr(start, stop - start);
    start = stop + 1;
    if (line == ".nf") {
      literal = true;
    } else if (line == ".fi") {
      literal = false;
    } else if (literal && !line.empty()) {
      for (const auto& [escape, shown] : kEscapes) {
        for (std::size_t at = line.find(escape); at != std::string::npos;
             at = line.find(escape, at + std::string(shown).size()))
          line.replace(at, std::string(escape).size(), shown);
      }
      out.push_back(line);
    }
  }
  return out;
}

TEST(ManPageExamples, EveryExampleRunsOnAFreshDataFolder) {
  const std::string page =
      testing::readFile(std::string(ORDOVAN_SOURCE_DIR) + "/packaging/man/ordovan.1");
  const std::vector<std::string> lines = examples(page);
  ASSERT_FALSE(lines.empty()) << "no EXAMPLES section with .nf blocks";

  testing::TempDir dir;
  const auto home = dir / "home";
  const auto bin = dir / "bin";
  std::filesystem::create_directories(home);
  std::filesystem::create_directories(bin);
  std::filesystem::create_symlink(ORDOVAN_BINARY, bin / "ordovan");
  for (const std::string& line : lines) {
    SCOPED_TRACE(line);
    // An escape the table above does not know would be run as garbage: say which.
    ASSERT_EQ(line.find('\\'), std::string::npos) << "an escape to add to kEscapes";
    const std::string command =
        "cd " + testing::shellQuoted(dir.path().string()) +
        " && env -i HOME=" + testing::shellQuoted(home.string()) +
        " PATH=" + testing::shellQuoted(bin.string()) +
        ":/usr/bin:/bin LANG=C.UTF-8 TZ=UTC SECRET=s3cret-example bash -c " +
        testing::shellQuoted(line) + " >" + testing::shellQuoted((dir / "out").string()) + " 2>" +
        testing::shellQuoted((dir / "err").string());
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << testing::readFile(dir / "out") << testing::readFile(dir / "err");
    EXPECT_EQ(testing::readFile(dir / "err"), "");
  }
}

}  // namespace
}  // namespace ordovan
