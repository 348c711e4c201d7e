// The computer's local time as every other program reads it: TZ in each of its forms, else the
// system's zone; the times a user types and the matter-number year follow it.
#include "text/local_zone.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

#include "app/environment.hpp"
#include "support/cli_runner.hpp"
#include "workspace/pull.hpp"

namespace ordovan {
namespace {

// Sets TZ for one case and puts it back afterwards.
class ZoneVariable {
 public:
  explicit ZoneVariable(const char* value) {
    if (const char* old = std::getenv("TZ")) saved_ = old;
    if (value == nullptr)
      unsetenv("TZ");
    else
      setenv("TZ", value, 1);
  }
  ~ZoneVariable() {
    if (saved_)
      setenv("TZ", saved_->c_str(), 1);
    else
      unsetenv("TZ");
  }

 private:
  std::optional<std::string> saved_;
};

TEST(LocalZone, EveryFormOfTzGivesTheSameLocalTimes) {
  struct Case {
    const char* tz;
    const char* typed;       // "when the call came in"
    const char* instant;     // what it means
    const char* turnOfYear;  // an instant near midnight of 31 December UTC
    int year;                // the local year of turnOfYear
  };
  const std::vector<Case> cases = {
      {"America/New_York", "2026-06-09T21:07", "2026-06-10T01:07:00.000Z",
       "2027-01-01T03:30:00.000Z", 2026},
      {":America/New_York", "2026-06-09T21:07", "2026-06-10T01:07:00.000Z",
       "2027-01-01T03:30:00.000Z", 2026},
      {"/usr/share/zoneinfo/America/New_York", "2026-06-09T21:07", "2026-06-10T01:07:00.000Z",
       "2027-01-01T03:30:00.000Z", 2026},
      {"EST5EDT,M3.2.0,M11.1.0", "2026-06-09T21:07", "2026-06-10T01:07:00.000Z",
       "2027-01-01T03:30:00.000Z", 2026},
      {"<+13>-13", "2026-06-09T21:07", "2026-06-09T08:07:00.000Z", "2026-12-31T12:00:00.000Z",
       2027},
      {"Pacific/Auckland", "2026-06-09T21:07", "2026-06-09T09:07:00.000Z",
       "2026-12-31T12:00:00.000Z", 2027},
      {"UTC", "2026-06-09T21:07", "2026-06-09T21:07:00.000Z", "2026-12-31T23:59:00.000Z", 2026},
      // Set but unusable reads as UTC, as the C library reads it.
      {"", "2026-06-09T21:07", "2026-06-09T21:07:00.000Z", "2027-01-01T00:00:00.000Z", 2027},
      {"Mars/Olympus_Mons", "2026-06-09T21:07", "2026-06-09T21:07:00.000Z",
       "2026-12-31T23:59:00.000Z", 2026},
      // A wall time skipped by the spring change reads at the change; a repeated one, the earlier.
      {"America/New_York", "2026-03-08T02:30", "2026-03-08T07:00:00.000Z",
       "2026-03-08T07:00:00.000Z", 2026},
      {"America/New_York", "2026-11-01T01:30", "2026-11-01T05:30:00.000Z",
       "2026-11-01T05:30:00.000Z", 2026},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tz);
    ZoneVariable tz(c.tz);
    EXPECT_EQ(app::systemEnvironment().localDateTimeToInstant(c.typed), c.instant);
    EXPECT_EQ(workspace::localYearOf(c.turnOfYear, text::localZoneName()), c.year);
  }
}

TEST(LocalZone, TheCommandLineReadsAtInTheZoneOfTz) {
  testing::TempDir dir;
  testing::writeFile(
      dir / "call.txt",
      "Agent: Who am I speaking with?\nCaller: This is Ana Reyes, a truck hit my car.\n");
  const auto added = testing::runCli(
      dir / "d", dir.path(), {"add-call", (dir / "call.txt").string(), "--at", "2026-06-09T21:07"},
      "", "TZ=America/New_York");
  ASSERT_EQ(added.status, 0) << added.err;
  const auto shown =
      testing::runCli(dir / "d", dir.path(), {"show", added.out.substr(0, added.out.find(' '))});
  ASSERT_EQ(shown.status, 0) << shown.err;
  EXPECT_NE(shown.out.find("\"startedAt\": \"2026-06-10T01:07:00.000Z\""), std::string::npos)
      << shown.out;
}

}  // namespace
}  // namespace ordovan
