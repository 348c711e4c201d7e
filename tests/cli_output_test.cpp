// Every command that prints fails, with its reason, when its standard output cannot be written:
// a script that saves `ordovan show` to a full disk must not be told it succeeded.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "records/json.hpp"
#include "support/cli_runner.hpp"
#include "support/scripted_line.hpp"
#include "support/temp_dir.hpp"

namespace ordovan {
namespace {

using testing::CliResult;

std::string fixture(const std::string& name) {
  return std::string(ORDOVAN_SOURCE_DIR) + "/tests/fixtures/matters/" + name;
}

TEST(CliOutput, EveryPrintingCommandFailsWhenStandardOutputCannotBeWritten) {
  testing::TempDir dir;
  testing::ScriptedLine line;
  const std::string env = "ORDOVAN_APP_URL=" + testing::shellQuoted(line.url());
  auto run = [&](const std::vector<std::string>& args, const std::filesystem::path& out = {},
                 const std::string& input = "") {
    return testing::runCli(dir / "data", dir.path(), args, input, env, out);
  };
  // A bundle to verify, and the firm workspace connected to a line that has nothing new.
  const CliResult exported =
      run({"export", "OV-2026-0019", "--workspace", "sample", "--out", (dir / "bundles").string()});
  ASSERT_EQ(exported.status, 0) << exported.err;
  const std::string bundle = exported.out.substr(0, exported.out.find('\n'));
  ASSERT_EQ(run({"firm", "--workspace", "firm", "--firm-key", "k", "--secret-stdin"}, {}, "s3cret")
                .status,
            0);
  line.reply(testing::answer({}, "2026-06-12T12:00:00.000Z"));

  const std::vector<std::vector<std::string>> commands = {
      {"--version"},
      {"--help"},
      {"list", "--workspace", "sample"},
      {"list", "--json", "--workspace", "sample"},
      {"show", "OV-2026-0019", "--workspace", "sample"},
      {"search", "Quiroga", "--workspace", "sample"},
      {"check-name", "Rosalind Quiroga", "--workspace", "sample"},
      {"firm", "--workspace", "sample"},
      {"analyze", fixture("ana-reyes.txt"), "--started-at", "2026-06-10T01:07:00Z"},
      {"parse", fixture("ana-reyes.txt")},
      {"verify", bundle},
      {"export", "OV-2026-0019", "--workspace", "sample", "--out", (dir / "again").string()},
      {"pull", "--workspace", "firm"},
      {"pdf", "OV-2026-0019", "--workspace", "sample", "-o", "-"},
  };
  for (const auto& args : commands) {
    SCOPED_TRACE(args.front());
    // Written somewhere that takes it, the command succeeds...
    EXPECT_EQ(run(args).status, 0) << run(args).err;
    // ...and to a full device it fails and says why.
    const CliResult full = run(args, "/dev/full");
    EXPECT_EQ(full.status, 1);
    EXPECT_NE(full.err.find("standard output"), std::string::npos) << full.err;
  }
}

}  // namespace
}  // namespace ordovan
