// A refused pull says when the workstation's clock is the reason: the line tells its time with
// the refusal, and a difference past the signature's window reads "This computer's clock is N
// minutes off; correct it and try again." instead of blaming the key. Every clock here is fixed:
// the pull's with --now, the line's by the test.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "records/instant.hpp"
#include "support/cli_runner.hpp"
#include "support/local_line.hpp"
#include "support/scripted_line.hpp"
#include "support/temp_dir.hpp"
#include "workspace/pull.hpp"

namespace ordovan {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

constexpr const char* kNow = "2026-06-12T12:00:00Z";
constexpr const char* kKey = "okafor";
constexpr const char* kSecret = "line-secret-4Rt8";

struct Pull {
  int status;
  std::string firstLine;  // of standard error
};

// Connects a fresh workspace to the line at `url`, then pulls once at `now`.
Pull pullAt(const testing::TempDir& dir, const std::string& url, const std::string& now,
            const std::string& secret = kSecret) {
  const std::string env = "ORDOVAN_APP_URL=" + testing::shellQuoted(url);
  const testing::CliResult connected = testing::runCli(
      dir / "data", dir.path(), {"firm", "--firm-key", kKey, "--secret-stdin"}, secret, env);
  EXPECT_EQ(connected.status, 0) << connected.err;
  const testing::CliResult pulled =
      testing::runCli(dir / "data", dir.path(), {"--now", now, "pull"}, "", env);
  return Pull{pulled.status, pulled.err.substr(0, pulled.err.find('\n'))};
}

std::string said(const std::string& message) {
  return "ordovan: " + message;
}

TEST(PullClock, ARefusalSaysHowFarTheClockIsOffWhenTheLineTellsItsTime) {
  struct Case {
    std::string body;  // of the 401
    std::string expected;
  };
  const std::string refused = said(workspace::kPullRefused);
  const std::vector<Case> cases = {
      {R"({"error":"x","now":"2026-06-12T12:07:00.000Z"})", said(workspace::clockOffMessage(7))},
      {R"({"now":"2026-06-12T10:30:00.000Z"})", said(workspace::clockOffMessage(90))},
      // Rounded to the nearest minute.
      {R"({"now":"2026-06-12T12:05:40.000Z"})", said(workspace::clockOffMessage(6))},
      {R"({"now":"2026-06-12T11:54:29.000Z"})", said(workspace::clockOffMessage(6))},
      {R"({"now":"2027-06-12T12:00:00.000Z"})", said(workspace::clockOffMessage(525600))},
      // Within the signature's window the clock is not the reason.
      {R"({"now":"2026-06-12T12:05:00.000Z"})", refused},
      {R"({"now":"2026-06-12T11:55:00.000Z"})", refused},
      // No time to compare with.
      {"{}", refused},
      {R"({"now":"yesterday"})", refused},
      {R"({"now":1781265600000})", refused},
      {R"(["now"])", refused},
      {"not json", refused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    testing::TempDir dir;
    testing::ScriptedLine line;
    line.reply(401, c.body);
    const Pull p = pullAt(dir, line.url(), kNow);
    EXPECT_EQ(p.status, 1);
    EXPECT_EQ(p.firstLine, c.expected);
  }
}

// The real service: its refusal carries its clock, so the workstation can tell.
TEST(PullClock, TheLineItselfTellsItsTimeWithARefusal) {
  const std::int64_t lineMs = *parseInstantMs("2026-06-12T12:00:00.000Z");
  struct Case {
    std::string now;  // the workstation's
    std::string secret;
    int status;
    std::string expected;  // start of the first line of standard error; empty: none
  };
  const std::vector<Case> cases = {
      {"2026-06-12T12:02:00Z", kSecret, 0, ""},
      {"2026-06-12T12:10:00Z", kSecret, 1, said(workspace::clockOffMessage(10))},
      {"2026-06-12T08:00:00Z", kSecret, 1, said(workspace::clockOffMessage(240))},
      {"2026-06-12T12:00:00Z", "another-secret", 1, said(workspace::kPullRefused)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.now + " " + c.secret);
    testing::TempDir dir;
    testing::LocalLine line(dir / "line.sqlite3", kKey, kSecret, [lineMs] { return lineMs; });
    const Pull p = pullAt(dir, line.url(), c.now, c.secret);
    EXPECT_EQ(p.status, c.status) << p.firstLine;
    EXPECT_EQ(p.firstLine, c.expected);
  }
}

}  // namespace
}  // namespace ordovan
