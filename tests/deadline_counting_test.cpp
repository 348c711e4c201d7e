// The inspector's deadline card shows how the date was reached and, when the date falls on a day
// the courts are closed, the next business day the rules could carry it to. The deadlines come
// from the rule table itself, so a change to either side shows here.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "analysis/deadlines.hpp"
#include "app/view_models.hpp"
#include "text/calendar.hpp"

namespace ordovan::app {
namespace {

const Zones kZones{"America/New_York", "UTC"};

DateMention mention(const std::string& kind, const std::string& date, Citation cite) {
  DateMention m;
  m.kind = kind;
  m.date = date;
  m.spoken = date;
  m.cite = std::move(cite);
  return m;
}

struct Case {
  const char* what;
  const char* area;
  std::optional<std::string> state;
  bool motorVehicle;
  const char* kind;  // the date the caller gave
  const char* date;
  const char* ruleId;
  const char* counting;
  std::optional<std::string> carried;
};

const Case kCases[] = {
    {"a weekday", "personal-injury", "FL", true, "incident", "2026-06-10", "fl-pip-14d",
     "June 10, 2026 (incident, line 5) + 14 days = Wednesday, June 24, 2026", std::nullopt},
    {"a Saturday", "personal-injury", "FL", true, "incident", "2026-06-13", "fl-pip-14d",
     "June 13, 2026 (incident, line 5) + 14 days = Saturday, June 27, 2026",
     "Next business day: Monday, June 29, 2026"},
    {"Thanksgiving under Florida rules: the day after and the weekend are closed too",
     "personal-injury", "FL", true, "incident", "2026-11-12", "fl-pip-14d",
     "November 12, 2026 (incident, line 5) + 14 days = Thursday, November 26, 2026",
     "Next business day: Monday, November 30, 2026"},
    {"Thanksgiving under federal rules: the day after is a business day", "immigration", "FL",
     false, "decision", "2026-10-27", "bia-appeal-30d",
     "October 27, 2026 (decision, line 5) + 30 days = Thursday, November 26, 2026",
     "Next business day: Friday, November 27, 2026"},
    {"the day after Thanksgiving under Florida rules", "personal-injury", "FL", true, "incident",
     "2026-11-13", "fl-pip-14d",
     "November 13, 2026 (incident, line 5) + 14 days = Friday, November 27, 2026",
     "Next business day: Monday, November 30, 2026"},
    {"the day after Thanksgiving under federal rules", "immigration", "FL", false, "decision",
     "2026-10-28", "bia-appeal-30d",
     "October 28, 2026 (decision, line 5) + 30 days = Friday, November 27, 2026", std::nullopt},
    {"Memorial Day, a year after an arrival", "immigration", std::nullopt, false, "entry",
     "2026-05-31", "asylum-1y", "May 31, 2026 (entry, line 5) + 1 year = Monday, May 31, 2027",
     "Next business day: Tuesday, June 1, 2027"},
    {"a Sunday Independence Day, observed on the Monday after", "personal-injury", "FL", true,
     "incident", "2027-06-20", "fl-pip-14d",
     "June 20, 2027 (incident, line 5) + 14 days = Sunday, July 4, 2027",
     "Next business day: Tuesday, July 6, 2027"},
    {"the observed Monday itself", "personal-injury", "FL", true, "incident", "2027-06-21",
     "fl-pip-14d", "June 21, 2027 (incident, line 5) + 14 days = Monday, July 5, 2027",
     "Next business day: Tuesday, July 6, 2027"},
    {"a Saturday Independence Day, observed on the Friday before", "immigration", "FL", false,
     "decision", "2026-06-03", "bia-appeal-30d",
     "June 3, 2026 (decision, line 5) + 30 days = Friday, July 3, 2026",
     "Next business day: Monday, July 6, 2026"},
    {"Christmas on a Monday, two years on", "personal-injury", "FL", false, "incident",
     "2026-12-25", "fl-negligence-2y",
     "December 25, 2026 (incident, line 5) + 2 years = Monday, December 25, 2028",
     "Next business day: Tuesday, December 26, 2028"},
    {"a caller's court date on a Florida holiday", "family", "FL", false, "court", "2026-11-26",
     "court-date-stated", "November 26, 2026 (court, line 5) = Thursday, November 26, 2026",
     "Next business day: Monday, November 30, 2026"},
    {"a caller's court date in a state whose holidays are not held", "family", "TX", false, "court",
     "2026-11-26", "court-date-stated",
     "November 26, 2026 (court, line 5) = Thursday, November 26, 2026", std::nullopt},
    {"a weekend still counts in that state", "family", "TX", false, "court", "2026-11-28",
     "court-date-stated", "November 28, 2026 (court, line 5) = Saturday, November 28, 2026",
     "Next business day: Monday, November 30, 2026"},
};

TEST(DeadlineCounting, TheCardShowsTheSumAndWhereAClosedDayCouldCarryIt) {
  for (const Case& c : kCases) {
    analysis::DeadlineContext context;
    context.area = c.area;
    context.state = c.state;
    context.motorVehicle = c.motorVehicle;
    context.dates = {mention(c.kind, c.date, {5})};
    Matter m;
    m.id = "m1";
    m.facts.state = c.state;
    m.deadlines = analysis::computeDeadlines(context);
    const Deadline before = [&] {
      for (const Deadline& d : m.deadlines)
        if (d.ruleId == c.ruleId) return d;
      return Deadline{};
    }();
    ASSERT_EQ(before.ruleId, c.ruleId) << c.what;
    const Json items = inspectorView(m, "2026-06-01", Busy::none, kZones)["deadlines"]["items"];
    const Json* item = nullptr;
    for (const Json& i : items)
      if (i["id"] == before.id) item = &i;
    ASSERT_NE(item, nullptr) << c.what;
    EXPECT_EQ((*item)["counting"], c.counting) << c.what;
    if (c.carried) {
      EXPECT_EQ((*item)["carried"], *c.carried) << c.what;
      EXPECT_EQ((*item)["carriedMark"], "verify") << c.what;
    } else {
      EXPECT_FALSE(item->contains("carried")) << c.what;
    }
    EXPECT_EQ((*item)["due"], text::longDateWithWeekday(before.due))
        << c.what << ": the due date shown is the record's, never the carried one";
  }
}

TEST(DeadlineCounting, SeveralCitedLinesAreAllNamed) {
  analysis::DeadlineContext context;
  context.area = "personal-injury";
  context.motorVehicle = true;
  context.dates = {mention("incident", "2026-06-10", {5, 7})};
  Matter m;
  m.deadlines = analysis::computeDeadlines(context);
  const Json items = inspectorView(m, "2026-06-01", Busy::none, kZones)["deadlines"]["items"];
  bool seen = false;
  for (const Json& i : items) {
    if (i["id"] != "fl-pip-14d:2026-06-10") continue;
    seen = true;
    EXPECT_EQ(i["counting"],
              "June 10, 2026 (incident, lines 5, 7) + 14 days = Wednesday, June 24, 2026");
  }
  EXPECT_TRUE(seen);
}

// A record the table no longer gives (kept from an older table, or changed by hand) shows no
// counting rather than a sum that does not add up.
TEST(DeadlineCounting, ARecordThatDisagreesWithTheTableShowsNone) {
  struct Bad {
    const char* what;
    Deadline d;
  };
  const Bad cases[] = {
      {"unknown rule",
       {"gone-rule:2026-06-10", "Gone", "2026-06-24", "b", "r", "gone-rule", {5}, true}},
      {"due date the rule would not give",
       {"fl-pip-14d:2026-06-10", "PIP", "2026-06-25", "b", "r", "fl-pip-14d", {5}, true}},
      {"no trigger date in the id",
       {"fl-pip-14d", "PIP", "2026-06-24", "b", "r", "fl-pip-14d", {5}, true}},
      {"a trigger date that is not one",
       {"fl-pip-14d:2026-02-30", "PIP", "2026-03-16", "b", "r", "fl-pip-14d", {5}, true}},
  };
  for (const Bad& c : cases) {
    Matter m;
    m.deadlines = {c.d};
    const Json item = inspectorView(m, "2026-06-01", Busy::none, kZones)["deadlines"]["items"][0];
    EXPECT_FALSE(item.contains("counting")) << c.what;
    EXPECT_FALSE(item.contains("carried")) << c.what;
    EXPECT_EQ(item["due"], text::longDateWithWeekday(c.d.due)) << c.what;
  }
}

}  // namespace
}  // namespace ordovan::app
