/*
 * Runs hand-built call analyses through qualify and raiseEscalations and compares decision, level,
 * exact wording and cited line with fixed expectations. callWith makes the starting record, and
 * the tests then add further facts, injuries or answers to it before handing it over. The day of
 * the call and the due dates are passed in as texts, so the escalation results do not depend on
 * the day the tests run. nextBusinessMorning needs no record and is checked from a table of dates
 * and hours.
 */
#include "analysis/qualify.hpp"

#include <gtest/gtest.h>

#include "analysis/facts.hpp"
#include "records/tables.hpp"

using namespace ordovan;
using namespace ordovan::analysis;

namespace {

AnalysisResult callWith(const std::string& area, const std::string& callerSays,
                        std::optional<std::string> state = std::nullopt) {
  AnalysisResult r;
  r.area = area;
  r.areaCite = {4};
  r.facts.narrative = callerSays;
  r.facts.narrativeCite = Citation{4};
  r.facts.state = std::move(state);
  r.facts.locationCite = Citation{6};
  AnswerGroup g;
  g.key = QuestionKey::narrative;
  g.q = {3, "agent", "What happened?", std::nullopt};
  g.a = {{4, "caller", callerSays, std::nullopt}};
  r.qa = {g};
  return r;
}

}  // namespace

TEST(Qualify, DefaultFirmDecisions) {
  const Firm firm = defaultFirmProfile();
  struct Case {
    std::string area, says;
    std::optional<std::string> state;
    std::string decision, reason;
    std::optional<Citation> cite;
  } cases[] = {
      {"personal-injury", "I was rear-ended.", "FL", "in",
       "Personal injury in FL — inside the firm's practice areas and service area.", Citation{4}},
      {"personal-injury", "I was rear-ended.", std::nullopt, "in",
       "Personal injury in FL — inside the firm's practice areas; location to confirm.",
       Citation{4}},
      {"personal-injury", "I was rear-ended.", "GA", "refer",
       "Personal injury, but it arose in GA; the firm practices in FL. Refer to counsel there.",
       Citation{6}},
      {"employment", "My boss fired me.", std::nullopt, "refer",
       "Employment is not one of the firm's practice areas (Personal injury, Family law, Criminal "
       "defense, Immigration). Refer out.",
       Citation{4}},
      {"personal-injury", "I'm an existing client and I was rear-ended.", "FL", "out",
       "Caller describes an existing matter with the firm — route to the matter's attorney, not "
       "intake.",
       Citation{4}},
      {"family", "Opposing counsel here about the divorce.", "FL", "out",
       "Caller is on the other side of a matter (counsel or carrier), not a prospective client.",
       Citation{4}},
      {"real-estate", "I'm selling my house.", "FL", "out",
       "Vendor or solicitation call, not a prospective client.", std::nullopt},
      {"personal-injury", "We do advertising for firms.", "FL", "out",
       "Vendor or solicitation call, not a prospective client.", std::nullopt},
      {"other", "Hello?", std::nullopt, "refer",
       "The call did not describe a matter clearly enough to place it in a practice area — review "
       "the transcript.",
       Citation{4}},
  };
  for (const Case& c : cases) {
    const Qualification q = qualify(callWith(c.area, c.says, c.state), firm);
    EXPECT_EQ(q.decision, c.decision) << c.says;
    EXPECT_EQ(q.reason, c.reason) << c.says;
    EXPECT_EQ(q.cite, c.cite) << c.says;
    // A vendor call loses the area it came with: the advertising row goes in as personal-injury
    // and must come back as other. The remaining rows keep theirs.
    const bool vendor = c.reason.rfind("Vendor", 0) == 0;
    EXPECT_EQ(q.area, vendor ? "other" : c.area);
  }
}

TEST(Qualify, OnlyCallerLinesCount) {
  AnalysisResult r = callWith("personal-injury", "I was rear-ended.", "FL");
  r.qa[0].a.push_back({5, "agent", "Are you selling anything?", std::nullopt});
  EXPECT_EQ(qualify(r, defaultFirmProfile()).decision, "in");
}

TEST(Escalations, RaisedInOrder) {
  AnalysisResult r = callWith("personal-injury", "He hit me with the car.");
  r.facts.injuries = {{"I sprained a finger.", "minor", {7}}, {"I broke my arm.", "severe", {8}}};
  r.facts.custody = true;
  r.facts.custodyCite = Citation{9};
  r.facts.noTreatmentYet = true;
  r.facts.treatmentCite = Citation{10};
  r.facts.minorsInvolved = true;
  std::vector<Deadline> deadlines(4);
  deadlines[0].title = "A";
  deadlines[0].due = "2026-06-09";  // before the call: nothing
  deadlines[1].title = "B";
  deadlines[1].due = "2026-06-24";
  deadlines[1].sourceLine = {4};
  deadlines[2].title = "C";
  deadlines[2].due = "2026-07-10";
  deadlines[3].title = "D";
  deadlines[3].due = "2026-07-11";  // 31 days: nothing
  const auto e = raiseEscalations(r, deadlines, "2026-06-10");
  // A wrong count stops the test here, since the loop below indexes seven entries.
  ASSERT_EQ(e.size(), 7u);
  const std::pair<std::string, std::string> expected[] = {
      {"urgent", "Serious injury reported: I broke my arm."},
      {"urgent", "Someone is in custody right now."},
      {"urgent", "B falls on June 24, 2026 — 14 days from now (verify)."},
      {"soon", "C falls on July 10, 2026 — 30 days from now (verify)."},
      {"soon", "Caller has not been seen by a doctor yet."},
      {"soon", "A minor is involved."},
      {"urgent", "Caller described a safety risk."},
  };
  for (std::size_t i = 0; i < 7; ++i) {
    EXPECT_EQ(e[i].level, expected[i].first);
    EXPECT_EQ(e[i].reason, expected[i].second);
  }
  EXPECT_EQ(e[0].cite, Citation{8});
  EXPECT_EQ(e[2].cite, Citation{4});
}

// The death flag is enough by itself, with an empty injury list, and its entry carries no cite. A
// deadline one day off must read "1 day", not "1 days".
TEST(Escalations, OneDayAndDeathWithoutSevereInjury) {
  AnalysisResult r = callWith("personal-injury", "My father died.");
  r.death = true;
  std::vector<Deadline> d(1);
  d[0].title = "Notice";
  d[0].due = "2026-06-11";
  const auto e = raiseEscalations(r, d, "2026-06-10");
  ASSERT_EQ(e.size(), 2u);
  EXPECT_EQ(e[0].reason, "A death was reported on the call.");
  EXPECT_FALSE(e[0].cite.has_value());
  EXPECT_EQ(e[1].reason, "Notice falls on June 11, 2026 — 1 day from now (verify).");
}

// The cut is at 09:00: hour 8 on a Tuesday gives the same date, hour 9 the next. Friday evening,
// Saturday and Sunday lead to Monday, June 15. The weekday counts from 0 for Sunday and is passed
// beside the date, so a new row must keep the two in step. The last row lands on January 1, so New
// Year's Day counts as a business day.
TEST(NextBusinessMorning, Table) {
  struct Case {
    std::string date;
    int dow, hour;
    std::string expected;
  } cases[] = {
      {"2026-06-09", 2, 8, "2026-06-09"},   // Tuesday 08:59
      {"2026-06-09", 2, 9, "2026-06-10"},   // Tuesday 09:00
      {"2026-06-12", 5, 17, "2026-06-15"},  // Friday evening
      {"2026-06-13", 6, 3, "2026-06-15"},   // Saturday
      {"2026-06-14", 0, 23, "2026-06-15"},  // Sunday
      {"2026-06-15", 1, 6, "2026-06-15"},   // Monday early
      {"2026-12-31", 4, 20, "2027-01-01"},  // across the year
  };
  for (const Case& c : cases)
    EXPECT_EQ(nextBusinessMorning(c.date, c.dow, c.hour), c.expected) << c.date << " " << c.hour;
}
