#include "text/holidays.hpp"

#include "text/calendar.hpp"

namespace ordovan::text {

namespace {

constexpr int kSunday = 0;
constexpr int kMonday = 1;
constexpr int kThursday = 4;
constexpr int kSaturday = 6;

}  // namespace

const std::vector<Holiday>& usHolidays() {
  using enum HolidayRule;
  static const std::vector<Holiday> rows = {
      {"new-years-day", "New Year's Day", fixedDay, 1, 1},
      {"mlk-day", "Martin Luther King Jr. Day", nthWeekday, 1, 0, kMonday, 3},
      {"presidents-day", "Washington's Birthday", nthWeekday, 2, 0, kMonday, 3},
      {"memorial-day", "Memorial Day", lastWeekday, 5, 0, kMonday},
      {"juneteenth", "Juneteenth National Independence Day", fixedDay, 6, 19},
      {"independence-day", "Independence Day", fixedDay, 7, 4},
      {"labor-day", "Labor Day", nthWeekday, 9, 0, kMonday, 1},
      {"columbus-day", "Columbus Day", nthWeekday, 10, 0, kMonday, 2},
      {"veterans-day", "Veterans Day", fixedDay, 11, 11},
      {"thanksgiving", "Thanksgiving Day", nthWeekday, 11, 0, kThursday, 4},
      {"day-after-thanksgiving", "Day after Thanksgiving", nthWeekday, 11, 0, kThursday, 4, 1},
      {"christmas-eve", "Christmas Eve", fixedDay, 12, 24},
      {"christmas-day", "Christmas Day", fixedDay, 12, 25},
      {"new-years-eve", "New Year's Eve", fixedDay, 12, 31},
      {"valentines-day", "Valentine's Day", fixedDay, 2, 14},
      {"st-patricks-day", "St. Patrick's Day", fixedDay, 3, 17},
      {"mardi-gras", "Mardi Gras", easter, 0, 0, 0, 0, -47},
      {"ash-wednesday", "Ash Wednesday", easter, 0, 0, 0, 0, -46},
      {"palm-sunday", "Palm Sunday", easter, 0, 0, 0, 0, -7},
      {"good-friday", "Good Friday", easter, 0, 0, 0, 0, -2},
      {"easter", "Easter Sunday", easter},
      {"easter-monday", "Easter Monday", easter, 0, 0, 0, 0, 1},
      {"mothers-day", "Mother's Day", nthWeekday, 5, 0, kSunday, 2},
      {"fathers-day", "Father's Day", nthWeekday, 6, 0, kSunday, 3},
      {"halloween", "Halloween", fixedDay, 10, 31},
  };
  return rows;
}

const Holiday* findHoliday(std::string_view key) {
  for (const Holiday& h : usHolidays())
    if (h.key == key) return &h;
  return nullptr;
}

std::string nthWeekdayOfMonth(long long year, int month, int weekday, int nth) {
  if (nth == 0) {
    // The last: step back from the first of the next month.
    const std::string firstOfNext =
        month == 12 ? makeDate(year + 1, 1, 1) : makeDate(year, month + 1, 1);
    const std::string last = addDays(firstOfNext, -1);
    const int back = ((weekdayOf(last) - weekday) % 7 + 7) % 7;
    return addDays(last, -back);
  }
  const std::string first = makeDate(year, month, 1);
  const int ahead = ((weekday - weekdayOf(first)) % 7 + 7) % 7;
  const std::string day = addDays(first, ahead + 7LL * (nth - 1));
  return parseDate(day).month == month ? day : std::string();
}

std::string easterSunday(long long year) {
  // The anonymous Gregorian algorithm (Meeus/Jones/Butcher).
  const long long a = year % 19;
  const long long b = year / 100;
  const long long c = year % 100;
  const long long d = b / 4;
  const long long e = b % 4;
  const long long f = (b + 8) / 25;
  const long long g = (b - f + 1) / 3;
  const long long h = (19 * a + b - d - g + 15) % 30;
  const long long i = c / 4;
  const long long k = c % 4;
  const long long l = (32 + 2 * e + 2 * i - h - k) % 7;
  const long long m = (a + 11 * h + 22 * l) / 451;
  const long long month = (h + l - 7 * m + 114) / 31;
  const long long day = (h + l - 7 * m + 114) % 31 + 1;
  return makeDate(year, static_cast<int>(month), static_cast<int>(day));
}

std::string holidayDate(const Holiday& h, long long year) {
  std::string day;
  switch (h.rule) {
    case HolidayRule::fixedDay:
      day = makeDate(year, h.month, h.day);
      break;
    case HolidayRule::nthWeekday:
      day = nthWeekdayOfMonth(year, h.month, h.weekday, h.nth);
      break;
    case HolidayRule::lastWeekday:
      day = nthWeekdayOfMonth(year, h.month, h.weekday, 0);
      break;
    case HolidayRule::easter:
      day = easterSunday(year);
      break;
  }
  return h.offset == 0 ? day : addDays(day, h.offset);
}

std::string observedDay(std::string_view date) {
  const int dow = weekdayOf(date);
  if (dow == kSaturday) return addDays(date, -1);
  if (dow == kSunday) return addDays(date, 1);
  return std::string(date);
}

}  // namespace ordovan::text
