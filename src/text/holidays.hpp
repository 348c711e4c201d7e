// The United States' named holidays as rows of data: a fixed day of a month, the nth weekday of
// a month, or a month's last weekday, with a day offset for the days named after another one
// ("the day after Thanksgiving"). The spoken-date reader resolves a holiday a caller names; a
// court calendar (text/court_holidays) picks its rows by key and shifts each to its observed day.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ordovan::text {

enum class HolidayRule {
  fixedDay,     // `month`/`day`
  nthWeekday,   // the `nth` (1..5) `weekday` of `month`
  lastWeekday,  // the last `weekday` of `month`
  easter        // Easter Sunday of the Gregorian calendar (with `offset`: Good Friday is -2)
};

struct Holiday {
  std::string_view key;   // "thanksgiving"
  std::string_view name;  // "Thanksgiving Day"
  HolidayRule rule = HolidayRule::fixedDay;
  int month = 1;
  int day = 1;      // fixedDay
  int weekday = 0;  // 0 = Sunday … 6 = Saturday, for the weekday rules
  int nth = 1;      // nthWeekday
  int offset = 0;   // days added after the rule (the day after Thanksgiving: 1)
};

// New Year's Day and Eve, Martin Luther King Day, Presidents' Day, Memorial Day, Juneteenth,
// Independence Day, Labor Day, Columbus Day, Veterans Day, Thanksgiving and the day after,
// Christmas Eve and Christmas Day; then days callers name though offices stay open: Valentine's
// Day, St. Patrick's Day, Easter and the days counted from it, Mother's Day, Father's Day and
// Halloween.
const std::vector<Holiday>& usHolidays();

// The row with this key, or nullptr.
const Holiday* findHoliday(std::string_view key);

// The holiday's own day in the given year (never moved off a weekend).
std::string holidayDate(const Holiday& holiday, long long year);

// The nth (1..5) weekday of a month, or an empty text when the month has no such day; nth 0
// asks for the last one.
std::string nthWeekdayOfMonth(long long year, int month, int weekday, int nth);

// Easter Sunday of the year (the Gregorian computus).
std::string easterSunday(long long year);

// The day a holiday on a weekend is observed by federal offices and courts: Saturday moves to
// the Friday before, Sunday to the Monday after; a weekday stays.
std::string observedDay(std::string_view date);

}  // namespace ordovan::text
