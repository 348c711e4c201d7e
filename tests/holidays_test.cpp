#include "text/holidays.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using ordovan::text::findHoliday;
using ordovan::text::holidayDate;
using ordovan::text::nthWeekdayOfMonth;
using ordovan::text::observedDay;

TEST(Holidays, EachRowGivesItsDayIn2026And2027) {
  // Read off printed calendars of the two years.
  struct Row {
    const char* key;
    const char* in2026;
    const char* in2027;
  };
  const std::vector<Row> rows = {
      {"new-years-day", "2026-01-01", "2027-01-01"},
      {"mlk-day", "2026-01-19", "2027-01-18"},
      {"presidents-day", "2026-02-16", "2027-02-15"},
      {"memorial-day", "2026-05-25", "2027-05-31"},
      {"juneteenth", "2026-06-19", "2027-06-19"},
      {"independence-day", "2026-07-04", "2027-07-04"},
      {"labor-day", "2026-09-07", "2027-09-06"},
      {"columbus-day", "2026-10-12", "2027-10-11"},
      {"veterans-day", "2026-11-11", "2027-11-11"},
      {"thanksgiving", "2026-11-26", "2027-11-25"},
      {"day-after-thanksgiving", "2026-11-27", "2027-11-26"},
      {"christmas-eve", "2026-12-24", "2027-12-24"},
      {"christmas-day", "2026-12-25", "2027-12-25"},
      {"new-years-eve", "2026-12-31", "2027-12-31"},
      {"valentines-day", "2026-02-14", "2027-02-14"},
      {"st-patricks-day", "2026-03-17", "2027-03-17"},
      {"mardi-gras", "2026-02-17", "2027-02-09"},
      {"ash-wednesday", "2026-02-18", "2027-02-10"},
      {"palm-sunday", "2026-03-29", "2027-03-21"},
      {"good-friday", "2026-04-03", "2027-03-26"},
      {"easter", "2026-04-05", "2027-03-28"},
      {"easter-monday", "2026-04-06", "2027-03-29"},
      {"mothers-day", "2026-05-10", "2027-05-09"},
      {"fathers-day", "2026-06-21", "2027-06-20"},
      {"halloween", "2026-10-31", "2027-10-31"},
  };
  ASSERT_EQ(ordovan::text::usHolidays().size(), rows.size());
  for (const Row& r : rows) {
    const auto* h = findHoliday(r.key);
    ASSERT_NE(h, nullptr) << r.key;
    EXPECT_EQ(holidayDate(*h, 2026), r.in2026) << r.key;
    EXPECT_EQ(holidayDate(*h, 2027), r.in2027) << r.key;
  }
  EXPECT_EQ(findHoliday("groundhog-day"), nullptr);
}

TEST(Holidays, EasterAtTheEdgesOfItsRange) {
  EXPECT_EQ(ordovan::text::easterSunday(2285), "2285-03-22");  // the earliest it can fall
  EXPECT_EQ(ordovan::text::easterSunday(2038), "2038-04-25");  // the latest
  EXPECT_EQ(ordovan::text::easterSunday(2024), "2024-03-31");
  EXPECT_EQ(ordovan::text::easterSunday(2025), "2025-04-20");
}

TEST(Holidays, NthAndLastWeekdayOfAMonth) {
  EXPECT_EQ(nthWeekdayOfMonth(2026, 3, 0, 1), "2026-03-01");  // the month starts on it
  EXPECT_EQ(nthWeekdayOfMonth(2026, 3, 2, 5), "2026-03-31");
  EXPECT_EQ(nthWeekdayOfMonth(2026, 2, 1, 5), "");             // February 2026 has four Mondays
  EXPECT_EQ(nthWeekdayOfMonth(2026, 12, 4, 0), "2026-12-31");  // the last day is the one
  EXPECT_EQ(nthWeekdayOfMonth(2028, 2, 2, 0), "2028-02-29");
}

TEST(Holidays, AWeekendHolidayIsObservedOnTheWeekdayBesideIt) {
  EXPECT_EQ(observedDay("2026-07-04"), "2026-07-03");  // Saturday → Friday
  EXPECT_EQ(observedDay("2027-07-04"), "2027-07-05");  // Sunday → Monday
  EXPECT_EQ(observedDay("2028-01-01"), "2027-12-31");  // into the year before
  EXPECT_EQ(observedDay("2026-12-25"), "2026-12-25");
}
