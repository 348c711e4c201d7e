// `ordovan build` and `ordovan add-call`, run as a user runs them against a throwaway data
// directory.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "records/json.hpp"
#include "support/cli_runner.hpp"

namespace ordovan {
namespace {

using testing::CliResult;
using testing::TempDir;

// Runs build and add-call on transcript fixtures from the source tree and checks the exit status,
// the output and what was stored. build prints the whole matter as JSON, while add-call prints one
// line with the number and title, so the tests read a stored matter back through show. Runs within
// one test share a data directory, which lets a later list or show see what earlier commands left
// there.
std::string fixture(const std::string& name) {
  return std::string(ORDOVAN_SOURCE_DIR) + "/tests/fixtures/matters/" + name;
}

class CliBuild : public ::testing::Test {
 protected:
  CliResult run(const std::vector<std::string>& args, const std::string& input = "") const {
    // TZ=UTC fixes how a time given without a zone is read: --at 2026-06-10T01:07 has to come back
    // as 01:07:00.000Z on any machine.
    return testing::runCli(dir / "d", dir.path(), args, input, "TZ=UTC");
  }
  TempDir dir;
};

TEST_F(CliBuild, CallNamingSampleParties) {
  // The start, the present time and the number are all passed in, so the expected number and due
  // date can be written out below.
  const CliResult r =
      run({"build", fixture("conflicts-sample.txt"), "--started-at", "2026-06-10T14:00:00Z",
           "--workspace", "sample", "--now", "2026-06-10T14:30:00Z", "--no", "OV-2026-0031"});
  ASSERT_EQ(r.status, 0) << r.err;
  const Json m = parseJson(r.out);
  EXPECT_EQ(m["no"], "OV-2026-0031");
  EXPECT_EQ(m["synthetic"], true);
  // Compared by position, so the order of the flags counts too. OV-2025-0142 appears twice, once
  // adverse and once not, so flags must not be merged by matter.
  const struct {
    const char* no;
    const char* basis;
    double score;
    bool adverse;
  } expected[] = {
      {"OV-2026-0019", "name", 1, true},
      {"OV-2025-0142", "company", 0.85, true},
      {"OV-2025-0142", "company", 1, false},
      {"OV-2026-0030", "phone", 0.95, false},
  };
  // Stops the test on a wrong count, because the loop indexes the answer by the length of this
  // table.
  ASSERT_EQ(m["conflicts"].size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const Json& f = m["conflicts"][i];
    EXPECT_EQ(f["matterNo"], expected[i].no) << i;
    EXPECT_EQ(f["basis"], expected[i].basis) << i;
    EXPECT_EQ(f["score"].get<double>(), expected[i].score) << i;
    EXPECT_EQ(f["adverse"], expected[i].adverse) << i;
  }
  EXPECT_EQ(m["nextAction"]["text"],
            "Clear the conflict check before anyone calls Ana back: Rosalind Quiroga is on "
            "OV-2026-0019.");
  // The day after the --now given above.
  EXPECT_EQ(m["nextAction"]["due"], "2026-06-11");
  // Building stores nothing.
  EXPECT_EQ(run({"list", "--workspace", "sample"}).out.find("Reyes"), std::string::npos);
}

TEST_F(CliBuild, AddCallStoresTheMatterAndItsRecording) {
  const std::string ana = fixture("ana-reyes.txt");
  // These 14 bytes are what the document's size is checked against below.
  testing::writeFile(dir / "call.mp3", std::string("ID3 fake audio"));
  CliResult r = run({"add-call", ana, "--at", "2026-06-10T01:07", "--from", " (305) 555-0199 ",
                     "--recording", (dir / "call.mp3").string(), "--workspace", "sample"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The sample already holds OV-2026-0030, as the flags in the test above show, so this call gets
  // 0031 and the next one 0032.
  EXPECT_EQ(r.out, "OV-2026-0031 Reyes — rear-end collision, Miami\n");
  // The same minute and line count again: a second matter, never a replacement.
  r = run({"add-call", ana, "--at", "2026-06-10T01:07", "--workspace", "sample"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "OV-2026-0032 Reyes — rear-end collision, Miami\n");

  r = run({"show", "OV-2026-0031", "--workspace", "sample"});
  ASSERT_EQ(r.status, 0) << r.err;
  const Json m = parseJson(r.out);
  EXPECT_EQ(m["intakes"][0]["startedAt"], "2026-06-10T01:07:00.000Z");
  // The spaces around the --from value are gone.
  EXPECT_EQ(m["intakes"][0]["callerNumber"], "(305) 555-0199");
  ASSERT_EQ(m["documents"].size(), 1u);
  EXPECT_EQ(m["documents"][0]["kind"], "recording");
  EXPECT_EQ(m["documents"][0]["type"], "audio/mpeg");
  EXPECT_EQ(m["documents"][0]["size"], 14);
  EXPECT_EQ(m["documents"][0]["blobKey"], m["id"].get<std::string>() + "/recording/call.mp3");
  // The intake and the document point at the same stored recording through one key.
  EXPECT_EQ(m["intakes"][0]["recordingFile"]["blobKey"], m["documents"][0]["blobKey"]);
  // 01:07 UTC is 9:07 PM of the evening before at four hours behind UTC, so the title does not
  // follow the process's own TZ=UTC.
  EXPECT_EQ(m["timeline"][0]["title"], "Call recording added (call at 9:07 PM)");
}

TEST_F(CliBuild, ARecordingOverTheLimitIsRefusedWithItsOwnMessageAndNothingIsStored) {
  const std::filesystem::path big = dir / "long call.mp3";
  testing::writeFile(big, "");
  // Sparse: it takes no disk, and it is measured, never read.
  std::filesystem::resize_file(big, std::size_t{512} * 1024 * 1024 + 1);
  CliResult r = run(
      {"add-call", fixture("ana-reyes.txt"), "--recording", big.string(), "--workspace", "firm"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("cannot read " + big.string() +
                       ": larger than 512 MiB, the limit for a recording or document"),
            std::string::npos)
      << r.err;
  r = run({"add-call", fixture("ana-reyes.txt"), "--recording", (dir / "missing.mp3").string(),
           "--workspace", "firm"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("cannot read"), std::string::npos) << r.err;
  // A pipe is refused at once, never waited on.
  const std::filesystem::path pipe = dir / "call.wav";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  r = run(
      {"add-call", fixture("ana-reyes.txt"), "--recording", pipe.string(), "--workspace", "firm"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("cannot read " + pipe.string() + ": it is not a plain file"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(run({"list", "--workspace", "firm"}).out, "");
}

TEST_F(CliBuild, RefusalsAndUsage) {
  // A transcript with just one Agent line gets the same message that asks for a transcript.
  CliResult r = run({"add-call", "-"}, "Agent: Hello?\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("Add the call's transcript — paste it or choose the transcript file."),
            std::string::npos);
  // The shape is right but the day does not exist, and it must be refused rather than carried over
  // into March.
  r = run({"add-call", fixture("ana-reyes.txt"), "--at", "2026-02-30T10:00"});
  EXPECT_EQ(r.status, 1);
  r = run({"build", fixture("ana-reyes.txt"), "--started-at", "yesterday"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("--started-at is not an instant"), std::string::npos);
  // Leaving out --started-at is a usage error with status 2, while a value that cannot be read, as
  // above, gives 1.
  r = run({"build", fixture("ana-reyes.txt")});
  EXPECT_EQ(r.status, 2);
  r = run({"build", fixture("ana-reyes.txt"), "--started-at", "2026-06-10T01:07:00Z", "--source",
           "fax"});
  EXPECT_EQ(r.status, 2);
  // This names no workspace, and neither do the calls above, so it lists the one they would have
  // written to.
  r = run({"list"});
  EXPECT_EQ(r.out, "");  // nothing was stored by the refused calls
}

// A hand-added call is numbered in the year of the moment it is added, read in the computer's
// zone, whenever the call itself took place; one added at New Year's 00:00:30 is the year's first.
TEST_F(CliBuild, AHandAddedCallTakesTheYearItIsAddedInWhereverTheComputerIs) {
  const struct {
    const char* tz;
    const char* at;   // when the call came in, local
    const char* now;  // when it is added
    const char* number;
  } cases[] = {
      {"America/New_York", "2026-12-31T23:59", "2027-01-01T05:00:30Z", "OV-2027-0001"},
      // UTC has turned the year, the computer's zone has not.
      {"America/New_York", "2026-12-31T23:58", "2027-01-01T04:59:30Z", "OV-2026-0001"},
      {"UTC", "2026-12-31T23:59", "2027-01-01T00:00:30Z", "OV-2027-0001"},
      // The zone is ahead of UTC: the local year turns while UTC's is still the old one.
      {"Pacific/Auckland", "2026-12-31T23:59", "2026-12-31T11:00:30Z", "OV-2027-0001"},
      {"America/New_York", "2028-02-29T23:59", "2028-03-01T04:59:50Z", "OV-2028-0001"},
  };
  int run = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.tz) + " " + c.now);
    const std::filesystem::path data = dir / ("year" + std::to_string(++run));
    const CliResult r = testing::runCli(
        data, dir.path(),
        {"add-call", fixture("ana-reyes.txt"), "--at", c.at, "--workspace", "firm", "--now", c.now},
        "", std::string("TZ=") + c.tz);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.substr(0, r.out.find(' ')), c.number);
  }
}

}  // namespace
}  // namespace ordovan
