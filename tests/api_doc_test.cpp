// docs/api.md's command table is the command table's own: the build's check refuses a document
// that leaves a command out, names one the table does not serve, or lost its markers.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/api.hpp"
#include "support/cli_runner.hpp"
#include "support/temp_dir.hpp"

namespace ordovan {
namespace {

const std::filesystem::path kDoc = std::filesystem::path(ORDOVAN_SOURCE_DIR) / "docs" / "api.md";
const std::filesystem::path kTool =
    std::filesystem::path(ORDOVAN_BINARY).parent_path() / "ordovan_api_doc";

int check(const std::filesystem::path& doc) {
  const std::string cmd = testing::shellQuoted(kTool.string()) + " --check " +
                          testing::shellQuoted(doc.string()) + " 2>/dev/null";
  const int raw = std::system(cmd.c_str());
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// The document with its first line that starts with `prefix` cut out, or `extra` put after it.
std::string edited(const std::string& doc, const std::string& prefix, const std::string& extra) {
  const std::size_t at = doc.find("\n" + prefix);
  if (at == std::string::npos) return doc;
  const std::size_t end = doc.find('\n', at + 1);
  return extra.empty() ? doc.substr(0, at) + doc.substr(end)
                       : doc.substr(0, end + 1) + extra + doc.substr(end + 1);
}

TEST(ApiDoc, TheCheckedInDocumentDescribesEveryCommandOfTheTable) {
  const std::string doc = testing::readFile(kDoc);
  EXPECT_EQ(app::withApiCommands(doc), doc);
  for (const app::ApiCommand& c : app::apiCommands())
    EXPECT_NE(doc.find(std::string("\n| `") + c.name + "`"), std::string::npos) << c.name;
  EXPECT_EQ(check(kDoc), 0);
}

TEST(ApiDoc, TheBuildsCheckRefusesADocumentThatDiffersFromTheTable) {
  testing::TempDir dir;
  const std::string doc = testing::readFile(kDoc);
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"a command left out", edited(doc, "| `checkName`", "")},
      {"a command the table does not serve",
       edited(doc, "| `list`", "| `purge` | – | every matter removed |")},
      {"a command listed twice", edited(doc, "| `tourDone`", "| `tourDone` | – | `seen: true` |")},
      {"the markers gone", edited(edited(doc, "<!-- End of the command table", ""),
                                  "<!-- The command table below", "")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NE(c.text, doc);
    const auto copy = dir / "api.md";
    testing::writeFile(copy, c.text);
    EXPECT_EQ(check(copy), 1);
  }
}

}  // namespace
}  // namespace ordovan
