/*
 * Converts between ISO 8601 texts and milliseconds since the Unix epoch. The parser walks the text
 * once with a Cursor, checks the calendar and clock ranges and takes off the zone offset; the
 * formatter splits the count into days and a time of day, also for instants before 1970.
 */
#include "records/instant.hpp"

#include <chrono>
#include <cstdio>

namespace ordovan {

namespace {

struct Cursor {
  std::string_view s;
  std::size_t i = 0;

  bool done() const { return i >= s.size(); }
  bool take(char c) {
    if (i < s.size() && s[i] == c) {
      ++i;
      return true;
    }
    return false;
  }
  // Exactly `count` ASCII digits.
  std::optional<int> digits(std::size_t count) {
    // The index never passes the end of the text, so this subtraction cannot wrap. On failure the
    // index stays where it was.
    if (s.size() - i < count) return std::nullopt;
    int v = 0;
    for (std::size_t k = 0; k < count; ++k) {
      const char c = s[i + k];
      if (c < '0' || c > '9') return std::nullopt;
      v = v * 10 + (c - '0');
    }
    i += count;
    return v;
  }
};

constexpr std::int64_t kMsPerMinute = 60'000;
constexpr std::int64_t kMsPerDay = 86'400'000;

}  // namespace

std::optional<std::int64_t> parseInstantMs(std::string_view text) {
  using namespace std::chrono;
  Cursor c{text};
  const auto y = c.digits(4);
  if (!y || !c.take('-')) return std::nullopt;
  const auto mo = c.digits(2);
  if (!mo || !c.take('-')) return std::nullopt;
  const auto d = c.digits(2);
  if (!d) return std::nullopt;
  const year_month_day ymd{year{*y}, month{static_cast<unsigned>(*mo)},
                           day{static_cast<unsigned>(*d)}};
  // Without this check sys_days would carry February 30 over into March instead of refusing it.
  if (!ymd.ok()) return std::nullopt;
  const std::int64_t dayMs =
      static_cast<std::int64_t>(sys_days{ymd}.time_since_epoch().count()) * kMsPerDay;
  if (c.done()) return dayMs;

  if (!c.take('T')) return std::nullopt;
  const auto hh = c.digits(2);
  if (!hh || !c.take(':')) return std::nullopt;
  const auto mm = c.digits(2);
  if (!mm) return std::nullopt;
  int ss = 0;
  int ms = 0;
  if (c.take(':')) {
    const auto s = c.digits(2);
    if (!s) return std::nullopt;
    ss = *s;
    if (c.take('.')) {
      // Milliseconds from the first three digits; further digits are read and dropped.
      int count = 0;
      while (!c.done() && c.s[c.i] >= '0' && c.s[c.i] <= '9') {
        if (count < 3) ms = ms * 10 + (c.s[c.i] - '0');
        ++count;
        ++c.i;
      }
      if (count == 0) return std::nullopt;
      // Scales a short fraction up: ".5" leaves ms = 5 and count = 1, and two multiplications make
      // it 500.
      for (int k = count; k < 3; ++k) ms *= 10;
    }
  }
  // 24:00 is allowed as the end of a day; the sum below then lands on midnight of the next day.
  const bool endOfDay = *hh == 24 && *mm == 0 && ss == 0 && ms == 0;
  if ((*hh > 23 && !endOfDay) || *mm > 59 || ss > 59) return std::nullopt;

  std::int64_t offsetMinutes = 0;
  if (c.take('Z')) {
  } else if (!c.done() && (c.s[c.i] == '+' || c.s[c.i] == '-')) {
    const int sign = c.s[c.i] == '-' ? -1 : 1;
    ++c.i;
    const auto oh = c.digits(2);
    if (!oh) return std::nullopt;
    c.take(':');
    const auto om = c.digits(2);
    if (!om || *oh > 23 || *om > 59) return std::nullopt;
    offsetMinutes = sign * (*oh * 60 + *om);
  }
  if (!c.done()) return std::nullopt;
  // The offset is subtracted to reach UTC: 01:30+02:00 is 90 - 120 = -30 minutes, which is 23:30
  // on the day before.
  return dayMs + ((*hh * 60 + *mm) * 60 + ss) * std::int64_t{1000} + ms -
         offsetMinutes * kMsPerMinute;
}

std::string formatInstant(std::int64_t ms) {
  using namespace std::chrono;
  std::int64_t days = ms / kMsPerDay;
  std::int64_t rest = ms % kMsPerDay;
  // Integer division truncates towards zero, so ms = -1 gives day 0 and rest -1; the correction
  // makes it day -1 and 86399999, which prints as 1969-12-31T23:59:59.999Z.
  if (rest < 0) {
    rest += kMsPerDay;
    --days;
  }
  const year_month_day ymd{sys_days{std::chrono::days{days}}};
  const int y = static_cast<int>(ymd.year());
  const unsigned mo = static_cast<unsigned>(ymd.month());
  const unsigned d = static_cast<unsigned>(ymd.day());
  const auto h = static_cast<int>(rest / 3'600'000);
  const auto mi = static_cast<int>(rest / 60'000 % 60);
  const auto s = static_cast<int>(rest / 1000 % 60);
  const auto milli = static_cast<int>(rest % 1000);
  char buf[48];
  if (y >= 0 && y <= 9999) {
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", y, mo, d, h, mi, s,
                  milli);
  } else {
    std::snprintf(buf, sizeof buf, "%c%06d-%02u-%02uT%02d:%02d:%02d.%03dZ", y < 0 ? '-' : '+',
                  y < 0 ? -y : y, mo, d, h, mi, s, milli);
  }
  return buf;
}

}  // namespace ordovan
