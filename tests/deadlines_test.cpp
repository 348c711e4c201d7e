#include "analysis/deadlines.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

using ordovan::Citation;
using ordovan::DateMention;
using ordovan::Deadline;
using ordovan::analysis::computeDeadlines;
using ordovan::analysis::DeadlineContext;

namespace {

DateMention mention(const std::string& kind, const std::string& date, Citation cite = {1}) {
  DateMention m;
  m.kind = kind;
  m.date = date;
  m.spoken = date;
  m.cite = std::move(cite);
  return m;
}

DeadlineContext piCall(const std::string& incident) {
  DeadlineContext c;
  c.area = "personal-injury";
  c.dates = {mention("incident", incident)};
  return c;
}

// "ruleId due" for each deadline, in order: compact enough to compare a whole result at once.
std::vector<std::string> summary(const std::vector<Deadline>& ds) {
  std::vector<std::string> out;
  for (const Deadline& d : ds) out.push_back(d.ruleId + " " + d.due);
  return out;
}

}  // namespace

TEST(Deadlines, FloridaCarCrashGivesPipThenNegligenceWithSaturdayNote) {
  DeadlineContext c = piCall("2026-06-10");
  c.state = "FL";
  c.motorVehicle = true;
  c.dates[0].cite = {5};
  const auto ds = computeDeadlines(c);
  ASSERT_EQ(ds.size(), 2u);
  EXPECT_EQ(ds[0].id, "fl-pip-14d:2026-06-10");
  EXPECT_EQ(ds[0].due, "2026-06-24");
  EXPECT_EQ(ds[0].title, "PIP initial-treatment window (14 days)");
  EXPECT_EQ(ds[0].basis, "14 days after the accident (June 10, 2026)");
  EXPECT_EQ(ds[1].id, "fl-negligence-2y:2026-06-10");
  EXPECT_EQ(ds[1].due, "2028-06-10");
  EXPECT_EQ(ds[1].basis,
            "2 years from the incident date (June 10, 2026) — falls on a Saturday; the "
            "time-computation rules may carry it to the next business day");
  EXPECT_EQ(
      ds[1].rule,
      "§ 95.11(5)(a), Fla. Stat. — two years for an action founded on negligence; enacted by ch. "
      "2023-15, Laws of Fla. (HB 837) for causes of action accruing after March 24, 2023 "
      "(formerly numbered § 95.11(4)(a))");
  for (const Deadline& d : ds) {
    EXPECT_EQ(d.sourceLine, (Citation{5}));
    EXPECT_TRUE(d.verify);
  }
}

TEST(Deadlines, ConditionsOfEachRule) {
  struct Case {
    const char* what;
    DeadlineContext context;
    std::vector<std::string> want;
  };
  auto with = [](DeadlineContext c, auto change) {
    change(c);
    return c;
  };
  const DeadlineContext pi = piCall("2025-01-15");  // a Wednesday
  const std::vector<Case> cases = {
      {"cut-over day takes the old four-year period",
       piCall("2023-03-24"),
       {"fl-negligence-4y-pre-hb837 2027-03-24"}},
      {"the day after takes two years", piCall("2023-03-25"), {"fl-negligence-2y 2025-03-25"}},
      {"medical negligence replaces plain negligence",
       with(pi, [](auto& c) { c.medical = true; }),
       {"fl-medmal-2y 2027-01-15"}},
      {"death replaces plain negligence; medical and death both fire",
       with(pi,
            [](auto& c) {
              c.medical = true;
              c.death = true;
            }),
       {"fl-medmal-2y 2027-01-15", "fl-wrongful-death-2y 2027-01-15"}},
      {"another state leaves only federal, immigration and court rules",
       with(pi,
            [](auto& c) {
              c.state = "GA";
              c.motorVehicle = true;
              c.governmentDefendant = true;
            }),
       {}},
      {"federal defendant fires in any state and area",
       with(pi,
            [](auto& c) {
              c.state = "GA";
              c.area = "other";
              c.federalDefendant = true;
            }),
       {"ftca-2y 2027-01-15"}},
      {"government defendant fires in any area in Florida",
       with(pi,
            [](auto& c) {
              c.area = "employment";
              c.governmentDefendant = true;
            }),
       {"fl-sovereign-notice-3y 2028-01-15"}},
      {"negligence needs personal injury", with(pi, [](auto& c) { c.area = "family"; }), {}},
      {"service outside family law is the civil answer",
       [] {
         DeadlineContext c;
         c.area = "other";
         c.dates = {mention("service", "2026-03-02")};
         return c;
       }(),
       {"fl-civil-answer-20d 2026-03-22"}},
      {"service in family law is the family answer",
       [] {
         DeadlineContext c;
         c.area = "family";
         c.dates = {mention("service", "2026-03-02")};
         return c;
       }(),
       {"fl-family-answer-20d 2026-03-22"}},
      {"an arrest gives both speedy-trial periods",
       [] {
         DeadlineContext c;
         c.area = "criminal";
         c.dates = {mention("arrest", "2026-03-02")};
         return c;
       }(),
       {"fl-speedy-trial-misd 2026-05-31", "fl-speedy-trial-felony 2026-08-24"}},
      {"immigration rules ignore the state",
       [] {
         DeadlineContext c;
         c.area = "immigration";
         c.state = "TX";
         c.dates = {mention("entry", "2024-02-29"), mention("decision", "2026-03-02")};
         return c;
       }(),
       {"asylum-1y 2025-02-28", "bia-appeal-30d 2026-04-01"}},
      {"immigration rules need the immigration area",
       [] {
         DeadlineContext c;
         c.area = "criminal";
         c.dates = {mention("decision", "2026-03-02")};
         return c;
       }(),
       {}},
      {"a criminal call in Georgia keeps only the court date",
       [] {
         DeadlineContext c;
         c.area = "criminal";
         c.state = "GA";
         c.dates = {mention("arrest", "2026-03-02"), mention("court", "2026-04-05")};
         return c;
       }(),
       {"court-date-stated 2026-04-05"}},
      {"no trigger kind, no deadlines",
       [] {
         DeadlineContext c;
         c.area = "personal-injury";
         c.dates = {mention("callback", "2026-03-02")};
         return c;
       }(),
       {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(summary(computeDeadlines(c.context)), c.want) << c.what;
  }
}

TEST(Deadlines, LeapDayPeriods) {
  DeadlineContext c = piCall("2024-02-29");
  c.state = "FL";
  EXPECT_EQ(summary(computeDeadlines(c)),
            (std::vector<std::string>{"fl-negligence-2y 2026-02-28"}));
  c.dates = {mention("entry", "2024-02-29")};
  c.area = "immigration";
  EXPECT_EQ(summary(computeDeadlines(c)), (std::vector<std::string>{"asylum-1y 2025-02-28"}));
  DeadlineContext old = piCall("2020-02-29");
  EXPECT_EQ(summary(computeDeadlines(old)),
            (std::vector<std::string>{"fl-negligence-4y-pre-hb837 2024-02-29"}));
}

TEST(Deadlines, SortedByDueThenTableOrder) {
  DeadlineContext c = piCall("2023-03-24");
  c.governmentDefendant = true;
  c.federalDefendant = true;
  EXPECT_EQ(summary(computeDeadlines(c)),
            (std::vector<std::string>{"ftca-2y 2025-03-24", "fl-sovereign-notice-3y 2026-03-24",
                                      "fl-negligence-4y-pre-hb837 2027-03-24"}));
  // Same due date: the table order decides (negligence before the federal claim).
  DeadlineContext tie = piCall("2025-01-15");
  tie.federalDefendant = true;
  EXPECT_EQ(summary(computeDeadlines(tie)),
            (std::vector<std::string>{"fl-negligence-2y 2027-01-15", "ftca-2y 2027-01-15"}));
}

TEST(Deadlines, OnlyTheFirstMentionOfAKindCounts) {
  DeadlineContext c;
  c.area = "personal-injury";
  c.dates = {mention("court", "2026-04-01", {2}), mention("incident", "2023-03-20", {3}),
             mention("incident", "2025-06-01", {4})};
  const auto ds = computeDeadlines(c);
  EXPECT_EQ(summary(ds), (std::vector<std::string>{"court-date-stated 2026-04-01",
                                                   "fl-negligence-4y-pre-hb837 2027-03-20"}));
  EXPECT_EQ(ds[1].sourceLine, (Citation{3}));
  EXPECT_EQ(ds[1].id, "fl-negligence-4y-pre-hb837:2023-03-20");
}

TEST(Deadlines, CourtDateOnASundayCarriesTheNoteButStays) {
  DeadlineContext c;
  c.area = "criminal";
  c.state = "GA";
  c.dates = {mention("court", "2026-03-08")};
  const auto ds = computeDeadlines(c);
  ASSERT_EQ(ds.size(), 1u);
  EXPECT_EQ(ds[0].due, "2026-03-08");
  EXPECT_EQ(ds[0].title, "Court date the caller reported");
  EXPECT_EQ(
      ds[0].basis,
      "Date the caller gave (March 8, 2026) — falls on a Sunday; the time-computation rules may "
      "carry it to the next business day");
  DeadlineContext med = piCall("2025-01-15");
  med.medical = true;
  EXPECT_EQ(computeDeadlines(med)[0].basis,
            "2 years from the incident date the caller gave (January 15, 2025) — discovery date "
            "may differ");
}

TEST(Deadlines, ContextTakesTheMedicalFlagFromTheIncidentType) {
  ordovan::analysis::AnalysisResult r;
  r.area = "personal-injury";
  r.dates = {mention("incident", "2025-01-15")};
  const char* types[] = {"Medical negligence", "possible MEDICAL NEGLIGENCE", "Car crash"};
  const bool medical[] = {true, true, false};
  for (int i = 0; i < 3; ++i) {
    r.facts.incidentType = types[i];
    EXPECT_EQ(ordovan::analysis::deadlineContextOf(r).medical, medical[i]) << types[i];
  }
  r.facts.incidentType.reset();
  EXPECT_FALSE(ordovan::analysis::deadlineContextOf(r).medical);
}

// A due date on a legal holiday of the rule's courts gets the holiday note in place of none; the
// date itself never moves. Florida's rules read Florida's list, the federal ones the federal
// list, a reported court date the list of the state the matter arose in.
TEST(Deadlines, DueOnALegalHolidayCarriesTheHolidayNoteButStays) {
  const std::string carry =
      ", a legal holiday; the time-computation rules may carry it to the "
      "next business day";
  struct Case {
    const char* what;
    std::string area;
    std::optional<std::string> state;
    DateMention date;
    bool motorVehicle, federalDefendant;
    const char* ruleId;
    const char* due;
    std::string basis;
  };
  const std::vector<Case> cases = {
      {"PIP window on Thanksgiving", "personal-injury", "FL", mention("incident", "2026-11-12"),
       true, false, "fl-pip-14d", "2026-11-26",
       "14 days after the accident (November 12, 2026) — falls on Thanksgiving Day" + carry},
      {"Florida answer on the Friday after Thanksgiving", "other", std::nullopt,
       mention("service", "2026-11-07"), false, false, "fl-civil-answer-20d", "2026-11-27",
       "20 days after service (November 7, 2026) — falls on the Friday after Thanksgiving Day" +
           carry},
      {"federal appeal on the same Friday: a working day", "immigration", "FL",
       mention("decision", "2026-10-28"), false, false, "bia-appeal-30d", "2026-11-27",
       "30 days after the decision (October 28, 2026)"},
      {"court date on Memorial Day in Florida", "criminal", "FL", mention("court", "2027-05-31"),
       false, false, "court-date-stated", "2027-05-31",
       "Date the caller gave (May 31, 2027) — falls on Memorial Day" + carry},
      {"court date on Memorial Day in Georgia: no list held", "criminal", "GA",
       mention("court", "2027-05-31"), false, false, "court-date-stated", "2027-05-31",
       "Date the caller gave (May 31, 2027)"},
      {"federal claim on the Monday standing for July 4", "other", "GA",
       mention("incident", "2025-07-05"), false, true, "ftca-2y", "2027-07-05",
       "2 years from the incident date (July 5, 2025) — falls on Independence Day (observed)" +
           carry},
      {"a holiday on a Sunday keeps the Sunday note", "criminal", "FL",
       mention("court", "2027-07-04"), false, false, "court-date-stated", "2027-07-04",
       "Date the caller gave (July 4, 2027) — falls on a Sunday; the time-computation rules may "
       "carry it to the next business day"},
      {"asylum year ending on Christmas", "immigration", std::nullopt,
       mention("entry", "2027-12-25"), false, false, "asylum-1y", "2028-12-25",
       "1 year after the arrival date given (December 25, 2027) — falls on Christmas Day" + carry},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    DeadlineContext c;
    c.area = k.area;
    c.state = k.state;
    c.dates = {k.date};
    c.motorVehicle = k.motorVehicle;
    c.federalDefendant = k.federalDefendant;
    const auto ds = computeDeadlines(c);
    const auto d =
        std::find_if(ds.begin(), ds.end(), [&](const Deadline& x) { return x.ruleId == k.ruleId; });
    ASSERT_NE(d, ds.end());
    EXPECT_EQ(d->due, k.due);
    EXPECT_EQ(d->basis, k.basis);
  }
}
