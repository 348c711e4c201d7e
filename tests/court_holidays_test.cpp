// The court-holiday lists against Debian's python3-holidays (country US; subdivision FL for the
// state's list), every day from 2000 through 2060, observed days included. Where the two differ,
// the difference is one of the documented rows below, and every documented row still happens.

#include "text/court_holidays.hpp"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/bundle_fixtures.hpp"

namespace ordovan {
namespace {

using text::CourtCalendar;
using text::courtHolidayOn;

constexpr long long kFirstYear = 2000;
constexpr long long kLastYear = 2060;

// Date → name, of ours over the years (an observed day of the next year's row included).
std::map<std::string, std::string> ours(CourtCalendar calendar) {
  std::map<std::string, std::string> out;
  for (long long y = kFirstYear; y <= kLastYear + 1; ++y)
    for (const auto& h : text::courtHolidays(calendar, y)) {
      const long long year = std::stoll(h.date.substr(0, 4));
      if (year < kFirstYear || year > kLastYear) continue;
      out.emplace(h.date, h.name + (h.observed ? " (observed)" : ""));
    }
  return out;
}

std::map<std::string, std::string> theirs(const std::string& which) {
  const auto r = testing::run(
      "/usr/bin/python3 " +
      testing::quoted(std::string(ORDOVAN_SOURCE_DIR) + "/tests/court_holidays.py") + " " + which +
      " " + std::to_string(kFirstYear) + " " + std::to_string(kLastYear));
  EXPECT_EQ(r.status, 0) << "python3-holidays (scripts/bootstrap installs it):\n" << r.output;
  std::map<std::string, std::string> out;
  std::istringstream lines(r.output);
  for (std::string line; std::getline(lines, line);) {
    const auto tab = line.find('\t');
    if (tab != std::string::npos) out.emplace(line.substr(0, tab), line.substr(tab + 1));
  }
  return out;
}

// A known difference: days only one side holds, by the name that side gives them.
struct Difference {
  CourtCalendar calendar;
  bool oursOnly;       // held by our list, not by python3-holidays; else the other way
  std::string name;    // as the side that holds it names the day
  long long from, to;  // the years it happens in
  const char* why;
};

const std::vector<Difference>& documented() {
  static const std::vector<Difference> rows = {
      {CourtCalendar::federal, true, "Juneteenth National Independence Day", 2021, 2060,
       "5 U.S.C. § 6103(a) holds June 19 since the act of June 17, 2021; Debian's 0.10.1 "
       "release predates it"},
      {CourtCalendar::federal, true, "Juneteenth National Independence Day (observed)", 2021, 2060,
       "its observed day, for the same reason"},
      {CourtCalendar::florida, false, "Susan B. Anthony Day", 2011, 2060,
       "a day of observance in Florida, not one of the legal holidays of Rule 2.514(a)(6)(A); "
       "courts stay open"},
  };
  return rows;
}

struct Side {
  CourtCalendar calendar;
  const char* python;
};

TEST(CourtHolidays, AgreeWithPythonHolidaysButForTheDocumentedDifferences) {
  for (const Side side : {Side{CourtCalendar::federal, "US"}, Side{CourtCalendar::florida, "FL"}}) {
    SCOPED_TRACE(side.python);
    const auto mine = ours(side.calendar);
    const auto other = theirs(side.python);
    ASSERT_GT(other.size(), 500u);
    std::vector<bool> seen(documented().size(), false);
    auto explain = [&](bool oursOnly, const std::string& date, const std::string& name) {
      const long long year = std::stoll(date.substr(0, 4));
      for (std::size_t i = 0; i < documented().size(); ++i) {
        const Difference& d = documented()[i];
        if (d.calendar == side.calendar && d.oursOnly == oursOnly && d.name == name &&
            year >= d.from && year <= d.to) {
          seen[i] = true;
          return;
        }
      }
      ADD_FAILURE() << date << " " << name << ": only in "
                    << (oursOnly ? "ours" : "python3-holidays");
    };
    for (const auto& [date, name] : mine)
      if (!other.contains(date)) explain(true, date, name);
    for (const auto& [date, name] : other)
      if (!mine.contains(date)) explain(false, date, name);
    for (std::size_t i = 0; i < documented().size(); ++i) {
      const Difference& d = documented()[i];
      if (d.calendar == side.calendar) {
        EXPECT_TRUE(seen[i]) << "documented but not seen: " << d.name;
      }
    }
  }
}

TEST(CourtHolidays, EachDayNamesItsHolidayInItsOwnList) {
  struct Case {
    const char* date;
    CourtCalendar calendar;
    const char* name;  // empty: not a holiday there
    bool observed;
  };
  const std::vector<Case> cases = {
      {"2026-11-26", CourtCalendar::florida, "Thanksgiving Day", false},
      {"2026-11-26", CourtCalendar::federal, "Thanksgiving Day", false},
      {"2026-11-27", CourtCalendar::florida, "the Friday after Thanksgiving Day", false},
      {"2026-11-27", CourtCalendar::federal, "", false},
      {"2027-02-15", CourtCalendar::federal, "Washington's Birthday", false},
      {"2027-02-15", CourtCalendar::florida, "", false},
      {"2027-10-11", CourtCalendar::florida, "", false},                  // Columbus Day
      {"2027-07-04", CourtCalendar::federal, "Independence Day", false},  // a Sunday
      {"2027-07-05", CourtCalendar::federal, "Independence Day", true},
      {"2027-07-05", CourtCalendar::florida, "Independence Day", true},
      {"2027-12-31", CourtCalendar::florida, "New Year's Day", true},  // for January 1, 2028
      {"2021-06-18", CourtCalendar::federal, "Juneteenth National Independence Day", true},
      {"2020-06-19", CourtCalendar::federal, "", false},  // before the law
      {"1985-01-21", CourtCalendar::federal, "", false},  // the third Monday, before 1986
      {"2026-12-24", CourtCalendar::federal, "", false},  // Christmas Eve is a working day
      {"2026-02-30", CourtCalendar::federal, "", false},
      {"", CourtCalendar::federal, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.date);
    const auto h = courtHolidayOn(c.calendar, c.date);
    if (*c.name == '\0') {
      EXPECT_FALSE(h.has_value()) << h->name;
      continue;
    }
    ASSERT_TRUE(h.has_value());
    EXPECT_EQ(h->name, c.name);
    EXPECT_EQ(h->observed, c.observed);
  }
}

}  // namespace
}  // namespace ordovan
