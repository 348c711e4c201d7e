// Whole calls built into matter files by the real executable, compared with matter files that
// were read line by line against the extraction, deadline, conflict, qualification and summary
// rules before they were stored. Each call is built into the sample workspace, so the conflict
// check runs against its five matters.
//
// ORDOVAN_UPDATE_GOLDENS=1 rewrites the stored files from what the build prints; read the diff
// before committing it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "records/json.hpp"
#include "support/cli_runner.hpp"

namespace ordovan {
namespace {

namespace fs = std::filesystem;

const fs::path kCalls = fs::path(ORDOVAN_SOURCE_DIR) / "tests/fixtures/calls";

// The fixed instants and number every golden file was built with.
const std::vector<std::string> kBuildOptions = {
    "--started-at", "2026-03-09T15:00:00Z", "--now", "2026-03-09T15:30:00Z",
    "--no",         "OV-2026-0031",         "--workspace", "sample"};

bool updating() {
  const char* v = std::getenv("ORDOVAN_UPDATE_GOLDENS");
  return v != nullptr && std::string(v) == "1";
}

TEST(MatterGolden, WholeCallsBuildTheirStoredMatterFiles) {
  std::vector<fs::path> calls;
  for (const auto& entry : fs::directory_iterator(kCalls))
    if (entry.path().extension() == ".txt") calls.push_back(entry.path());
  std::sort(calls.begin(), calls.end());
  ASSERT_FALSE(calls.empty());

  for (const fs::path& call : calls) {
    SCOPED_TRACE(call.filename().string());
    testing::TempDir dir;
    std::vector<std::string> args = {"build", call.string()};
    args.insert(args.end(), kBuildOptions.begin(), kBuildOptions.end());
    const testing::CliResult r = testing::runCli(dir / "data", dir.path(), args, "", "TZ=UTC");
    ASSERT_EQ(r.status, 0) << r.err;

    fs::path golden = call;
    golden.replace_extension(".matter.json");
    if (updating()) {
      testing::writeFile(golden, r.out);
      continue;
    }
    ASSERT_TRUE(fs::exists(golden)) << "no stored matter file; build it with ORDOVAN_UPDATE_GOLDENS=1";
    const Json built = parseJson(r.out);
    const Json stored = parseJson(testing::readFile(golden));
    EXPECT_TRUE(built == stored) << "changes from the stored matter file (JSON patch):\n"
                                 << Json::diff(stored, built).dump(2);
  }
}

}  // namespace
}  // namespace ordovan
