// Calendar dates as YYYY-MM-DD texts, the arithmetic every unit shares, the placing of an instant
// in a firm's time zone (IANA rules via date/tz) and the English renderings of dates and times.
// Date arithmetic never involves a time zone: a date is read as UTC midnight of its day.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace date {
class time_zone;
}

namespace ordovan::text {

class PosixZone;

struct YearMonthDay {
  long long year = 0;
  int month = 0;
  int day = 0;
  bool operator==(const YearMonthDay&) const = default;
};

// Weekday keys in index order, 0 = "sunday" … 6 = "saturday".
extern const char* const kWeekdayKeys[7];

// Year as a plain decimal number, month and day as two digits. No range check.
std::string makeDate(long long year, int month, int day);
// The text split at "-", each piece read as a decimal number (a piece that is not one reads as 0).
YearMonthDay parseDate(std::string_view date);
// True when the text is a date its month really has (2026-02-30 is not).
bool isRealDate(std::string_view date);

// A day the month lacks rolls over through the UTC conversion (2026-02-30 + 0 is 2026-03-02),
// just as a month out of 1..12 rolls into the neighbouring years.
std::string addDays(std::string_view date, long long n);
// Same month n years on; a day the target month lacks becomes its last day.
std::string addYears(std::string_view date, long long n);
// Whole days from a to b, positive when b is later.
long long daysBetween(std::string_view a, std::string_view b);
// 0 = Sunday … 6 = Saturday, of the date's own day (no zone involved).
int weekdayOf(std::string_view date);

struct ZonedParts {
  std::string date;  // calendar date in the zone
  int dow = 0;       // 0 = Sunday … 6 = Saturday
  int hour = 0;      // 0–23
  int minute = 0;    // 0–59
  bool operator==(const ZonedParts&) const = default;
};

// Thrown by zonedParts when the zone name is not in the time-zone database (the empty name
// included) or the instant cannot be read. The firm's zone is free text, so callers catch it.
class ZoneError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The instant (ISO 8601: YYYY-MM-DD, or with THH:MM[:SS[.fff]] and Z or ±HH:MM; a time without
// an offset is read as UTC) placed in the named IANA zone. Zone names match case-insensitively,
// as the browser's Intl does.
ZonedParts zonedParts(std::string_view instant, std::string_view timeZone);

// A zone looked up once, for placing many instants in it (a list of thousands of matters); the
// lookup by name costs more than the placing. Throws ZoneError as zonedParts does.
// Besides the IANA names, a POSIX rule ("EST5EDT,M3.2.0,M11.1.0", "UTC0") is accepted where no
// IANA zone has that name: it is how the TZ variable may name the computer's own zone.
class TimeZone {
 public:
  explicit TimeZone(std::string_view name);
  ZonedParts place(std::string_view instant) const;
  // Milliseconds since the epoch of a wall-clock time in the zone (the fields are not checked).
  // Of two instants with that wall time the earlier; for a time skipped by a clock change, the
  // moment of the change.
  std::int64_t toInstantMs(int year, int month, int day, int hour, int minute, int second) const;

 private:
  const date::time_zone* zone_ = nullptr;
  std::shared_ptr<const PosixZone> rule_;  // when the name is a POSIX rule
};

// "March 3, 2026" and "Tuesday, March 3, 2026", from the date's own day.
std::string longDate(std::string_view date);
std::string longDateWithWeekday(std::string_view date);
// "9:07 PM": 12-hour clock without a leading zero, midnight and noon as 12.
std::string timeOfDay(int hour, int minute);

}  // namespace ordovan::text
