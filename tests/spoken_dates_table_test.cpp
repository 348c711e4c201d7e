// Spoken dates read the way an intake call gives them: each phrase is a caller's answer to an
// agent's question in a two-line transcript, built at a call start instant in a firm's zone, so
// that the question decides the kind of the date, the kind the way a bare "Tuesday" looks, and
// the zone the call's own day. Every expected day was worked out by hand from a calendar.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/facts.hpp"

namespace {

using ordovan::TranscriptLine;
using ordovan::analysis::extractFacts;

constexpr const char* kNewYork = "America/New_York";

// Questions, each with the kind of date it brings about.
constexpr const char* kWhen = "When did it happen?";                      // incident: looks back
constexpr const char* kCourt = "When is your court date?";                // court: looks ahead
constexpr const char* kHearing = "When is the hearing?";                  // court: looks ahead
constexpr const char* kServed = "When were you served with the papers?";  // service: back
constexpr const char* kArrest = "When were you arrested?";                // arrest: back
constexpr const char* kElse = "Is there anything else?";  // no kind: the words decide

// Monday, March 9, 2026, 11:00 AM in New York.
constexpr const char* kMonday = "2026-03-09T15:00:00Z";

struct Case {
  const char* phrase;
  const char* question;
  const char* start;
  const char* zone;
  const char* day;  // nullptr: no date at all
  const char* spoken = nullptr;
};

void expectCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    const std::vector<TranscriptLine> lines = {
        {1, "agent", c.question, std::nullopt},
        {2, "caller", c.phrase, std::nullopt},
    };
    const auto r = extractFacts(lines, c.start, c.zone);
    const std::string where = std::string(c.phrase) + " / " + c.question + " / " + c.start;
    if (c.day == nullptr) {
      EXPECT_TRUE(r.dates.empty())
          << where << " gave " << r.dates[0].date << " (" << r.dates[0].spoken << ")";
      continue;
    }
    ASSERT_EQ(r.dates.size(), 1u) << where;
    EXPECT_EQ(r.dates[0].date, c.day) << where << " (" << r.dates[0].spoken << ")";
    if (c.spoken != nullptr) {
      EXPECT_EQ(r.dates[0].spoken, c.spoken) << where;
    }
  }
}

TEST(SpokenDateTable, PastKindsLookBack) {
  expectCases({
      {"It happened Tuesday.", kWhen, kMonday, kNewYork, "2026-03-03", "Tuesday"},
      {"Friday.", kWhen, kMonday, kNewYork, "2026-03-06"},
      {"on Friday", kWhen, kMonday, kNewYork, "2026-03-06"},
      {"Monday", kWhen, kMonday, kNewYork, "2026-03-02"},  // the call's own weekday: a week back
      {"today", kWhen, kMonday, kNewYork, "2026-03-09"},
      {"this morning", kWhen, kMonday, kNewYork, "2026-03-09"},
      {"tonight", kWhen, kMonday, kNewYork, "2026-03-09"},
      {"yesterday", kWhen, kMonday, kNewYork, "2026-03-08"},
      {"this past Friday", kWhen, kMonday, kNewYork, "2026-03-06"},
      {"a week ago Friday", kWhen, kMonday, kNewYork, "2026-02-27", "a week ago Friday"},
      {"a week ago today", kWhen, kMonday, kNewYork, "2026-03-02"},
      {"a month ago today", kWhen, kMonday, kNewYork, "2026-02-09"},
      {"a year ago yesterday", kWhen, kMonday, kNewYork, "2025-03-08"},
      {"a month ago yesterday", kWhen, "2026-03-31T15:00:00Z", kNewYork, "2026-02-28"},
      {"last week Tuesday", kWhen, kMonday, kNewYork, "2026-03-03"},
      {"Tuesday of last week", kWhen, kMonday, kNewYork, "2026-03-03"},
      {"on Wednesday last week", kWhen, kMonday, kNewYork, "2026-03-04"},
      {"the Monday before last", kWhen, kMonday, kNewYork, "2026-02-23"},
      {"two Fridays ago", kWhen, kMonday, kNewYork, "2026-02-27"},
      {"on the 15th", kWhen, kMonday, kNewYork, "2026-02-15"},
      {"the third", kWhen, kMonday, kNewYork, "2026-03-03"},
      {"the 31st", kWhen, kMonday, kNewYork, "2026-01-31"},    // February has none
      {"on the 9th", kWhen, kMonday, kNewYork, "2026-03-09"},  // the call's day
      {"the first of March", kWhen, kMonday, kNewYork, "2026-03-01"},
      {"March the first", kWhen, kMonday, kNewYork, "2026-03-01"},
      {"the first of the month", kWhen, kMonday, kNewYork, "2026-03-01"},
      {"the second Tuesday of February", kWhen, kMonday, kNewYork, "2026-02-10"},
      {"the last Friday in February", kWhen, kMonday, kNewYork, "2026-02-27"},
      {"Tuesday the 3rd", kWhen, kMonday, kNewYork, "2026-03-03", "Tuesday the 3rd"},
      {"Friday the 13th", kWhen, kMonday, kNewYork, "2026-02-13"},
      {"Tuesday, March 3rd", kWhen, kMonday, kNewYork, "2026-03-03", "March 3rd"},
      {"2025-12-01", kWhen, kMonday, kNewYork, "2025-12-01"},
      {"thirteen days ago", kWhen, kMonday, kNewYork, "2026-02-24"},
      {"forty five days ago", kWhen, kMonday, kNewYork, "2026-01-23"},
      {"twenty one weeks ago", kWhen, kMonday, kNewYork, "2025-10-13"},
      {"ninety-nine days ago", kWhen, kMonday, kNewYork, "2025-11-30"},
      {"two months ago", kWhen, kMonday, kNewYork, "2026-01-08"},
      {"three years ago", kWhen, kMonday, kNewYork, "2023-03-09"},
      {"Tuesday", kServed, kMonday, kNewYork, "2026-03-03"},
      {"the 2nd", kServed, kMonday, kNewYork, "2026-03-02"},
      {"a week ago Friday", kServed, kMonday, kNewYork, "2026-02-27"},
      {"this Tuesday", kWhen, "2026-03-12T15:00:00Z", kNewYork, "2026-03-10"},  // a Thursday
      {"Saturday night", kArrest, kMonday, kNewYork, "2026-03-07"},
      {"the night before last", kArrest, kMonday, kNewYork, "2026-03-07"},
  });
}

TEST(SpokenDateTable, CourtAndHearingDatesLookAhead) {
  expectCases({
      {"Tuesday", kCourt, kMonday, kNewYork, "2026-03-10"},
      {"It's on Friday.", kCourt, kMonday, kNewYork, "2026-03-13", "on Friday"},
      {"Monday", kCourt, kMonday, kNewYork, "2026-03-16"},  // the call's own weekday: a week on
      {"Wednesday", kHearing, kMonday, kNewYork, "2026-03-11"},
      {"tomorrow", kCourt, kMonday, kNewYork, "2026-03-10"},
      {"the day after tomorrow", kCourt, kMonday, kNewYork, "2026-03-11"},
      {"a week from Monday", kCourt, kMonday, kNewYork, "2026-03-23"},
      {"a week from Friday", kCourt, kMonday, kNewYork, "2026-03-20"},
      {"two weeks from today", kCourt, kMonday, kNewYork, "2026-03-23"},
      {"next week Tuesday", kCourt, kMonday, kNewYork, "2026-03-17"},
      {"this coming Friday", kCourt, kMonday, kNewYork, "2026-03-13"},
      {"this Tuesday", kCourt, "2026-03-12T15:00:00Z", kNewYork, "2026-03-17"},
      {"Thursday after next", kCourt, kMonday, kNewYork, "2026-03-19"},
      {"in eleven days", kCourt, kMonday, kNewYork, "2026-03-20"},
      {"in twenty-one days", kCourt, kMonday, kNewYork, "2026-03-30"},
      {"in forty-five days", kCourt, kMonday, kNewYork, "2026-04-23"},
      {"on the 15th", kCourt, kMonday, kNewYork, "2026-03-15"},
      {"the 2nd", kCourt, kMonday, kNewYork, "2026-04-02"},
      {"the 9th", kCourt, kMonday, kNewYork, "2026-03-09"},
      {"the first of the month", kCourt, kMonday, kNewYork, "2026-04-01"},
      {"the 15th of next month", kCourt, kMonday, kNewYork, "2026-04-15"},
      {"the first of April", kCourt, kMonday, kNewYork, "2026-04-01"},
      {"the second Tuesday of June", kCourt, kMonday, kNewYork, "2026-06-09"},
      {"the last Friday in May", kCourt, kMonday, kNewYork, "2026-05-29"},
      {"the first Monday of next month", kCourt, kMonday, kNewYork, "2026-04-06"},
      {"Friday the 13th", kCourt, kMonday, kNewYork, "2026-03-13"},
      {"Memorial Day", kCourt, kMonday, kNewYork, "2026-05-25"},
      {"Labor Day", kCourt, kMonday, kNewYork, "2026-09-07"},
      {"Thanksgiving", kCourt, kMonday, kNewYork, "2026-11-26"},
      {"Christmas Eve", kCourt, kMonday, kNewYork, "2026-12-24"},
      {"next Christmas", kCourt, kMonday, kNewYork, "2026-12-25"},
  });
}

TEST(SpokenDateTable, ADateOfNoKindTakesItsWayFromTheWords) {
  expectCases({
      {"Tuesday", kElse, kMonday, kNewYork, nullptr},  // no way to look: no day rather than a guess
      {"It was Tuesday.", kElse, kMonday, kNewYork, "2026-03-03"},
      {"It's going to be Tuesday.", kElse, kMonday, kNewYork, "2026-03-10"},
      {"yesterday", kElse, kMonday, kNewYork, "2026-03-08"},
      {"the day before yesterday", kElse, kMonday, kNewYork, "2026-03-07"},
  });
}

TEST(SpokenDateTable, HolidaysByName) {
  expectCases({
      {"on Christmas Eve", kWhen, kMonday, kNewYork, "2025-12-24"},
      {"Christmas", kWhen, kMonday, kNewYork, "2025-12-25"},
      {"Christmas Day", kWhen, kMonday, kNewYork, "2025-12-25"},
      {"New Year\u2019s Eve", kWhen, kMonday, kNewYork, "2025-12-31", "New Year\u2019s Eve"},
      {"New Year's Day", kWhen, kMonday, kNewYork, "2026-01-01"},
      {"Martin Luther King Day", kWhen, kMonday, kNewYork, "2026-01-19"},
      {"Presidents\u2019 Day", kWhen, kMonday, kNewYork, "2026-02-16", "Presidents\u2019 Day"},
      {"President\u02bcs Day", kWhen, kMonday, kNewYork, "2026-02-16"},
      {"Washington's Birthday", kWhen, kMonday, kNewYork, "2026-02-16"},
      {"Memorial Day", kWhen, kMonday, kNewYork, "2025-05-26"},
      {"Juneteenth", kWhen, kMonday, kNewYork, "2025-06-19"},
      {"the Fourth of July", kWhen, kMonday, kNewYork, "2025-07-04"},
      {"Independence Day", kWhen, kMonday, kNewYork, "2025-07-04"},
      {"Labor Day", kWhen, kMonday, kNewYork, "2025-09-01"},
      {"Columbus Day", kWhen, kMonday, kNewYork, "2025-10-13"},
      {"Veterans\u2019 Day", kWhen, kMonday, kNewYork, "2025-11-11"},
      {"Thanksgiving", kWhen, kMonday, kNewYork, "2025-11-27"},
      {"the day after Thanksgiving", kWhen, kMonday, kNewYork, "2025-11-28"},
      {"the day after Christmas", kWhen, kMonday, kNewYork, "2025-12-26"},
      {"last Christmas", kWhen, kMonday, kNewYork, "2025-12-25"},
      {"this past Thanksgiving", kWhen, kMonday, kNewYork, "2025-11-27"},
      {"Christmas 2023", kWhen, kMonday, kNewYork, "2023-12-25"},
      {"Labor Day of last year", kWhen, kMonday, kNewYork, "2025-09-01"},
      {"Easter Sunday", kWhen, kMonday, kNewYork, "2025-04-20", "Easter Sunday"},
      {"on Good Friday", kWhen, kMonday, kNewYork, "2025-04-18"},
      {"Mother's Day", kWhen, kMonday, kNewYork, "2025-05-11"},
      {"Halloween", kWhen, kMonday, kNewYork, "2025-10-31"},
      {"Valentine\u2019s Day", kWhen, kMonday, kNewYork, "2026-02-14"},
      {"St. Patrick's Day", kCourt, kMonday, kNewYork, "2026-03-17"},
      {"Easter", kCourt, kMonday, kNewYork, "2026-04-05"},
      {"the Fourth of July", kCourt, "2026-06-01T15:00:00Z", kNewYork, "2026-07-04"},
      {"New Year's Day", kWhen, "2027-01-01T17:00:00Z", kNewYork, "2027-01-01"},  // the call's day
  });
}

// A holiday on a weekend is observed by offices and courts on a weekday beside it, but a caller
// who names the holiday means the holiday's own day. (Martin Luther King Day, Presidents' Day,
// Memorial Day, Labor Day, Columbus Day and Thanksgiving fall on their weekday every year.)
TEST(SpokenDateTable, AHolidayOnAWeekendIsItsOwnDayNotTheObservedOne) {
  expectCases({
      {"on New Year's Day", kWhen, "2028-01-10T15:00:00Z", kNewYork, "2028-01-01"},      // Saturday
      {"New Year's Day", kWhen, "2023-01-09T15:00:00Z", kNewYork, "2023-01-01"},         // Sunday
      {"on New Year's Eve", kWhen, "2029-01-08T15:00:00Z", kNewYork, "2028-12-31"},      // Sunday
      {"on Juneteenth", kWhen, "2027-06-25T15:00:00Z", kNewYork, "2027-06-19"},          // Saturday
      {"on the Fourth of July", kWhen, "2026-07-10T15:00:00Z", kNewYork, "2026-07-04"},  // Sat.
      {"Independence Day", kWhen, "2027-07-10T15:00:00Z", kNewYork, "2027-07-04"},       // Sunday
      {"Veterans Day", kWhen, "2028-11-20T15:00:00Z", kNewYork, "2028-11-11"},           // Saturday
      {"Christmas Eve", kWhen, "2029-01-05T15:00:00Z", kNewYork, "2028-12-24"},          // Sunday
      {"on Christmas", kWhen, "2028-01-03T15:00:00Z", kNewYork, "2027-12-25"},           // Saturday
      {"the day after Thanksgiving", kWhen, "2027-12-01T15:00:00Z", kNewYork, "2027-11-26"},
  });
}

TEST(SpokenDateTable, TheTurnOfAMonthAndAYear) {
  // Friday, January 1, 2027, noon in New York.
  constexpr const char* newYear = "2027-01-01T17:00:00Z";
  // Sunday, March 1, 2026.
  constexpr const char* firstOfMarch = "2026-03-01T15:00:00Z";
  expectCases({
      {"yesterday", kWhen, newYear, kNewYork, "2026-12-31"},
      {"the day before yesterday", kWhen, newYear, kNewYork, "2026-12-30"},
      {"Tuesday", kWhen, newYear, kNewYork, "2026-12-29"},
      {"New Year's Eve", kWhen, newYear, kNewYork, "2026-12-31"},
      {"Christmas", kWhen, newYear, kNewYork, "2026-12-25"},
      {"on the 31st", kWhen, newYear, kNewYork, "2026-12-31"},
      {"thirty-one days ago", kWhen, newYear, kNewYork, "2026-12-01"},
      {"last week Tuesday", kWhen, newYear, kNewYork, "2026-12-22"},
      {"the first of December", kWhen, newYear, kNewYork, "2026-12-01"},
      {"tomorrow", kCourt, newYear, kNewYork, "2027-01-02"},
      {"the 5th", kCourt, newYear, kNewYork, "2027-01-05"},
      {"Martin Luther King Day", kCourt, newYear, kNewYork, "2027-01-18"},
      {"yesterday", kWhen, firstOfMarch, kNewYork, "2026-02-28"},
      {"the day before yesterday", kWhen, firstOfMarch, kNewYork, "2026-02-27"},
      {"Friday", kWhen, firstOfMarch, kNewYork, "2026-02-27"},
      {"Monday", kCourt, firstOfMarch, kNewYork, "2026-03-02"},
      // Sunday to Saturday or Monday to Sunday: on a Sunday the two weeks differ.
      {"last week Tuesday", kWhen, firstOfMarch, kNewYork, nullptr},
  });
}

TEST(SpokenDateTable, TheTwentyNinthOfFebruary) {
  constexpr const char* leapMarch = "2028-03-01T15:00:00Z";   // Wednesday, after 29 February
  constexpr const char* plainMarch = "2027-03-02T15:00:00Z";  // Tuesday, in a common year
  expectCases({
      {"yesterday", kWhen, leapMarch, kNewYork, "2028-02-29"},
      {"the 29th", kWhen, leapMarch, kNewYork, "2028-02-29"},
      {"February the 29th", kWhen, leapMarch, kNewYork, "2028-02-29"},
      {"a week ago Tuesday", kWhen, leapMarch, kNewYork, "2028-02-22"},
      {"the 29th", kWhen, plainMarch, kNewYork, "2027-01-29"},
      {"the twenty-ninth of February", kWhen, plainMarch, kNewYork, "2024-02-29"},
      {"a year ago", kWhen, "2028-02-29T15:00:00Z", kNewYork, "2027-02-28"},
      {"four years ago", kWhen, "2028-02-29T15:00:00Z", kNewYork, "2024-02-29"},
      {"February 29th of last year", kWhen, leapMarch, kNewYork, nullptr},  // 2027 had none
  });
}

TEST(SpokenDateTable, DaylightSavingChangesInNewYork) {
  expectCases({
      // Spring forward, Sunday, March 8, 2026: 1:30 AM EST, then 3:30 AM EDT.
      {"yesterday", kWhen, "2026-03-08T06:30:00Z", kNewYork, "2026-03-07"},
      {"yesterday", kWhen, "2026-03-08T07:30:00Z", kNewYork, "2026-03-07"},
      {"Saturday", kWhen, "2026-03-08T07:30:00Z", kNewYork, "2026-03-07"},
      {"tomorrow", kCourt, "2026-03-08T07:30:00Z", kNewYork, "2026-03-09"},
      // 11:59 PM on Saturday the 7th, UTC already Sunday.
      {"today", kWhen, "2026-03-08T04:59:00Z", kNewYork, "2026-03-07"},
      {"Saturday", kWhen, "2026-03-08T04:59:00Z", kNewYork, "2026-02-28"},
      // Fall back, Sunday, November 1, 2026: 1:30 AM EDT, then 1:30 AM EST an hour later.
      {"yesterday", kWhen, "2026-11-01T05:30:00Z", kNewYork, "2026-10-31"},
      {"yesterday", kWhen, "2026-11-01T06:30:00Z", kNewYork, "2026-10-31"},
      {"tomorrow", kCourt, "2026-11-01T06:30:00Z", kNewYork, "2026-11-02"},
      {"today", kWhen, "2026-11-01T03:59:00Z", kNewYork, "2026-10-31"},
  });
}

TEST(SpokenDateTable, CallsAroundLocalMidnight) {
  expectCases({
      // 11:55 PM on Monday the 9th in New York; UTC is already Tuesday.
      {"today", kWhen, "2026-03-10T03:55:00Z", kNewYork, "2026-03-09"},
      {"Tuesday", kCourt, "2026-03-10T03:55:00Z", kNewYork, "2026-03-10"},
      {"tomorrow", kCourt, "2026-03-10T03:55:00Z", kNewYork, "2026-03-10"},
      // 12:05 AM on Tuesday the 10th in New York.
      {"yesterday", kWhen, "2026-03-10T04:05:00Z", kNewYork, "2026-03-09"},
      {"Tuesday", kWhen, "2026-03-10T04:05:00Z", kNewYork, "2026-03-03"},
      // 12:05 AM on Tuesday the 10th in Tokyo, while UTC is still Monday.
      {"today", kWhen, "2026-03-09T15:05:00Z", "Asia/Tokyo", "2026-03-10"},
      {"yesterday", kWhen, "2026-03-09T15:05:00Z", "Asia/Tokyo", "2026-03-09"},
      {"Monday", kWhen, "2026-03-09T15:05:00Z", "Asia/Tokyo", "2026-03-09"},
  });
}

// A rule's match inside a longer phrase: the longer phrase is read whole or not at all.
TEST(SpokenDateTable, NeverADayFromPartOfALongerPhrase) {
  expectCases({
      {"the day before yesterday", kWhen, kMonday, kNewYork, "2026-03-07",
       "the day before yesterday"},
      {"the day after tomorrow", kCourt, kMonday, kNewYork, "2026-03-11"},
      {"last Monday of February", kWhen, kMonday, kNewYork, "2026-02-23"},
      {"last Monday of March", kWhen, kMonday, kNewYork, "2025-03-31"},
      {"the last Friday in May", kWhen, kMonday, kNewYork, "2025-05-30"},
      {"twenty-one days ago", kWhen, kMonday, kNewYork, "2026-02-16", "twenty-one days ago"},
      {"thirty-two days ago", kWhen, kMonday, kNewYork, "2026-02-05"},
      {"twenty one days ago", kWhen, kMonday, kNewYork, "2026-02-16"},
      {"a week from Friday", kCourt, kMonday, kNewYork, "2026-03-20"},
      {"a week from next Friday", kCourt, kMonday, kNewYork, "2026-03-20"},
      {"on Tuesday the 3rd", kWhen, kMonday, kNewYork, "2026-03-03"},
      {"on Monday last week", kWhen, kMonday, kNewYork, "2026-03-02"},
      {"March 3rd of last year", kWhen, kMonday, kNewYork, "2025-03-03", "March 3rd of last year"},
      {"March 5th last year", kWhen, kMonday, kNewYork, "2025-03-05"},
      {"the 5th of March in 2024", kWhen, kMonday, kNewYork, "2024-03-05"},
      {"2024/3/5", kWhen, kMonday, kNewYork, "2024-03-05"},
      {"the fifth Monday of February", kWhen, kMonday, kNewYork, nullptr},  // February has four
      {"a few days ago", kWhen, kMonday, kNewYork, nullptr},
      {"two or three weeks ago", kWhen, kMonday, kNewYork, nullptr},
      {"2-3 days ago", kWhen, kMonday, kNewYork, nullptr},
      {"1 1/2 weeks ago", kWhen, kMonday, kNewYork, nullptr},
      {"three weeks and two days ago", kWhen, kMonday, kNewYork, nullptr},
      {"a year and a half ago", kWhen, kMonday, kNewYork, nullptr},
      {"a hundred and two days ago", kWhen, kMonday, kNewYork, nullptr},
      {"two years ago this month", kWhen, kMonday, kNewYork, nullptr},
      {"in a week or two", kCourt, kMonday, kNewYork, nullptr},
      {"last Monday or Tuesday", kWhen, kMonday, kNewYork, nullptr},
      {"the following Monday", kWhen, kMonday, kNewYork, nullptr},
      {"around Christmas", kWhen, kMonday, kNewYork, nullptr},
      {"the week of Christmas", kWhen, kMonday, kNewYork, nullptr},
      {"the 4th of July weekend", kWhen, kMonday, kNewYork, nullptr},
      {"the 3rd or the 4th", kWhen, kMonday, kNewYork, nullptr},
      {"the Friday before", kWhen, kMonday, kNewYork, nullptr},
      {"the Monday after Easter", kCourt, kMonday, kNewYork, nullptr},
      {"right after Labor Day, the Tuesday", kCourt, kMonday, kNewYork, nullptr},
      {"Super Bowl Sunday", kWhen, kMonday, kNewYork, nullptr},
      {"I had to pay him by Friday", kWhen, kMonday, kNewYork, nullptr},
      {"sometime after the 15th", kWhen, kMonday, kNewYork, nullptr},
      {"Thanksgiving weekend", kWhen, kMonday, kNewYork, nullptr},
  });
}

TEST(SpokenDateTable, PhrasesThatNameNoSingleDay) {
  expectCases({
      {"last week", kWhen, kMonday, kNewYork, nullptr},
      {"over the weekend", kWhen, kMonday, kNewYork, nullptr},
      {"in the spring", kWhen, kMonday, kNewYork, nullptr},
      {"a few weeks ago", kWhen, kMonday, kNewYork, nullptr},
      {"in a few days", kCourt, kMonday, kNewYork, nullptr},
      {"every Tuesday", kWhen, kMonday, kNewYork, nullptr},
      {"Monday through Friday", kWhen, kMonday, kNewYork, nullptr},
      {"Monday or Tuesday", kWhen, kMonday, kNewYork, nullptr},
      {"the third car hit me", kWhen, kMonday, kNewYork, nullptr},
      {"on the 15th floor", kWhen, kMonday, kNewYork, nullptr},
      {"the thirty-second", kWhen, kMonday, kNewYork, nullptr},
      {"February 30th", kWhen, kMonday, kNewYork, nullptr},
      {"before Thanksgiving", kWhen, kMonday, kNewYork, nullptr},
  });
}

}  // namespace
