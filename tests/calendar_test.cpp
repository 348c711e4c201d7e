/*
 * Checks date arithmetic on "YYYY-MM-DD" text, the placing of UTC instants on a time zone's wall
 * clock, and the long forms shown to readers. Dates are passed around as strings and may name a
 * day that does not exist: addDays and longDate roll it over, addYears clamps it, and isRealDate
 * is the function that tells. Instants are stricter, and zonedParts and TimeZone::place throw
 * ZoneError for one they cannot read. Most tests are tables of inputs and results, with the input
 * printed when a row fails.
 */
#include "text/calendar.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace ot = ordovan::text;

// parseDate only splits the text into numbers, so February 30 comes back as it was given and
// callers cannot take a parsed date as a real one.
TEST(Calendar, MakeAndParseDates) {
  EXPECT_EQ(ot::makeDate(2026, 3, 4), "2026-03-04");
  EXPECT_EQ(ot::makeDate(2026, 11, 30), "2026-11-30");
  EXPECT_EQ(ot::makeDate(999, 1, 2), "999-01-02");  // the year is a plain number, not padded
  EXPECT_EQ(ot::parseDate("2026-03-04"), (ot::YearMonthDay{2026, 3, 4}));
  EXPECT_EQ(ot::parseDate("2026-02-30"), (ot::YearMonthDay{2026, 2, 30}));
}

// The count is in days, not calendar units: 365 days back from 2026-03-04 is the same date a year
// earlier only because no February 29 lies between.
TEST(Calendar, AddDaysCrossesMonthAndYearEnds) {
  struct Case {
    const char* from;
    long long n;
    const char* to;
  };
  const Case cases[] = {
      {"2026-01-31", 1, "2026-02-01"},
      {"2026-02-28", 1, "2026-03-01"},
      {"2024-02-28", 1, "2024-02-29"},
      {"2024-03-01", -1, "2024-02-29"},
      {"2026-12-31", 1, "2027-01-01"},
      {"2026-01-01", -1, "2025-12-31"},
      {"2026-03-04", -365, "2025-03-04"},
      {"2026-03-08", 0, "2026-03-08"},
      // A day the month lacks rolls over through the UTC reading.
      {"2026-02-30", 0, "2026-03-02"},
      {"2026-04-31", 0, "2026-05-01"},
  };
  for (const Case& c : cases) EXPECT_EQ(ot::addDays(c.from, c.n), c.to) << c.from << " + " << c.n;
}

// The day is kept if the target month has it and is otherwise cut to that month's last day. So
// 2024-02-29 plus 4 years stays the 29th, and 2026-02-30 plus 1 gives 2027-02-28, where addDays
// would have rolled into March.
TEST(Calendar, AddYearsClampsToTheTargetMonth) {
  struct Case {
    const char* from;
    long long n;
    const char* to;
  };
  const Case cases[] = {
      {"2024-02-29", 4, "2028-02-29"},  {"2024-02-29", 1, "2025-02-28"},
      {"2024-02-29", -2, "2022-02-28"}, {"2024-02-29", -1, "2023-02-28"},
      {"2026-06-10", 2, "2028-06-10"},  {"2026-02-30", 1, "2027-02-28"},
      {"2026-12-31", -3, "2023-12-31"},
  };
  for (const Case& c : cases) EXPECT_EQ(ot::addYears(c.from, c.n), c.to) << c.from << " + " << c.n;
}

// The first date is not counted: January 1 to March 1 is 31 + 28 = 59 days, or 60 in a leap year,
// and swapping the dates flips the sign.
TEST(Calendar, DaysBetweenIsSignedWholeDays) {
  EXPECT_EQ(ot::daysBetween("2026-01-01", "2026-03-01"), 59);
  EXPECT_EQ(ot::daysBetween("2026-03-01", "2026-01-01"), -59);
  EXPECT_EQ(ot::daysBetween("2024-01-01", "2024-03-01"), 60);
  EXPECT_EQ(ot::daysBetween("2026-03-08", "2026-03-09"), 1);  // a DST day is still one day
  EXPECT_EQ(ot::daysBetween("2026-03-04", "2026-03-04"), 0);
}

// Sunday is 0 and Saturday 6. The last date lies before 1970, where a day count from the epoch is
// negative and the remainder must still land in 0 to 6.
TEST(Calendar, WeekdaysOfDates) {
  EXPECT_EQ(ot::weekdayOf("2026-03-04"), 3);
  EXPECT_EQ(ot::weekdayOf("2026-03-08"), 0);
  EXPECT_EQ(ot::weekdayOf("2028-06-10"), 6);
  EXPECT_EQ(ot::weekdayOf("1970-01-01"), 4);
  EXPECT_EQ(ot::weekdayOf("1969-12-31"), 3);
}

TEST(Calendar, ZonedPartsFollowTheZoneRules) {
  struct Case {
    const char* instant;
    const char* zone;
    ot::ZonedParts want;
  };
  // Each result is the local date, weekday, hour and minute. At 06:59:59.999Z New York is five
  // hours behind and shows 1:59; a millisecond later it is four behind and shows 3:00. In November
  // two instants an hour apart give equal parts, so the parts alone cannot be turned back into an
  // instant.
  const Case cases[] = {
      // The hour before and after the spring-forward night.
      {"2026-03-08T04:59:00Z", "America/New_York", {"2026-03-07", 6, 23, 59}},
      {"2026-03-08T05:30:00Z", "America/New_York", {"2026-03-08", 0, 0, 30}},
      {"2026-03-08T06:59:59.999Z", "America/New_York", {"2026-03-08", 0, 1, 59}},
      {"2026-03-08T07:00:00.000Z", "America/New_York", {"2026-03-08", 0, 3, 0}},
      // Fall back: 1 AM happens twice, first on daylight time, then on standard time.
      {"2026-11-01T05:30:00.000Z", "America/New_York", {"2026-11-01", 0, 1, 30}},
      {"2026-11-01T06:30:00.000Z", "America/New_York", {"2026-11-01", 0, 1, 30}},
      // Midnight is hour 0, never 24.
      {"2026-06-12T04:00:00.000Z", "America/New_York", {"2026-06-12", 5, 0, 0}},
      {"2026-06-12T13:05:00.000Z", "UTC", {"2026-06-12", 5, 13, 5}},
      {"2026-12-31T23:30:00.000Z", "Asia/Kolkata", {"2027-01-01", 5, 5, 0}},
      {"2026-01-01T00:00:00.000Z", "Pacific/Honolulu", {"2025-12-31", 3, 14, 0}},
      // An offset in the instant and a zone name in other letter case.
      {"2026-06-12T09:05:00-04:00", "america/new_york", {"2026-06-12", 5, 9, 5}},
      {"2026-06-12", "UTC", {"2026-06-12", 5, 0, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ot::zonedParts(c.instant, c.zone), c.want) << c.instant << " in " << c.zone;
  }
}

// An instant with no offset reads as UTC, and blanks around it are ignored, as the fourth pair
// shows.
TEST(Calendar, StoredInstantsPlaceAsTheSameInstantSpeltOtherwise) {
  // The stored form is read by a shortcut; the other spellings go through the general parser.
  const std::pair<const char*, const char*> same[] = {
      {"2026-03-08T06:59:59.999Z", "2026-03-08T06:59:59.999+00:00"},
      {"2024-02-29T23:59:59.999Z", "2024-02-29T18:59:59.999-05:00"},
      {"2026-11-01T06:30:00Z", "2026-11-01T06:30:00.000+00:00"},
      {"2026-12-31T23:30:00.000Z", " 2026-12-31T23:30 "},
      {"0001-01-01T00:00:00.000Z", "0001-01-01T00:00:00+00:00"},
  };
  for (const auto& [stored, other] : same) {
    for (const char* zone : {"America/New_York", "Asia/Kolkata", "UTC"}) {
      EXPECT_EQ(ot::zonedParts(stored, zone), ot::zonedParts(other, zone))
          << stored << " in " << zone;
    }
  }
  // These have the shape of the stored form but hold a field out of range or a letter among the
  // digits, so matching the shape is not enough. Hour 24 and second 60 are refused too.
  const char* refused[] = {"2026-02-30T00:00:00.000Z", "2026-06-12T24:00:00.000Z",
                           "2026-06-12T13:60:00Z",     "2026-06-12T13:05:60.000Z",
                           "2026-00-12T13:05:00.000Z", "2026-06-12T13:05:0x.000Z"};
  for (const char* i : refused) {
    EXPECT_THROW(ot::zonedParts(i, "UTC"), ot::ZoneError) << i;
    EXPECT_THROW(ot::TimeZone("UTC").place(i), ot::ZoneError) << i;
  }
}

TEST(Calendar, ZonedPartsRefusesUnusableZonesAndInstants) {
  // A zone name must not work as a path, and a blank does not stand for the underscore in
  // New_York.
  const char* badZones[] = {"", "Mars/Olympus", "America/New York", "../../etc/passwd", "\xFF\xFE"};
  for (const char* z : badZones) {
    EXPECT_THROW(ot::zonedParts("2026-06-12T13:05:00.000Z", z), ot::ZoneError) << z;
  }
  const char* badInstants[] = {"",
                               "yesterday",
                               "2026-13-01T00:00:00Z",
                               "2026-06-12T25:00:00Z",
                               "2026-06-12T13:05:00.000Zjunk",
                               "12/06/2026"};
  for (const char* i : badInstants) {
    EXPECT_THROW(ot::zonedParts(i, "America/New_York"), ot::ZoneError) << i;
  }
}

TEST(Calendar, LongFormsAndTimeOfDay) {
  EXPECT_EQ(ot::longDate("2026-03-03"), "March 3, 2026");
  EXPECT_EQ(ot::longDateWithWeekday("2026-03-03"), "Tuesday, March 3, 2026");
  EXPECT_EQ(ot::longDateWithWeekday("2028-02-29"), "Tuesday, February 29, 2028");
  EXPECT_EQ(ot::longDate("2026-02-30"), "March 2, 2026");
  EXPECT_EQ(ot::longDate("2023-12-31"), "December 31, 2023");

  struct Case {
    int h, m;
    const char* want;
  };
  // Hour 0 and hour 12 both show as 12; minutes are padded to two digits, hours are not.
  const Case cases[] = {{0, 5, "12:05 AM"},   {12, 0, "12:00 PM"}, {21, 7, "9:07 PM"},
                        {11, 59, "11:59 AM"}, {13, 0, "1:00 PM"},  {9, 30, "9:30 AM"}};
  for (const Case& c : cases) EXPECT_EQ(ot::timeOfDay(c.h, c.m), c.want);
}

TEST(Calendar, NonsenseDatesDoNotCrash) {
  const char* inputs[] = {"",
                          "-",
                          "--",
                          "abc",
                          "99999999999999999999-01-01",
                          "2026-99999999999-1",
                          "-5000-01-01",
                          "2026-00-00"};
  // The results are thrown away because none is promised for such input; the calls only have to
  // return without crashing or throwing.
  for (const char* s : inputs) {
    (void)ot::addDays(s, 1);
    (void)ot::addYears(s, 1'000'000);
    (void)ot::longDateWithWeekday(s);
    (void)ot::daysBetween(s, "2026-01-01");
  }
  // Month 0 counts as December of the year before, and day 0 as the day before its first, which
  // gives November 30.
  EXPECT_EQ(ot::addDays("2026-00-00", 0), "2025-11-30");
  EXPECT_FALSE(ot::isRealDate("2026-02-29"));
  EXPECT_TRUE(ot::isRealDate("2024-02-29"));
}
