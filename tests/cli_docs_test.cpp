// The command line's one table (src/cli/command_table.cpp, shown by --help) is what the bash
// completion and the man page describe: every command, and every option its usage names.

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <stdexcept>
#include <string>

#include "cli/command_table.hpp"
#include "support/cli_runner.hpp"
#include "support/temp_dir.hpp"

namespace ordovan {
namespace {

const std::filesystem::path kSource(ORDOVAN_SOURCE_DIR);

std::set<std::string> matches(const std::string& text, const std::string& pattern, int group) {
  std::set<std::string> out;
  const std::regex re(pattern);
  for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator();
       ++it)
    out.insert((*it)[group].str());
  return out;
}

struct Described {
  std::string name;
  std::set<std::string> options;  // as the usage line names them
};

std::vector<Described> commandTable() {
  testing::TempDir dir;
  const testing::CliResult help = testing::runCli(dir / "d", dir.path(), {"--help"});
  std::vector<Described> out;
  for (const std::string& name : matches(help.out, "\\n  ([a-z][a-z-]*) ", 1)) {
    const testing::CliResult usage = testing::runCli(dir / "d", dir.path(), {name, "--help"});
    const std::string first = usage.out.substr(0, usage.out.find('\n'));
    std::set<std::string> options = matches(first, "(--[a-z][a-z-]*|-o)\\b", 1);
    out.push_back({name, options});
  }
  return out;
}

TEST(CliDocs, TheCompletionOffersEveryCommandAndEachOfItsOptions) {
  const std::string completion =
      testing::readFile(kSource / "packaging" / "completion" / "ordovan");
  std::smatch listed;
  ASSERT_TRUE(std::regex_search(completion, listed, std::regex("local commands=\"([^\"]*)\"")));
  const std::set<std::string> commands = matches(listed[1].str(), "([a-z][a-z-]*)", 1);
  const std::vector<Described> table = commandTable();
  ASSERT_FALSE(table.empty());
  std::set<std::string> names;
  for (const Described& c : table) {
    names.insert(c.name);
    SCOPED_TRACE(c.name);
    std::smatch row;
    ASSERT_TRUE(std::regex_search(completion, row,
                                  std::regex("\\n\\s*" + c.name + "\\) options=\"([^\"]*)\"")));
    // Every option of the usage; a long spelling beside it (--output for -o) may come too.
    const std::set<std::string> offered = matches(row[1].str(), "(--[a-z][a-z-]*|-o)\\b", 1);
    for (const std::string& option : c.options) EXPECT_EQ(offered.count(option), 1u) << option;
  }
  EXPECT_EQ(commands, names);
}

// The build's check (ordovan_cli_doc --check) compares each file with what the table writes: a
// completion or man page that lost a command is stale, and writing it again brings it back.
TEST(CliDocs, ACompletionOrManPageMissingACommandIsStaleAndIsWrittenAgainWhole) {
  const std::string fresh = testing::readFile(kSource / "packaging" / "completion" / "ordovan");
  EXPECT_EQ(cli::withCommandTable(fresh), fresh);
  std::string stale = std::regex_replace(fresh, std::regex(R"(\n    pdf\) options=[^\n]*)"), "");
  stale = std::regex_replace(stale, std::regex(" pdf "), " ");
  ASSERT_NE(stale, fresh);
  EXPECT_EQ(cli::withCommandTable(stale), fresh);
  EXPECT_THROW(cli::withCommandTable("_ordovan() { :; }\n"), std::runtime_error);

  // The man page's list of commands, the same way.
  const std::string page = testing::readFile(kSource / "packaging" / "man" / "ordovan.1");
  EXPECT_EQ(cli::withCommandTable(page), page);
  const std::string short_ =
      std::regex_replace(page, std::regex(R"(\.IP "\\fBpdf\\fP" 18\n[^\n]*\n)"), "");
  ASSERT_NE(short_, page);
  EXPECT_EQ(cli::withCommandTable(short_), page);
}

TEST(CliDocs, TheManPageDescribesEveryCommandWithEachOfItsOptions) {
  std::string page = testing::readFile(kSource / "packaging" / "man" / "ordovan.1");
  page = std::regex_replace(page, std::regex("\\\\-"), "-");
  for (const Described& c : commandTable()) {
    SCOPED_TRACE(c.name);
    // The entry's head: ".BR name ..." (or ".B name") after a .TP.
    std::smatch head;
    ASSERT_TRUE(
        std::regex_search(page, head, std::regex("\\n\\.TP\\n\\.BR? \"?" + c.name + "\\b[^\\n]*")))
        << "no entry";
    for (const std::string& option : c.options)
      EXPECT_NE(head.str().find(option), std::string::npos) << option << " in " << head.str();
  }
}

TEST(CliDocs, HelpFitsEightyColumns) {
  testing::TempDir dir;
  const testing::CliResult help = testing::runCli(dir / "d", dir.path(), {"--help"});
  ASSERT_EQ(help.status, 0);
  std::size_t start = 0;
  while (start < help.out.size()) {
    const std::size_t end = std::min(help.out.find('\n', start), help.out.size());
    const std::string line = help.out.substr(start, end - start);
    std::size_t columns = 0;  // characters: continuation bytes of UTF-8 take no column
    for (const char c : line) columns += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    EXPECT_LE(columns, 80u) << line;
    start = end + 1;
  }
}

}  // namespace
}  // namespace ordovan
