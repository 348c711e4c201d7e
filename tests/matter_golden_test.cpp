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
#include <utility>
#include <vector>

#include "records/json.hpp"
#include "support/cli_runner.hpp"

namespace ordovan {
namespace {

namespace fs = std::filesystem;

const fs::path kCalls = fs::path(ORDOVAN_SOURCE_DIR) / "tests/fixtures/calls";

// The fixed instants and number every golden file was built with.
const std::vector<std::string> kBuildOptions = {
    "--started-at", "2026-03-09T15:00:00Z", "--now",       "2026-03-09T15:30:00Z",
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
    ASSERT_TRUE(fs::exists(golden))
        << "no stored matter file; build it with ORDOVAN_UPDATE_GOLDENS=1";
    const Json built = parseJson(r.out);
    const Json stored = parseJson(testing::readFile(golden));
    EXPECT_TRUE(built == stored) << "changes from the stored matter file (JSON patch):\n"
                                 << Json::diff(stored, built).dump(2);
  }
}

// A caller with an accented, compound name who speaks with typographic apostrophes, built
// against a workspace in which the firm already represents the other driver, whose name was
// stored without accents. (Its files lie in a folder of their own: the loops over whole calls
// expect one call per practice area.)
TEST(MatterGolden, AccentedNamesAndTypographicApostrophes) {
  testing::TempDir dir;
  const fs::path data = dir / "data";
  const fs::path calls = kCalls / "accented";
  const fs::path earlier = calls / "jose-pena-ruiz-earlier.txt";
  testing::CliResult r = testing::runCli(
      data, dir.path(),
      {"add-call", earlier.string(), "--at", "2026-02-10T10:00", "--workspace", "sample"}, "",
      "TZ=UTC");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string earlierNo = r.out.substr(0, r.out.find(' '));

  std::vector<std::string> args = {"build", (calls / "maria-jose-ibanez.txt").string()};
  args.insert(args.end(), kBuildOptions.begin(), kBuildOptions.end());
  r = testing::runCli(data, dir.path(), args, "", "TZ=UTC");
  ASSERT_EQ(r.status, 0) << r.err;
  const Json m = parseJson(r.out);

  EXPECT_EQ(m["facts"]["clientName"], "Mar\u00eda Jos\u00e9 Ib\u00e1\u00f1ez");
  const std::vector<std::pair<std::string, std::string>> parties = {
      {"Mar\u00eda Jos\u00e9 Ib\u00e1\u00f1ez", "client"},
      {"Jos\u00e9 Pe\u00f1a Ruiz", "opposing driver"},
      {"Geico", "insurer (client)"},
      {"N\u00fa\u00f1ez Mutual", "insurer (opposing)"},
      {"Se\u00f1or Pollo LLC", "opposing business"},
  };
  std::vector<std::pair<std::string, std::string>> built;
  for (const Json& p : m["parties"]) built.emplace_back(p["name"], p["role"]);
  EXPECT_EQ(built, parties);
  EXPECT_EQ(m["title"], "Ib\u00e1\u00f1ez \u2014 rear-end collision, Miami");
  EXPECT_EQ(
      m["summary"],
      "Mar\u00eda Jos\u00e9 Ib\u00e1\u00f1ez called the firm at 11:00 AM on Monday, March 9, 2026. "
      "A rear-end collision on March 8, 2026 \u2014 On Calle Ocho near 27th Avenue, Miami. "
      "On the other side: Jos\u00e9 Pe\u00f1a Ruiz (driver); Se\u00f1or Pollo LLC (business). "
      "Their carrier is N\u00fa\u00f1ez Mutual. Injuries, in the caller's words: "
      "\u201CMy neck is sore and I\u2019ve got headaches.\u201D No medical treatment yet.");
  // The transcript is stored as the caller spoke it.
  EXPECT_EQ(
      m["intakes"][0]["lines"][3]["text"],
      "S\u00ed, I\u2019m Mar\u00eda Jos\u00e9 Ib\u00e1\u00f1ez, that\u2019s M-A-R-I-A, J-O-S-E.");

  ASSERT_EQ(m["conflicts"].size(), 1u) << m["conflicts"].dump(2);
  const Json& flag = m["conflicts"][0];
  EXPECT_EQ(flag["newParty"], "Jos\u00e9 Pe\u00f1a Ruiz");
  EXPECT_EQ(flag["matchedName"], "Jose Pena Ruiz");
  EXPECT_EQ(flag["matterNo"], earlierNo);
  EXPECT_EQ(flag["basis"], "name");
  EXPECT_EQ(flag["adverse"], true);
  EXPECT_EQ(m["nextAction"]["text"],
            "Clear the conflict check before anyone calls Mar\u00eda back: "
            "Jose Pena Ruiz is on " +
                earlierNo + ".");
}

// Three dates of three kinds, each said in a form that needs the kind to name its day (a holiday
// with its year, a weekday counted back, a weekday counted on), built into the deadlines that
// run from them. (Its files lie in a folder of their own, as the accented call's do.)
TEST(MatterGolden, SpokenDatesOfThreeKindsBecomeDeadlines) {
  testing::TempDir dir;
  const fs::path call = kCalls / "dates" / "asylum-hearing.txt";
  std::vector<std::string> args = {"build", call.string()};
  args.insert(args.end(), kBuildOptions.begin(), kBuildOptions.end());
  const testing::CliResult r = testing::runCli(dir / "data", dir.path(), args, "", "TZ=UTC");
  ASSERT_EQ(r.status, 0) << r.err;
  fs::path golden = call;
  golden.replace_extension(".matter.json");
  if (updating()) {
    testing::writeFile(golden, r.out);
    return;
  }
  const Json m = parseJson(r.out);
  const Json stored = parseJson(testing::readFile(golden));
  EXPECT_TRUE(m == stored) << "changes from the stored matter file (JSON patch):\n"
                           << Json::diff(stored, m).dump(2);

  // The call is on Monday, March 9, 2026.
  const std::vector<std::vector<std::string>> dates = {
      {"entry", "2025-07-04", "Independence Day of last year"},
      {"decision", "2026-02-24", "the Tuesday before last"},
      {"court", "2026-03-19", "a week from Thursday"},
  };
  std::vector<std::vector<std::string>> builtDates;
  for (const Json& d : m["dates"]) builtDates.push_back({d["kind"], d["date"], d["spoken"]});
  EXPECT_EQ(builtDates, dates);
  const std::vector<std::pair<std::string, std::string>> deadlines = {
      {"court-date-stated", "2026-03-19"},
      {"bia-appeal-30d", "2026-03-26"},
      {"asylum-1y", "2026-07-04"},
  };
  std::vector<std::pair<std::string, std::string>> builtDeadlines;
  for (const Json& d : m["deadlines"]) builtDeadlines.emplace_back(d["ruleId"], d["due"]);
  EXPECT_EQ(builtDeadlines, deadlines);
}

// A call whose parties meet earlier callers only through the rules past the spelling ones: the
// caller gives one of the two surnames of an earlier client, the other driver the nickname of
// another, the witness a surname that sounds like that matter's other driver. The earlier calls
// are added by hand, so their numbers follow the year they are added in; the stored file holds them
// as {earlier 1} and {earlier 2}.
TEST(MatterGolden, ConflictsFromEachNewBasis) {
  testing::TempDir dir;
  const fs::path data = dir / "data";
  const fs::path calls = kCalls / "names";
  std::vector<std::pair<std::string, std::string>> numbers;
  for (const auto& [file, at] : std::vector<std::pair<std::string, std::string>>{
           {"renee-alvarez-nunez-earlier.txt", "2026-03-03T10:00"},
           {"hartley-earlier.txt", "2026-03-04T10:00"}}) {
    const testing::CliResult r = testing::runCli(
        data, dir.path(), {"add-call", (calls / file).string(), "--at", at, "--workspace", "firm"},
        "", "TZ=UTC");
    ASSERT_EQ(r.status, 0) << r.err;
    numbers.emplace_back(r.out.substr(0, r.out.find(' ')),
                         "{earlier " + std::to_string(numbers.size() + 1) + "}");
  }
  std::vector<std::string> args = {"build", (calls / "renee-alvarez.txt").string()};
  args.insert(args.end(), kBuildOptions.begin(), kBuildOptions.end());
  args.back() = "firm";
  const testing::CliResult r = testing::runCli(data, dir.path(), args, "", "TZ=UTC");
  ASSERT_EQ(r.status, 0) << r.err;
  std::string out = r.out;
  for (const auto& [no, placeholder] : numbers)
    for (std::size_t at = out.find(no); at != std::string::npos; at = out.find(no, at))
      out.replace(at, no.size(), placeholder);

  const fs::path golden = calls / "renee-alvarez.matter.json";
  if (updating()) {
    testing::writeFile(golden, out);
    return;
  }
  const Json built = parseJson(out);
  const Json stored = parseJson(testing::readFile(golden));
  EXPECT_TRUE(built == stored) << "changes from the stored matter file (JSON patch):\n"
                               << Json::diff(stored, built).dump(2);
  std::vector<std::pair<std::string, std::string>> flags;
  for (const Json& f : built["conflicts"]) flags.emplace_back(f["newParty"], f["basis"]);
  const std::vector<std::pair<std::string, std::string>> want = {
      {"Dave Hartley", "nickname"}, {"Renee Alvarez", "surname"}, {"Mark Stevens", "sounds-like"}};
  EXPECT_EQ(flags, want);
  EXPECT_EQ(built["conflicts"][1]["reason"],
            "\u00c1lvarez is one of the surnames of Ren\u00e9e \u00c1lvarez-N\u00fa\u00f1ez. "
            "Ren\u00e9e \u00c1lvarez-N\u00fa\u00f1ez appears as client in {earlier 1}.");

  // The earlier call was an employment matter the firm refers out: "Check a name" says so.
  const testing::CliResult check = testing::runCli(
      data, dir.path(), {"check-name", "Renee Alvarez", "--workspace", "firm"}, "", "TZ=UTC");
  ASSERT_EQ(check.status, 0) << check.err;
  EXPECT_NE(
      check.out.find("\n    former prospective client (call of March 3, 2026, referred out)\n"),
      std::string::npos)
      << check.out;
}

}  // namespace
}  // namespace ordovan
