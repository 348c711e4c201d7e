// The docket's calendar file: what the app service puts in it, read back with libical, and the
// command's file read by python3-icalendar under zones far east and far west of the firm, so
// that an all-day event that slipped a day in either would show.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <libical/ical.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "app/docket.hpp"
#include "records/json.hpp"
#include "support/cli_runner.hpp"
#include "support/fixed_environment.hpp"
#include "support/temp_dir.hpp"
#include "workspace/sample.hpp"

namespace ordovan {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// One event as libical reads it.
struct Event {
  std::string date;  // DTSTART, YYYY-MM-DD
  bool allDay = false;
  std::string summary, description, stamp;
  std::vector<int> alarmDays;  // each alarm's trigger, in days (negative: before)
};

// Takes only the calendar fields and converts no zone, so the day is the one written in the file.
// Any time of day is dropped here, which is why readEvents keeps allDay apart.
std::string isoDate(const icaltimetype& t) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", t.year, t.month, t.day);
  return buf;
}

// Parses the text with libical and copies what the tests compare into a map keyed by UID. Two
// events with one UID become a single entry, so a map smaller than the calendar's own event count
// gives a duplicate away.
std::map<std::string, Event> readEvents(const std::string& ics) {
  std::map<std::string, Event> out;
  icalcomponent* root = icalparser_parse_string(ics.c_str());
  // EXPECT rather than ASSERT, because gtest's ASSERT macros return void and cannot stand in a
  // function with a result. The plain return after it stops a failed parse from being walked.
  EXPECT_NE(root, nullptr);
  if (root == nullptr) return out;
  // libical keeps the place of a first/next walk inside the component walked. The alarm loop below
  // walks ev, not root, so it does not disturb this one.
  for (icalcomponent* ev = icalcomponent_get_first_component(root, ICAL_VEVENT_COMPONENT);
       ev != nullptr; ev = icalcomponent_get_next_component(root, ICAL_VEVENT_COMPONENT)) {
    Event e;
    const icaltimetype start = icalcomponent_get_dtstart(ev);
    e.date = isoDate(start);
    // is_date is set when DTSTART holds a bare date with no time, which is what makes the event an
    // all-day one.
    e.allDay = start.is_date != 0;
    e.summary = icalcomponent_get_summary(ev);
    e.description = icalcomponent_get_description(ev);
    // libical owns the returned text and reuses its buffers, so it is copied into a string at
    // once.
    e.stamp = icaltime_as_ical_string(icalcomponent_get_dtstamp(ev));
    for (icalcomponent* a = icalcomponent_get_first_component(ev, ICAL_VALARM_COMPONENT);
         a != nullptr; a = icalcomponent_get_next_component(ev, ICAL_VALARM_COMPONENT)) {
      const icaltriggertype t =
          icalproperty_get_trigger(icalcomponent_get_first_property(a, ICAL_TRIGGER_PROPERTY));
      // The trigger is relative, its duration in seconds: seven days before is -604800, and
      // -604800 / 86400 = -7. Division drops part days toward zero, so a day and an hour before
      // (-90000) would also read as -1.
      e.alarmDays.push_back(icaldurationtype_as_int(t.duration) / 86400);
    }
    // emplace keeps the first event of a UID and ignores later ones.
    out.emplace(icalcomponent_get_uid(ev), e);
  }
  // Frees the whole tree, with the components and texts reached through it. Nothing in the map may
  // point into it, hence the std::string members of Event.
  icalcomponent_free(root);
  return out;
}

// A deadline whose basis and rule carry commas, semicolons, a section sign and dashes. iCalendar
// escapes commas and semicolons and folds long lines, so these texts come back whole only if the
// writer does both correctly.
Deadline deadline(const std::string& id, const std::string& title, const std::string& due) {
  Deadline d;
  d.id = id;
  d.title = title;
  d.due = due;
  d.basis =
      "14 days after the accident (November 12, 2026) — falls on Thanksgiving Day, a legal "
      "holiday; the time-computation rules may carry it to the next business day";
  d.rule = "§ 627.736(1)(a), Fla. Stat. — PIP, within 14 days; a comma, a semicolon";
  // The part before the colon: "fl-pip-14d:2026-11-12" gives "fl-pip-14d". An id with no colon
  // would be taken whole, since substr clamps npos to the end.
  d.ruleId = id.substr(0, id.find(':'));
  d.sourceLine = {5};
  return d;
}

// Opens the sample workspace in a temporary directory and adds one open matter and three that are
// not. Tests reach the service through access() and mostly through calendar(), with a fixed clock,
// so stamps can be compared exactly.
class DocketCalendarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened =
        app::service::openWorkspace(workspace::Locations{dir_ / "data", dir_ / "config"},
                                    workspace::Workspace::sample, app::systemEnvironment());
    store_.emplace(std::move(opened.store));
    // Every added matter starts as a copy of this sample one. Fields that add() does not set, the
    // next action among them, carry over, which is where m_open's next-action event comes from.
    const Matter seed = *store_->findMatter("OV-2026-0019");
    const auto add = [&](const std::string& id, const std::string& no, const std::string& status,
                         std::vector<Deadline> deadlines) {
      Matter m = seed;
      m.id = id;
      m.no = no;
      m.status = status;
      m.title = "Tillery — truck collision, Golden Glades";
      m.deadlines = std::move(deadlines);
      store_->putMatter(m);
    };
    // Three deadlines, of which two can become events: February 30 is no calendar date. The date
    // in an id is not the due date: the asylum id says 2027-12-25 and its due date is a year
    // later.
    add("m_open", "OV-2026-0101", "new",
        {deadline("fl-pip-14d:2026-11-12", "PIP initial-treatment window (14 days)", "2026-11-26"),
         deadline("asylum-1y:2027-12-25", "Asylum one-year filing deadline", "2028-12-25"),
         deadline("bad:2026-02-30", "A date its month lacks", "2026-02-30")});
    // Each of these has a valid deadline and the copied next action, so only its status can keep
    // it out. One that leaked in would raise the event count by two.
    for (const auto& [id, no, status] : {std::tuple{"m_closed", "OV-2026-0102", "closed"},
                                         std::tuple{"m_declined", "OV-2026-0103", "declined"},
                                         std::tuple{"m_referred", "OV-2026-0104", "referred"}})
      add(id, no, status, {deadline("fl-pip-14d:2026-11-20", "Left out", "2026-12-04")});
  }
  app::StoreAccess access() { return app::service::directAccess(*store_); }
  // Without wanted the whole docket is made; with it, one matter, named by id or number. The
  // result is empty when no such matter exists, while a matter that is not open throws
  // OperationError.
  std::optional<app::service::DocketCalendar> calendar(const char* now,
                                                       std::optional<std::string> wanted = {}) {
    return app::service::docketCalendar(testing::fixedEnvironment(now), access(), wanted,
                                        app::service::MatterName::idOrNumber);
  }

  // Declared before store_ so that it is destroyed after it: the store is closed while its
  // directory object still lives.
  testing::TempDir dir_;
  std::optional<workspace::WorkspaceStore> store_;
};

// Reads the whole docket back and checks the rules common to all events, then the exact text of
// one deadline and one next action, then a second calendar made nineteen days later.
TEST_F(DocketCalendarTest, OpenMattersGiveAllDayEventsWithRemindersAndStableUids) {
  const auto first = calendar("2026-11-01T12:00:00Z");
  ASSERT_TRUE(first);
  const auto events = readEvents(first->text);
  // The new matter's two real deadlines and next action, and the five sample matters' next
  // actions; nothing of the closed, declined or referred matters, nothing for 2026-02-30.
  EXPECT_EQ(events.size(), 8u);
  // The service's own count. Agreeing with the size of the map, which merges equal UIDs, it also
  // shows that no two events share one.
  EXPECT_EQ(first->events, 8);
  EXPECT_EQ(first->matters, 6);
  for (const auto& [uid, e] : events) {
    SCOPED_TRACE(uid);
    EXPECT_TRUE(e.allDay);
    EXPECT_THAT(e.alarmDays, ElementsAre(-7, -1));
    // The stamp is the fixed clock's time in UTC, written in iCalendar's compact form.
    EXPECT_EQ(e.stamp, "20261101T120000Z");
    EXPECT_THAT(e.summary, ::testing::Not(HasSubstr("Left out")));
  }
  // The UID is built from the deadline's id and the matter's id. Neither the time of making nor
  // the due date as such goes into it. at() throws if the UID is absent, which fails the test.
  const Event& pip = events.at("deadline-fl-pip-14d:2026-11-12.m_open@ordovan.tarrow.org");
  EXPECT_EQ(pip.date, "2026-11-26");
  EXPECT_EQ(pip.summary, "OV-2026-0101 · PIP initial-treatment window (14 days)");
  // The basis and the rule were given without a final period; the calendar adds one to each and
  // sets the parts on lines of their own.
  EXPECT_EQ(pip.description,
            "14 days after the accident (November 12, 2026) — falls on Thanksgiving Day, a legal "
            "holiday; the time-computation rules may carry it to the next business day.\n"
            "Rule: § 627.736(1)(a), Fla. Stat. — PIP, within 14 days; a comma, a semicolon.\n"
            "Matter: Tillery — truck collision, Golden Glades\nVerify this date.");
  EXPECT_EQ(events.at("deadline-asylum-1y:2027-12-25.m_open@ordovan.tarrow.org").date,
            "2028-12-25");
  const Event& next = events.at("next-action.m_open@ordovan.tarrow.org");
  // The copied next action keeps the sample's date. It lies before the fixed clock's November 1,
  // so an entry already past is still in the calendar.
  EXPECT_EQ(next.date, "2026-09-23");
  EXPECT_EQ(next.summary,
            "OV-2026-0101 · Next action: Request the store's incident report and camera footage.");
  EXPECT_EQ(next.description,
            "Set by the responsible attorney.\nMatter: Tillery — truck collision, Golden Glades");

  // Made again later: the same events under the same UIDs, only the stamp moves on.
  const auto again = readEvents(calendar("2026-11-20T08:30:00Z")->text);
  // Equal sizes here, with each earlier UID found again in the loop below, prove that the two sets
  // of UIDs are the same.
  ASSERT_EQ(again.size(), events.size());
  for (const auto& [uid, e] : events) {
    SCOPED_TRACE(uid);
    // ASSERT, because the at() calls below would throw on a missing UID and hide which one it was.
    ASSERT_TRUE(again.contains(uid));
    EXPECT_EQ(again.at(uid).date, e.date);
    EXPECT_EQ(again.at(uid).description, e.description);
    EXPECT_EQ(again.at(uid).stamp, "20261120T083000Z");
  }
}

// Covers the three answers to a named matter: an open one gives its events, an unknown one gives
// an empty result, and one that is not open throws with a message saying why.
TEST_F(DocketCalendarTest, OneMatterByNumberAndTheMattersLeftOut) {
  const auto one = calendar("2026-11-01T12:00:00Z", "OV-2026-0101");
  ASSERT_TRUE(one);
  // Two deadlines and the next action; the February 30 deadline is left out here too.
  EXPECT_EQ(readEvents(one->text).size(), 3u);
  EXPECT_FALSE(calendar("2026-11-01T12:00:00Z", "OV-2099-0001"));
  for (const auto& [no, said] :
       {std::pair{"OV-2026-0102", "OV-2026-0102 is closed: the calendar holds open matters only."},
        std::pair{"OV-2026-0104",
                  "OV-2026-0104 is referred out: the calendar holds open matters only."}}) {
    try {
      // Must throw. If it returns, the next line records the failure; an exception of another type
      // escapes the catch and fails the test as well.
      calendar("2026-11-01T12:00:00Z", no);
      ADD_FAILURE() << no << " gave a calendar";
    } catch (const app::OperationError& e) {
      EXPECT_EQ(e.kind, app::OperationError::Kind::invalid);
      EXPECT_EQ(std::string(e.what()), said);
    }
  }
}

// "Add to calendar" gives the one event the docket gives that deadline, so a calendar that holds
// both keeps one; "Export the docket" saves the docket's own events and replaces its file.
TEST_F(DocketCalendarTest, SavedFilesHoldTheDocketsOwnEventsAndAreRevealed) {
  // The test does not create this folder, so the first save has to.
  const fs::path folder = dir_ / "Deliverables";
  std::vector<std::string> revealed;
  app::Environment env = testing::fixedEnvironment("2026-11-01T12:00:00Z");
  // The first callback says where to save, the second is told of each saved file. Both capture
  // locals by reference, so folder and revealed must outlive env.
  env.save = {[&] { return folder.string(); },
              [&](const std::string& path) { revealed.push_back(path); }};
  const auto docket = readEvents(calendar("2026-11-01T12:00:00Z")->text);

  const auto one = app::service::saveDeadlineCalendar(
      env, access(), "m_open", app::service::MatterName::id, "fl-pip-14d:2026-11-12");
  ASSERT_TRUE(one);
  const fs::path onePath =
      folder / "OV-2026-0101" / "OV-2026-0101 Tillery — PIP initial-treatment window (14 days).ics";
  EXPECT_EQ(one->path, onePath.string());
  const auto oneEvents = readEvents(testing::readFile(onePath));
  // Must hold before begin() is dereferenced below. The names bound there refer into oneEvents and
  // do not copy it.
  ASSERT_EQ(oneEvents.size(), 1u);
  const auto& [uid, event] = *oneEvents.begin();
  ASSERT_TRUE(docket.contains(uid)) << uid;
  EXPECT_EQ(event.date, docket.at(uid).date);
  EXPECT_EQ(event.description, docket.at(uid).description);
  EXPECT_EQ(event.alarmDays, docket.at(uid).alarmDays);

  const fs::path all = folder / "Harbor & Vale, PLLC — docket.ics";
  Firm firm;
  firm.name = "Harbor & Vale, PLLC";
  // The second round saves to the same path. Still finding eight events shows that the file was
  // replaced; an appended file or a second name would fail.
  for (int round = 0; round < 2; ++round) {
    const auto saved = app::service::saveDocketCalendar(env, access(), firm);
    EXPECT_EQ(saved.path, all.string());
    EXPECT_EQ(saved.events, 8);
    const auto events = readEvents(testing::readFile(all));
    ASSERT_EQ(events.size(), docket.size());
    for (const auto& [id, e] : docket) EXPECT_EQ(events.at(id).date, e.date) << id;
  }
  // One call per save, in the order of the saves, the replacing one included.
  EXPECT_THAT(revealed, ElementsAre(onePath.string(), all.string(), all.string()));

  // What is refused saves nothing.
  struct Refused {
    const char* matter;
    const char* deadline;
    const char* said;
  };
  // Three separate grounds for refusal: an open matter without that deadline, a deadline whose
  // date does not exist, and a matter that is closed.
  const Refused refused[] = {
      {"m_open", "fl-pip-14d:1999-01-01", "OV-2026-0101 has no deadline fl-pip-14d:1999-01-01."},
      {"m_open", "bad:2026-02-30", "The deadline bad:2026-02-30 has no calendar date."},
      {"m_closed", "fl-pip-14d:2026-11-20",
       "OV-2026-0102 is closed: the calendar holds open matters only."},
  };
  for (const Refused& r : refused) {
    try {
      app::service::saveDeadlineCalendar(env, access(), r.matter, app::service::MatterName::id,
                                         r.deadline);
      ADD_FAILURE() << r.deadline << " was saved";
    } catch (const app::OperationError& e) {
      EXPECT_EQ(e.kind, app::OperationError::Kind::invalid);
      EXPECT_EQ(std::string(e.what()), r.said);
    }
  }
  // An unknown matter gives an empty result and no exception, as in calendar().
  EXPECT_FALSE(
      app::service::saveDeadlineCalendar(env, access(), "nope", app::service::MatterName::id, "x"));
  // Still the three saves from above, so no refusal revealed anything. The closed matter's folder
  // was not even created.
  EXPECT_EQ(revealed.size(), 3u);
  EXPECT_FALSE(fs::exists(folder / "OV-2026-0102"));
}

// Standard output of a shell command, and its status.
std::pair<int, std::string> shell(const std::string& command) {
  std::string out;
  // Folding standard error into the output puts a Python traceback into the failure message of
  // pythonReading.
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return {-1, out};
  char buf[4096];
  // Appends by length, so the buffer needs no terminator; fread returning 0 ends the loop at end
  // of file or on an error.
  for (std::size_t n; (n = fread(buf, 1, sizeof buf, pipe)) > 0;) out.append(buf, n);
  const int raw = pclose(pipe);
  // The exit code means something only after a normal exit. A command killed by a signal reports
  // -1, like one that could not be started.
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, out};
}

// "uid<TAB>kind<TAB>date<TAB>triggers" lines of python3-icalendar's reading, under `zone`.
std::vector<std::string> pythonReading(const fs::path& ics, const std::string& zone) {
  // The TZ prefix holds for this one process alone. The zone goes in unquoted, so it must be a
  // plain zone name; the paths are quoted because they may hold spaces.
  const auto [status, output] =
      shell("TZ=" + zone + " /usr/bin/python3 " +
            testing::shellQuoted(std::string(ORDOVAN_SOURCE_DIR) + "/tests/ics_events.py") + " " +
            testing::shellQuoted(ics.string()));
  EXPECT_EQ(status, 0) << "python3-icalendar (scripts/bootstrap installs it):\n" << output;
  std::vector<std::string> lines;
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // Sorted like the expected list, so that the order of events in the file does not matter while a
  // missing or doubled one still does.
  std::sort(lines.begin(), lines.end());
  return lines;
}

// Runs the command from end to end: files a call, builds the expected lines from the records, then
// writes the calendar in two zones and has both readers read each file.
TEST(DocketCalendarCli, EveryEventOnItsDayInAnyZoneAndTheSameUidsEachTime) {
  testing::TempDir dir;
  const fs::path data = dir / "data";
  const fs::path call = fs::path(ORDOVAN_SOURCE_DIR) / "tests/fixtures/calls/personal-injury.txt";
  ASSERT_EQ(testing::runCli(data, dir.path(),
                            {"add-call", call.string(), "--at", "2026-03-09T10:00", "--workspace",
                             "sample", "--now", "2026-03-09T15:30:00Z"})
                .status,
            0);
  // What each open matter's record says, from its own JSON.
  std::vector<std::string> expected;
  // The expected lines come from list and show, not from the calendar command, so an error in the
  // calendar cannot slip into both sides.
  const Json list =
      parseJson(testing::runCli(data, dir.path(), {"list", "--json", "--workspace", "sample"}).out);
  for (const Json& row : list) {
    const Json m = parseJson(
        testing::runCli(data, dir.path(), {"show", row.at("no"), "--workspace", "sample"}).out);
    const std::string id = m.at("id");
    for (const Json& d : m.at("deadlines"))
      expected.push_back("deadline-" + d.at("id").get<std::string>() + "." + id +
                         "@ordovan.tarrow.org\tdate\t" + d.at("due").get<std::string>() +
                         "\t-7,-1");
    expected.push_back("next-action." + id + "@ordovan.tarrow.org\tdate\t" +
                       m.at("nextAction").at("due").get<std::string>() + "\t-7,-1");
  }
  std::sort(expected.begin(), expected.end());
  // Fixes the number outright: if the list came back empty, the comparisons below would otherwise
  // pass with nothing in them.
  ASSERT_EQ(expected.size(), 8u);  // the call's two deadlines and six next actions

  std::vector<std::vector<std::string>> readings;
  // The two clocks fall on different local days: 23:30 UTC is 13:30 on March 9 in Honolulu, and
  // 14:45 UTC is 23:45 on March 10 in Tokyo. A date moved by either zone would differ from the
  // record.
  for (const auto& [zone, now] : {std::pair{"Pacific/Honolulu", "2026-03-09T23:30:00Z"},
                                  std::pair{"Asia/Tokyo", "2026-03-10T14:45:00Z"}}) {
    SCOPED_TRACE(zone);
    const fs::path ics = dir / (std::string("docket-") + (zone[0] == 'P' ? "hnl" : "tyo") + ".ics");
    // The command runs under the same zone that pythonReading uses below, so a slip in writing or
    // in reading would show.
    const auto r = testing::runCli(
        data, dir.path(),
        {"calendar", "--all", "-o", ics.string(), "--workspace", "sample", "--now", now}, "",
        std::string("TZ=") + zone);
    // Leaves the test on failure, so after the loop readings is sure to hold two entries.
    ASSERT_EQ(r.status, 0) << r.err;
    // The summary line goes to standard error, which leaves standard output to the calendar itself
    // when no -o is given.
    EXPECT_EQ(r.err, "8 events of 6 matters written to " + ics.string() + "\n");
    readings.push_back(pythonReading(ics, zone));
    EXPECT_EQ(readings.back(), expected);
    EXPECT_EQ(readEvents(testing::readFile(ics)).size(), expected.size());
  }
  EXPECT_EQ(readings[0], readings[1]);

  // Standard output without -o; a matter that is not there, and two at once, are refused.
  const auto one =
      testing::runCli(data, dir.path(), {"calendar", "OV-2026-0019", "--workspace", "sample"});
  EXPECT_EQ(one.status, 0) << one.err;
  EXPECT_EQ(readEvents(one.out).size(), 1u);
  const auto missing =
      testing::runCli(data, dir.path(), {"calendar", "OV-2099-0001", "--workspace", "sample"});
  // Status 1 is for a matter that cannot be found; status 2, below, is for arguments that
  // contradict each other.
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "ordovan: No matter OV-2099-0001 in this workspace.\n");
  EXPECT_EQ(testing::runCli(data, dir.path(), {"calendar", "--all", "OV-2026-0019"}).status, 2);
}

}  // namespace
}  // namespace ordovan
