// The intake report over a generated workspace whose figures are worked out by hand: calls near
// the firm's midnight (America/New_York, four hours behind UTC in June) and at the edges of its
// office hours, matters with and without a call, status changes, escalations, conflict flags and
// deadline rules. `ordovan report` prints them; the service answers named periods and the matters
// behind a bar; a shared PostgreSQL store gives the same report.

#include "app/reports.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "app/firm_hours.hpp"
#include "app/workspace_service.hpp"
#include "records/json.hpp"
#include "support/cli_runner.hpp"
#include "support/fixed_environment.hpp"
#include "support/postgres_db.hpp"
#include "support/temp_dir.hpp"
#include "workspace/store_schema.hpp"

namespace ordovan {
namespace {

struct Change {
  const char* id;  // suffix of the entry id
  const char* at;
  const char* title;
};

struct Call {
  const char* id;
  const char* startedAt;  // nullptr: a matter opened without a call
  const char* createdAt;
  const char* area;
  const char* decision;
  const char* status;
  std::vector<Change> changes = {};
  std::vector<const char*> escalations = {};  // levels
  std::vector<const char*> flags = {};        // "" open, "cleared", "confirmed"
  std::vector<const char*> rules = {};        // deadline rule ids
};

// Hand-worked below: A falls on May 31 in the firm's zone though June 1 in UTC; B is the firm's
// midnight of June 1; C opens the office day, D comes as it closes; E on a Saturday; F is the
// last millisecond of June 14; G the first of June 15; M has no call and counts by its creation.
const std::vector<Call>& calls() {
  static const std::vector<Call> list = {
      {"a", "2026-06-01T02:30:00.000Z", "2026-06-01T02:40:00.000Z", "immigration", "in", "new"},
      {"b",
       "2026-06-01T04:00:00.000Z",
       "2026-06-01T04:10:00.000Z",
       "personal-injury",
       "in",
       "closed",
       {{"-s1", "2026-06-01T06:00:00.000Z", "Status: engaged"},
        {"-s2", "2026-06-06T06:00:00.000Z", "Status: closed"}},
       {"urgent", "soon"},
       {"", "cleared"},
       {"fl-negligence"}},
      {"c",
       "2026-06-02T13:00:00.000Z",
       "2026-06-02T13:20:00.000Z",
       "family",
       "in",
       "intake-complete",
       {{"-ic", "2026-06-02T13:30:00.000Z", "Intake complete"}}},
      {"d",
       "2026-06-02T21:00:00.000Z",
       "2026-06-02T21:15:00.000Z",
       "personal-injury",
       "refer",
       "referred",
       {{"-s1", "2026-06-04T00:00:00.000Z", "Status: referred"}},
       {},
       {"confirmed"},
       {"fl-negligence"}},
      {"e",
       "2026-06-06T15:00:00.000Z",
       "2026-06-06T15:05:00.000Z",
       "criminal",
       "out",
       "new",
       {},
       {"urgent", "urgent"},
       {""},
       {"arraignment"}},
      {"f",
       "2026-06-15T03:59:59.999Z",
       "2026-06-15T04:05:00.000Z",
       "not-an-area",
       "in",
       "engaged",
       {{"-s1", "2026-06-15T04:00:44.999Z", "Status: engaged"}}},
      {"g", "2026-06-15T04:00:00.000Z", "2026-06-15T04:01:00.000Z", "family", "in", "new"},
      {"m",
       nullptr,
       "2026-06-03T16:00:00.000Z",
       "family",
       "in",
       "new",
       {{"-t1", "2026-06-03T16:00:00.000Z", "Matter opened"}}},
  };
  return list;
}

Matter matterOf(const Call& c) {
  Matter m;
  m.id = std::string("m_") + c.id;
  m.firmId = "firm";
  m.no = std::string("OV-2026-000") + c.id;
  m.title = std::string("Call ") + c.id;
  m.createdAt = c.createdAt;
  m.updatedAt = c.createdAt;
  m.status = c.status;
  m.area = c.area;
  m.qualification.decision = c.decision;
  m.qualification.area = c.area;
  if (c.startedAt != nullptr) {
    Intake in;
    in.id = std::string("in-") + c.id;
    in.startedAt = c.startedAt;
    in.receivedAt = c.createdAt;
    m.intakes = {in};
  }
  for (const Change& ch : c.changes)
    m.timeline.push_back({m.id + ch.id, ch.at, "status", ch.title, std::nullopt, std::nullopt});
  for (const char* level : c.escalations) m.escalations.push_back({level, "why", std::nullopt});
  int n = 0;
  for (const char* state : c.flags) {
    ConflictFlag f;
    f.id = m.id + "-f" + std::to_string(++n);
    f.matchedName = "Someone";
    if (*state != '\0') f.resolution = FlagResolution{state, "note", "Attorney", c.createdAt};
    m.conflicts.push_back(f);
  }
  for (const char* rule : c.rules) {
    Deadline d;
    d.ruleId = rule;
    d.id = std::string(rule) + ":2026-06-01";
    d.title = std::string("Rule ") + rule;
    d.due = "2027-06-01";
    m.deadlines.push_back(d);
  }
  return m;
}

class ReportTest : public ::testing::Test {
 protected:
  void fill(const workspace::Locations& where) {
    auto opened = app::service::openWorkspace(where, workspace::Workspace::firm,
                                              testing::fixedEnvironment(testing::kCliNow));
    std::vector<Matter> list;
    for (const Call& c : calls()) list.push_back(matterOf(c));
    opened.store.putMatters(list);
  }
  void SetUp() override { fill(local()); }
  workspace::Locations local() const { return {dir_.path() / "data", dir_.path() / "config"}; }
  testing::CliResult cli(const std::vector<std::string>& args) {
    return testing::runCli(dir_.path() / "data", dir_.path(), args);
  }
  Json reportOf(const std::vector<std::string>& args) {
    const testing::CliResult r = cli(args);
    EXPECT_EQ(r.status, 0) << r.err;
    return parseJson(r.out);
  }

  testing::TempDir dir_;
};

// Each bar as "key=count", so a table of cases reads as the figures do.
std::vector<std::string> bars(const Json& list, const char* count) {
  std::vector<std::string> out;
  for (const Json& b : list)
    if (b[count].get<std::int64_t>() != 0)
      out.push_back(b["key"].get<std::string>() + "=" +
                    std::to_string(b[count].get<std::int64_t>()));
  return out;
}

TEST_F(ReportTest, JuneFiguresAreTheHandWorkedOnes) {
  const Json r = reportOf({"report", "--from", "2026-06-01", "--to", "2026-06-14", "--json"});
  EXPECT_EQ(r["calls"], 6);       // B C D E F M
  EXPECT_EQ(r["afterHours"], 4);  // B at midnight, D at five, E on Saturday, F on Sunday
  EXPECT_EQ(r["afterHoursPercent"], 67);
  EXPECT_THAT(bars(r["days"], "calls"),
              ::testing::ElementsAre("2026-06-01=1", "2026-06-02=2", "2026-06-03=1", "2026-06-06=1",
                                     "2026-06-14=1"));
  EXPECT_THAT(
      bars(r["days"], "afterHours"),
      ::testing::ElementsAre("2026-06-01=1", "2026-06-02=1", "2026-06-06=1", "2026-06-14=1"));
  EXPECT_EQ(r["days"].size(), 14u);
  EXPECT_EQ(r["days"][0]["label"], "Mon, Jun 1");
  EXPECT_THAT(bars(r["hours"], "calls"),
              ::testing::ElementsAre("0=1", "9=1", "11=1", "12=1", "17=1", "23=1"));
  EXPECT_THAT(bars(r["hours"], "afterHours"),
              ::testing::ElementsAre("0=1", "11=1", "17=1", "23=1"));
  EXPECT_EQ(r["hours"][9]["officeHour"], true);
  EXPECT_EQ(r["hours"][17]["officeHour"], false);
  EXPECT_THAT(bars(r["areas"], "matters"),
              ::testing::ElementsAre("personal-injury=2", "family=2", "criminal=1", "other=1"));
  EXPECT_THAT(bars(r["decisions"], "matters"), ::testing::ElementsAre("in=4", "refer=1", "out=1"));
  EXPECT_THAT(
      bars(r["statuses"], "matters"),
      ::testing::ElementsAre("new=2", "intake-complete=1", "engaged=1", "referred=1", "closed=1"));
  EXPECT_EQ(r["engaged"], (Json{{"matters", 2}, {"of", 6}, {"percent", 33}}));
  // Changes after 44 s (F), 30 min (C), 2 h (B), 1 day 3 h (D); M's opening is none.
  EXPECT_EQ(r["firstStatusChange"], (Json{{"matters", 4},
                                          {"medianSecs", 1800},
                                          {"p90Secs", 97200},
                                          {"median", "30 min"},
                                          {"p90", "1 day 3 h"}}));
  EXPECT_THAT(bars(r["escalations"], "escalations"), ::testing::ElementsAre("urgent=3", "soon=1"));
  EXPECT_THAT(bars(r["deadlines"], "deadlines"),
              ::testing::ElementsAre("arraignment=1", "fl-negligence=2"));
  EXPECT_EQ(r["deadlines"][0]["label"], "Rule arraignment");
  EXPECT_THAT(bars(r["conflicts"], "flags"),
              ::testing::ElementsAre("flagged=4", "cleared=1", "confirmed=1", "open=2"));
}

TEST_F(ReportTest, PeriodsCountTheCallsOfTheFirmsDays) {
  struct Case {
    const char* from;
    const char* to;
    int calls;
    int afterHours;
  };
  const Case cases[] = {
      {"2026-05-31", "2026-05-31", 1, 1},  // A only: June 1 in UTC
      {"2026-06-01", "2026-06-01", 1, 1},  // B at the firm's midnight, not A
      {"2026-06-02", "2026-06-02", 2, 1},  // C at nine is in office hours, D at five is not
      {"2026-06-14", "2026-06-14", 1, 1},  // F, its last millisecond; not G
      {"2026-06-15", "2026-06-15", 1, 1},  // G, at midnight on a Monday
      {"2026-06-01", "2026-06-30", 7, 5},  // all but A
      {"9999-12-31", "9999-12-31", 0, 0},  // the last day there is, whose next day sorts first
      {"0001-01-01", "0001-01-02", 0, 0},
  };
  for (const Case& c : cases) {
    const Json r = reportOf({"report", "--from", c.from, "--to", c.to, "--json"});
    EXPECT_EQ(r["calls"], c.calls) << c.from;
    EXPECT_EQ(r["afterHours"], c.afterHours) << c.from;
  }
}

// After hours is outside the office hours Settings keep, on weekdays; every weekend hour is after.
TEST_F(ReportTest, TheFirmsOfficeHoursDecideWhichCallsCameAfterHours) {
  struct Case {
    int opens;
    int closes;
    int afterHours;
  };
  const Case cases[] = {
      {9, 17, 4},   // B at midnight, D at five, E and F on the weekend
      {8, 18, 3},   // D at five is within them
      {0, 24, 2},   // only the weekend
      {12, 13, 5},  // M at noon alone is not
  };
  for (const Case& c : cases) {
    {
      auto opened = app::service::openWorkspace(local(), workspace::Workspace::firm,
                                                testing::fixedEnvironment(testing::kCliNow));
      app::service::saveFirmHours(app::service::directAccess(opened.store), {c.opens, c.closes});
    }
    const Json r = reportOf({"report", "--from", "2026-06-01", "--to", "2026-06-14", "--json"});
    EXPECT_EQ(r["afterHours"], c.afterHours) << c.opens << "-" << c.closes;
    EXPECT_EQ(r["hours"][17]["officeHour"], c.closes > 17 && c.opens <= 17) << c.opens;
  }
}

TEST_F(ReportTest, CsvHasItsStableHeaderAndOneFigureALine) {
  const testing::CliResult r =
      cli({"report", "--from", "2026-06-01", "--to", "2026-06-14", "--csv"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.substr(0, r.out.find("\r\n")), app::service::kReportCsvHeader);
  EXPECT_EQ(std::string(app::service::kReportCsvHeader), "section,key,label,value");
  for (const char* line : {"\r\ncalls,total,Calls,6\r\n", "\r\nday,2026-06-01,\"Mon, Jun 1\",1\r\n",
                           "\r\nhour-after-hours,23,11 PM,1\r\n", "\r\narea,other,Other,1\r\n",
                           "\r\nfirst-status-change,p90-secs,90th percentile (seconds),97200\r\n",
                           "\r\ndeadline,fl-negligence,Rule fl-negligence,2\r\n",
                           "\r\nconflict,open,Still open,2\r\n"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line;
}

TEST_F(ReportTest, APeriodThatIsNotOneIsRefused) {
  const std::vector<std::vector<std::string>> cases = {
      {"report", "--from", "2026-06-10", "--to", "2026-06-01"},
      {"report", "--from", "2026-02-30", "--to", "2026-03-01"},
      {"report", "--from", "2026-6-1", "--to", "2026-06-02"},
      {"report", "--from", "2000-01-01", "--to", "2026-01-01"},
      {"report", "--from", "2026-06-01"},
      {"report", "--json", "--csv"},
  };
  for (const auto& args : cases) {
    const testing::CliResult r = cli(args);
    EXPECT_NE(r.status, 0) << args[2];
    EXPECT_TRUE(r.out.empty()) << r.out;
    EXPECT_FALSE(r.err.empty());
  }
}

TEST_F(ReportTest, NamedPeriodsAreTheFirmsDaysAroundToday) {
  // 11 PM on Tuesday, June 2 in New York: June 3 in UTC.
  const app::Environment env = testing::fixedEnvironment("2026-06-03T03:00:00.000Z");
  auto opened = app::service::openWorkspace(local(), workspace::Workspace::firm, env);
  struct Case {
    const char* kind;
    const char* from;
    const char* to;
    int calls;
  };
  const Case cases[] = {
      {"this-week", "2026-05-31", "2026-06-02", 4},  // from Sunday: A B C D
      {"this-month", "2026-06-01", "2026-06-02", 3},
      {"last-month", "2026-05-01", "2026-05-31", 1},
      {"this-year", "2026-01-01", "2026-06-02", 4},
  };
  for (const Case& c : cases) {
    const app::service::IntakeReport r = app::service::report(
        env, app::service::directAccess(opened.store), opened.firm, {c.kind, "", ""});
    EXPECT_EQ(r.from, c.from) << c.kind;
    EXPECT_EQ(r.to, c.to) << c.kind;
    EXPECT_EQ(r.calls, c.calls) << c.kind;
  }
  EXPECT_THROW(app::service::report(env, app::service::directAccess(opened.store), opened.firm,
                                    {"next-week", "", ""}),
               app::OperationError);
}

TEST_F(ReportTest, ABarListsItsMattersLatestCallFirst) {
  const app::Environment env = testing::fixedEnvironment(testing::kCliNow);
  auto opened = app::service::openWorkspace(local(), workspace::Workspace::firm, env);
  const app::service::ReportPeriod june{"custom", "2026-06-01", "2026-06-14"};
  struct Case {
    const char* chart;
    const char* key;
    std::vector<std::string> ids;
    const char* heading;
  };
  const std::vector<Case> cases = {
      {"day", "2026-06-02", {"m_d", "m_c"}, "Calls on Tue, Jun 2: 2 matters"},
      {"hour", "23", {"m_f"}, "Calls at 11 PM: 1 matter"},
      {"area", "other", {"m_f"}, "Other: 1 matter"},  // F's area is none of the table's
      {"area", "family", {"m_m", "m_c"}, "Family law: 2 matters"},
      {"decision", "in", {"m_f", "m_m", "m_c", "m_b"}, "In: 4 matters"},
      {"status", "closed", {"m_b"}, "Closed: 1 matter"},
      {"engaged", "engaged", {"m_f", "m_b"}, "Engaged: 2 matters"},
      {"escalation", "urgent", {"m_e", "m_b"}, "Urgent: 2 matters"},
      {"deadline", "fl-negligence", {"m_d", "m_b"}, "Rule fl-negligence: 2 matters"},
      {"conflict", "open", {"m_e", "m_b"}, "Still open: 2 matters"},
      {"conflict", "confirmed", {"m_d"}, "Confirmed: 1 matter"},
  };
  for (const Case& c : cases) {
    const app::service::ReportList list = app::service::reportMatters(
        env, app::service::directAccess(opened.store), opened.firm, june, c.chart, c.key, 200);
    std::vector<std::string> ids;
    for (const auto& s : list.matters) ids.push_back(s.id);
    EXPECT_EQ(ids, c.ids) << c.chart << " " << c.key;
    EXPECT_EQ(list.heading, c.heading);
  }
  for (const auto& [chart, key] : std::vector<std::pair<std::string, std::string>>{
           {"hour", "24"}, {"day", "2026-06-15"}, {"area", "nowhere"}, {"pie", "x"}})
    EXPECT_THROW(app::service::reportMatters(env, app::service::directAccess(opened.store),
                                             opened.firm, june, chart, key, 200),
                 app::OperationError)
        << chart;
}

// The shared store gets its rows as `store migrate` copies the file: the same report there.
TEST_F(ReportTest, ASharedStoreGivesTheSameReport) {
  const auto cluster = testing::postgresCluster();
  if (!cluster) GTEST_SKIP() << "no PostgreSQL cluster was started for this run";
  const std::string address = testing::freshPostgresDatabase(*cluster);
  const std::vector<std::pair<std::string, std::string>> periods = {{"2026-06-01", "2026-06-14"},
                                                                    {"2026-05-31", "2026-06-30"}};
  std::vector<Json> onFile;
  for (const auto& [from, to] : periods)
    onFile.push_back(reportOf({"report", "--from", from, "--to", to, "--json"}));
  const testing::CliResult copied = cli({"store", "migrate", "--to", address});
  ASSERT_EQ(copied.status, 0) << copied.err;
  for (std::size_t i = 0; i < periods.size(); ++i) {
    const auto& [from, to] = periods[i];
    EXPECT_EQ(reportOf({"--store", address, "report", "--from", from, "--to", to, "--json"}),
              onFile[i]);
    EXPECT_GT(onFile[i]["calls"].get<int>(), 0);
  }
}

// A workspace of the version before gets the report's rows from its records on opening.
TEST_F(ReportTest, AnOlderWorkspaceIsCountedAfterItsUpgrade) {
  const Json before = reportOf({"report", "--from", "2026-06-01", "--to", "2026-06-14", "--json"});
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((local().dataDir / "ordovan-firm.sqlite3").c_str(), &db), SQLITE_OK);
  const std::string older =
      "DROP TABLE matter_reports; DROP TABLE matter_report_deadlines; "
      "PRAGMA user_version = 12;";  // the version before the intake report's tables
  ASSERT_EQ(sqlite3_exec(db, older.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  EXPECT_EQ(reportOf({"report", "--from", "2026-06-01", "--to", "2026-06-14", "--json"}), before);
}

TEST(ReportText, DurationsAndPercents) {
  const std::pair<std::int64_t, const char*> durations[] = {
      {0, "under a minute"}, {59, "under a minute"}, {60, "1 min"},
      {3599, "59 min"},      {3600, "1 h"},          {7260, "2 h 1 min"},
      {86400, "1 day"},      {97200, "1 day 3 h"},   {3 * 86400 + 59, "3 days"}};
  for (const auto& [secs, text] : durations) EXPECT_EQ(app::service::durationText(secs), text);
  EXPECT_EQ(app::service::percentOf(1, 3), 33);
  EXPECT_EQ(app::service::percentOf(2, 3), 67);
  EXPECT_EQ(app::service::percentOf(1, 8), 13);  // 12.5 rounds up
  EXPECT_EQ(app::service::percentOf(0, 0), 0);
}

}  // namespace
}  // namespace ordovan
