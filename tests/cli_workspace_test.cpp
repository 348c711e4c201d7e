// The workspace commands of the ordovan executable, run as a user runs them, each test in a data
// directory of its own: list, show and firm.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>

#include "records/json.hpp"
#include "support/cli_runner.hpp"

namespace ordovan {
namespace {

using testing::CliResult;
using testing::filesContaining;
using testing::readFile;
using testing::runCli;
using testing::TempDir;
using testing::writeFile;

constexpr const char* kAppUrl = "https://line.test.example";

class CliTest : public ::testing::Test {
 protected:
  CliResult run(const std::vector<std::string>& args, const std::string& input = "") const {
    return runCli(data(), dir.path(), args, input, std::string("ORDOVAN_APP_URL=") + kAppUrl);
  }
  std::filesystem::path data() const { return dir.path() / "d"; }

  TempDir dir;
};

TEST_F(CliTest, ListShowsTheSampleMattersNewestFirst) {
  const CliResult r = run({"list", "--workspace", "sample"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "OV-2026-0030 · Kessler — DUI arrest · Intake complete\n"
            "OV-2026-0027 · Moreau — removal proceedings · Consultation scheduled\n"
            "OV-2026-0024 · Ellison — dissolution of marriage · Engaged\n"
            "OV-2026-0019 · Quiroga — slip and fall, Doral · Engaged\n"
            "OV-2025-0142 · Quillmoor Freight — supplier contract dispute · Engaged\n");

  const CliResult j = run({"list", "--json", "--workspace=sample"});
  ASSERT_EQ(j.status, 0) << j.err;
  const Json list = parseJson(j.out);
  ASSERT_EQ(list.size(), 5u);
  EXPECT_EQ(list[0], Json({{"id", "seed_OV20260030"},
                           {"no", "OV-2026-0030"},
                           {"title", "Kessler — DUI arrest"},
                           {"status", "intake-complete"},
                           {"createdAt", "2026-09-02T12:30:00.000Z"}}));

  // The firm workspace is its own and starts empty.
  const CliResult firm = run({"list", "--json"});
  ASSERT_EQ(firm.status, 0) << firm.err;
  EXPECT_EQ(parseJson(firm.out), Json::array());
  EXPECT_EQ(run({"list"}).out, "");
}

// A command's options may stand before its name, as the global ones may.
TEST_F(CliTest, OptionsBeforeTheCommandAreTheCommands) {
  EXPECT_EQ(run({"--workspace", "sample", "list"}).out, run({"list", "--workspace", "sample"}).out);
  EXPECT_EQ(parseJson(run({"--workspace", "firm", "list", "--json"}).out).size(), 0u);
  EXPECT_EQ(parseJson(run({"--json", "--workspace=sample", "list"}).out).size(), 5u);
}

// After "--" every argument is the command's as written: no option, global or the command's.
TEST_F(CliTest, EndOfOptionsTakesTheRestAsWritten) {
  const struct {
    std::vector<std::string> args;
    int status;
    std::string line;  // in standard output, or the start of standard error
  } cases[] = {
      {{"search", "--workspace", "sample", "--", "--now"},
       0,
       "No matter matches \u201C--now\u201D."},
      {{"search", "--workspace", "sample", "--now"}, 2, "ordovan: option --now needs a value"},
      {{"search", "--workspace", "sample", "--", "-quiroga"}, 0, "OV-2026-0019 \u00B7"},
      {{"search", "--workspace", "sample", "--", "--help"}, 0, "of 5 matters"},
      {{"search", "--", "--workspace", "sample"}, 2, "ordovan search: expected one search text"},
      {{"search", "-quiroga", "--workspace", "sample", "--", "x"},
       2,
       "ordovan search: expected one"},
      {{"list", "--workspace", "sample", "--", "--data-dir", "elsewhere"}, 2, "ordovan list: "},
      {{"show", "--workspace", "sample", "--", "OV-2026-0019"}, 0, "\"no\": \"OV-2026-0019\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const CliResult r = run(c.args);
    EXPECT_EQ(r.status, c.status) << r.err;
    if (c.status == 0)
      EXPECT_NE(r.out.find(c.line), std::string::npos) << r.out;
    else
      EXPECT_EQ(r.err.rfind(c.line, 0), 0U) << r.err;
  }
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "elsewhere"));
}

TEST_F(CliTest, TheRememberedWorkspaceIsTheDefault) {
  std::filesystem::create_directories(data() / "config");
  writeFile(data() / "config" / "settings.json", R"({"ordovan.ws": "sample"})");
  EXPECT_EQ(parseJson(run({"list", "--json"}).out).size(), 5u);
  EXPECT_EQ(parseJson(run({"list", "--json", "--workspace", "firm"}).out).size(), 0u);
  writeFile(data() / "config" / "settings.json", R"({"ordovan.ws": "elsewhere"})");
  EXPECT_EQ(parseJson(run({"list", "--json"}).out).size(), 0u);
}

// What the command line's search takes as text and how much it lists.
TEST_F(CliTest, SearchTakesADashedTextAndListsTheFirstMattersThenHowManyMore) {
  const struct {
    std::vector<std::string> args;
    int status;
    std::vector<std::string> lines;  // printed, in this order (other lines between them)
  } cases[] = {
      {{"search", "-quiroga", "--workspace", "sample"}, 0, {"OV-2026-0019 ·", "1 of 5 matters"}},
      {{"search", "a", "--limit", "2", "--workspace", "sample"},
       0,
       {"and 1 more (--all, --limit N)", "3 of 5 matters"}},
      {{"search", "a", "--all", "--workspace", "sample"}, 0, {"3 of 5 matters"}},
      {{"search", "%", "--workspace", "sample"}, 0, {"No matter matches \u201C%\u201D."}},
      {{"search", "a", "--limit", "0", "--workspace", "sample"}, 2, {}},
      {{"search", "a", "--limit", "2", "--all", "--workspace", "sample"}, 2, {}},
      // A filter key that is none of the table's is refused with those there are.
      {{"search", "a", "--status", "bogus", "--workspace", "sample"}, 2, {}},
      {{"search", "a", "--area", "tax", "--workspace", "sample"}, 2, {}},
      {{"search", "a", "--status", "engaged", "--workspace", "sample"}, 0, {"1 of 5 matters"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[1] + " " + (c.args.size() > 2 ? c.args[2] : ""));
    const CliResult r = run(c.args);
    EXPECT_EQ(r.status, c.status) << r.err;
    std::size_t at = 0;
    for (const std::string& line : c.lines) {
      at = r.out.find(line, at);
      ASSERT_NE(at, std::string::npos) << line << " in " << r.out;
    }
  }
  EXPECT_EQ(run({"search", "a", "--all", "--workspace", "sample"}).out.find(" more ("),
            std::string::npos);
}

TEST_F(CliTest, ShowPrintsOneMatterByNumberOrId) {
  const CliResult byNo = run({"show", "OV-2026-0019", "--workspace", "sample"});
  ASSERT_EQ(byNo.status, 0) << byNo.err;
  const Json m = parseJson(byNo.out);
  EXPECT_EQ(m["id"], "seed_OV20260019");
  EXPECT_EQ(m["facts"]["clientName"], "Rosalind Quiroga");
  EXPECT_EQ(m["parties"][0]["email"], "rosalind.quiroga@example.com");
  EXPECT_EQ(byNo.out.substr(0, 4), "{\n  ");  // two-blank indentation

  EXPECT_EQ(run({"show", "seed_OV20260019", "--workspace", "sample"}).out, byNo.out);

  const CliResult missing = run({"show", "OV-2099-0001", "--workspace", "sample"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "ordovan: No matter OV-2099-0001 in this workspace.\n");
  EXPECT_EQ(run({"show"}).status, 2);
}

TEST_F(CliTest, FirmEditsTheProfileAndNeverShowsOrStoresTheSecret) {
  const CliResult shown = run({"firm"});
  ASSERT_EQ(shown.status, 0) << shown.err;
  EXPECT_TRUE(parseJson(shown.out)["intakeLine"].is_null());

  const std::string secret = "sig-5ecret-Q9w7";
  const CliResult edited =
      run({"firm", "--name", "Okafor Law", "--state", "fl", "--timezone", "America/Chicago",
           "--areas", "family,criminal,family", "--firm-key", "  okafor&co ", "--secret-stdin"},
          "  " + secret + " \n");
  ASSERT_EQ(edited.status, 0) << edited.err;
  const Json f = parseJson(edited.out);
  EXPECT_EQ(f["name"], "Okafor Law");
  EXPECT_EQ(f["state"], "FL");
  EXPECT_EQ(f["serviceStates"], Json({"FL"}));
  EXPECT_EQ(f["timezone"], "America/Chicago");
  EXPECT_EQ(f["areas"], Json({"family", "criminal"}));
  EXPECT_EQ(f["intakeLine"],
            Json({{"endpoint", kAppUrl}, {"firmKey", "okafor&co"}, {"secretSet", true}}));
  EXPECT_EQ(edited.out.find(secret), std::string::npos);

  // Reading it back shows the same; the secret is in no file under the data directory.
  EXPECT_EQ(run({"firm"}).out, edited.out);
  EXPECT_EQ(filesContaining(data(), secret), std::vector<std::string>{});

  // Changing the key alone keeps the secret.
  const Json rekeyed = parseJson(run({"firm", "--firm-key", "okafor-2"}).out);
  EXPECT_EQ(rekeyed["intakeLine"]["secretSet"], true);
  EXPECT_EQ(rekeyed["intakeLine"]["firmKey"], "okafor-2");
}

TEST_F(CliTest, FirmRefusesWhatTheProfileCannotHold) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;  // start of standard error
  };
  const std::vector<Case> cases = {
      {{"firm", "--timezone", "Mars/Base"}, 1, "ordovan: Unknown time zone: Mars/Base\n"},
      {{"firm", "--areas", "family,other"}, 2, "ordovan firm: unknown practice area 'other'"},
      {{"firm", "--areas", "Family"}, 2, "ordovan firm: unknown practice area 'Family'"},
      {{"firm", "--state", "FLA"}, 2, "ordovan firm: --state takes"},
      {{"firm", "--workspace", "sample", "--firm-key", "k"},
       1,
       "ordovan: The sample workspace is not connected to a phone line.\n"},
      {{"list", "--workspace", "Sample"}, 2, "ordovan list: --workspace takes firm or sample"},
  };
  for (const Case& c : cases) {
    const CliResult r = run(c.args);
    EXPECT_EQ(r.status, c.status) << c.args.back();
    EXPECT_EQ(r.err.substr(0, c.err.size()), c.err) << r.err;
  }
  // Nothing refused was saved.
  const Json f = parseJson(run({"firm"}).out);
  EXPECT_EQ(f["timezone"], "America/New_York");
  EXPECT_TRUE(f["intakeLine"].is_null());

  // The sample workspace's own profile can still be edited.
  const CliResult sample = run({"firm", "--workspace", "sample", "--areas", ""});
  ASSERT_EQ(sample.status, 0) << sample.err;
  EXPECT_EQ(parseJson(sample.out)["areas"], Json::array());
  EXPECT_EQ(parseJson(sample.out)["synthetic"], true);
}

}  // namespace
}  // namespace ordovan
