// Letters from the command line, as a user runs them: the settings kept in the workspace, a
// letter to a file of one's choosing (nothing recorded), and a letter written for the matter:
// saved beside its bundle, attached, on the timeline with its signer, and carried by the bundle,
// which verifies.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "pdf_tools.hpp"
#include "records/json.hpp"
#include "support/cli_runner.hpp"

namespace ordovan {
namespace {

using testing::CliResult;
using ::testing::HasSubstr;
using ::testing::Not;
using testing::runCli;
using testing::shellQuoted;
using testing::TempDir;

const std::string kCalls = std::string(ORDOVAN_SOURCE_DIR) + "/tests/fixtures/calls/";
const std::string kVerify = "this date must be verified by the lawyer you consult.";

class LettersCli : public ::testing::Test {
 protected:
  CliResult run(const std::vector<std::string>& args) const {
    return runCli(dir.path() / "d", dir.path(), args, "",
                  "-u XDG_CONFIG_HOME HOME=" + shellQuoted(dir.path().string()));
  }
  std::filesystem::path saved() const { return dir.path() / "deliverables"; }
  // The matter number of the fixture call added to the firm workspace.
  std::string addCall(const std::string& fixture) const {
    const CliResult r = run(
        {"add-call", kCalls + fixture + ".txt", "--at", "2026-03-09T11:00", "--workspace", "firm"});
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out.substr(0, r.out.find(' '));
  }
  Json shown(const std::string& no) const {
    const CliResult r = run({"show", no, "--workspace", "firm"});
    EXPECT_EQ(r.status, 0) << r.err;
    return parseJson(r.out);
  }

  TempDir dir;
};

std::string flatText(const std::string& pdfBytes) {
  pdftest::TempPdf file(pdfBytes);
  EXPECT_EQ(file.check().status, 0);
  std::string out;
  for (char ch : file.text()) {
    const bool blank = ch == ' ' || ch == '\n' || ch == '\f';
    if (blank && (out.empty() || out.back() == ' ')) continue;
    out += blank ? ' ' : ch;
  }
  return out;
}

TEST_F(LettersCli, AWrittenLetterIsSavedAttachedRecordedAndBundled) {
  PDFTEST_REQUIRE_TOOLS();
  const std::string no = addCall("personal-injury");
  ASSERT_EQ(run({"letters-settings", "--workspace", "firm", "--address",
                 "12 Flagler St.\nMiami, FL 33130", "--telephone", "(305) 555-0100"})
                .status,
            0);
  const CliResult r = run({"letter", no, "--kind", "non-engagement", "--by", "Dana Vale",
                           "--workspace", "firm", "--out", saved().string()});
  ASSERT_EQ(r.status, 0) << r.err;
  const Json m = shown(no);
  const std::string name = no + " Tillery — non-engagement letter.pdf";
  EXPECT_EQ(r.out, (saved() / no / name).string() + "\n");
  const std::string bytes = testing::readFile(saved() / no / name);

  const std::string text = flatText(bytes);
  for (const std::string& part :
       {std::string("12 Flagler St. Miami, FL 33130 Telephone (305) 555-0100"),
        std::string("June 12, 2026 Owen Tillery"),
        "Sunday, March 22, 2026 — PIP initial-treatment window (14 days): " + kVerify,
        std::string("Dana Vale")})
    EXPECT_THAT(text, HasSubstr(part));

  // Attached as a document with its bytes, and on the timeline, stamped like updatedAt.
  const Json& doc = m["documents"].back();
  EXPECT_EQ(doc["name"], name);
  EXPECT_EQ(doc["type"], "application/pdf");
  EXPECT_EQ(doc["kind"], "document");
  EXPECT_EQ(doc["size"].get<double>(), static_cast<double>(bytes.size()));
  const Json& last = m["timeline"].back();
  EXPECT_EQ(last["title"], "Non-engagement letter written · by Dana Vale");
  EXPECT_EQ(last["kind"], "letter");
  EXPECT_EQ(last["at"], m["updatedAt"]);

  // The matter's bundle carries the letter under its manifest, and verifies.
  const CliResult exported = run({"export", no, "--workspace", "firm", "--out", saved().string()});
  ASSERT_EQ(exported.status, 0) << exported.err;
  const CliResult verified = run({"verify", exported.out.substr(0, exported.out.size() - 1)});
  EXPECT_EQ(verified.status, 0) << verified.out;
  // The matter's changes travel with it as audit.jsonl, whose chain holds.
  EXPECT_THAT(verified.out, HasSubstr("INTACT: 6 of 6 files"));
  EXPECT_THAT(verified.out, HasSubstr("audit.jsonl \u2014 "));
  EXPECT_THAT(verified.out, HasSubstr(" together\n"));
  EXPECT_THAT(verified.out, HasSubstr("documents/" + name));
}

TEST_F(LettersCli, ALetterToAFileRecordsNothing) {
  PDFTEST_REQUIRE_TOOLS();
  const std::string no = addCall("family");
  const Json before = shown(no);
  const auto file = dir.path() / "engagement.pdf";
  const CliResult r =
      run({"letter", no, "--kind", "engagement", "-o", file.string(), "--workspace", "firm"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_THAT(flatText(testing::readFile(file)),
              HasSubstr("Re: Engagement of Your firm — family law matter"));
  EXPECT_THAT(flatText(testing::readFile(file)), HasSubstr("Signature:"));
  EXPECT_EQ(shown(no), before);
  EXPECT_FALSE(std::filesystem::exists(saved()));
}

TEST_F(LettersCli, RefusesWhatItCannotWrite) {
  const std::string no = addCall("employment");
  const struct {
    std::vector<std::string> args;
    int status;
    const char* message;
  } cases[] = {
      {{"letter", no, "--workspace", "firm", "-o", "-"}, 2, "--kind"},
      {{"letter", no, "--kind", "decline", "--workspace", "firm", "-o", "-"}, 2, "'decline'"},
      {{"letter", "OV-1999-0001", "--kind", "engagement", "--workspace", "firm", "-o", "-"},
       1,
       "No matter OV-1999-0001"},
      {{"letter", no, "--kind", "engagement", "-o", "x.pdf", "--out", "dir"}, 2, "-o"},
      {{"letters-settings", "--kind", "engagement"}, 2, "--opening"},
  };
  for (const auto& c : cases) {
    const CliResult r = run(c.args);
    EXPECT_EQ(r.status, c.status) << c.args[1] << " " << r.err;
    EXPECT_THAT(r.err, HasSubstr(c.message));
  }
  EXPECT_THAT(shown(no)["timeline"].back()["title"].get<std::string>(),
              Not(HasSubstr("letter written")));
}

TEST_F(LettersCli, SettingsEditsKeepWhatTheyDoNotNameAndResetRestoresTheDefaults) {
  const auto settings = [&](std::vector<std::string> args) {
    args.insert(args.begin(), "letters-settings");
    args.insert(args.end(), {"--workspace", "firm"});
    const CliResult r = run(args);
    EXPECT_EQ(r.status, 0) << r.err;
    return parseJson(r.out);
  };
  const Json defaults = settings({});
  EXPECT_THAT(defaults["nonEngagement"]["opening"].get<std::string>(), HasSubstr("{callerName}"));
  settings({"--address", "12 Flagler St."});
  Json edited = settings(
      {"--kind", "engagement", "--opening", "Dear {callerName}:", "--signed-by", "Dana Vale"});
  EXPECT_EQ(edited["address"], "12 Flagler St.");
  EXPECT_EQ(edited["signedBy"], "Dana Vale");
  EXPECT_EQ(edited["engagement"]["opening"], "Dear {callerName}:");
  EXPECT_EQ(edited["nonEngagement"], defaults["nonEngagement"]);
  // Kept per workspace: the sample workspace still has its defaults.
  const CliResult sample = run({"letters-settings", "--workspace", "sample"});
  EXPECT_EQ(parseJson(sample.out), defaults);
  EXPECT_EQ(settings({"--reset"}), defaults);
}

}  // namespace
}  // namespace ordovan
