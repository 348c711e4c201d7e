/*
 * Day arithmetic here works on text: parseDate splits a date, dayNumber turns it into a count of
 * days, and civilOf with makeDate writes the moved count back. A malformed date is not refused;
 * its unreadable pieces count as 0 and its year is clamped. Instants take a separate path, where
 * parseInstant yields UTC milliseconds and TimeZone::place shifts them by either an IANA zone or a
 * POSIX rule. On that path an unreadable instant or an unknown zone throws ZoneError.
 */
#include "text/calendar.hpp"

#include <date/date.h>
#include <date/tz.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <optional>
#include <sstream>

#include "text/posix_zone.hpp"
#include "text/utf8.hpp"

namespace ordovan::text {

const char* const kWeekdayKeys[7] = {"sunday",   "monday", "tuesday", "wednesday",
                                     "thursday", "friday", "saturday"};

namespace {

constexpr const char* kMonthNames[12] = {"January",   "February", "March",    "April",
                                         "May",       "June",     "July",     "August",
                                         "September", "October",  "November", "December"};
// Indexed by weekdayOf, so Sunday has to stay first.
constexpr const char* kWeekdayNames[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                          "Thursday", "Friday", "Saturday"};

// The library's calendar holds years -32767..32767; anything outside is clamped there so that
// nonsense input gives a nonsense date rather than undefined arithmetic.
constexpr long long kMinYear = -32767;
constexpr long long kMaxYear = 32767;

// Rounds towards minus infinity, where plain division rounds towards zero. For -1 / 12 the
// quotient is 0 with a remainder and the signs differ, so the result is -1; month 0 therefore
// lands in the year before.
long long floorDiv(long long a, long long b) {
  long long q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// Days since 1970-01-01 of year/month/day, letting a month outside 1..12 and a day outside the
// month roll over as Date.UTC does.
long long dayNumber(long long year, long long month, long long day) {
  // The year takes its carry first, because the next line overwrites the month it is computed
  // from. Month 14 of 2025 carries 1, giving 2026, and becomes 13 - 12 + 1 = 2.
  year += floorDiv(month - 1, 12);
  month = month - 1 - floorDiv(month - 1, 12) * 12 + 1;
  // Clamped after the carry, so that a month far out of range cannot push the year past what
  // date::year holds.
  year = std::clamp(year, kMinYear, kMaxYear);
  const date::sys_days first =
      date::year{static_cast<int>(year)} / date::month{static_cast<unsigned>(month)} / 1;
  // The day is only added as an offset from the 1st, which is what makes it roll over: day 0 is
  // the last day of the month before. addYears relies on that.
  return first.time_since_epoch().count() + (day - 1);
}

// The way back from dayNumber. The count is pinned to the first and last supported day before it
// is narrowed to int, so a huge offset ends at the edge of the calendar.
date::year_month_day civilOf(long long dayNo) {
  static const long long lo =
      date::sys_days{date::year{static_cast<int>(kMinYear)} / 1 / 1}.time_since_epoch().count();
  static const long long hi =
      date::sys_days{date::year{static_cast<int>(kMaxYear)} / 12 / 31}.time_since_epoch().count();
  dayNo = std::clamp(dayNo, lo, hi);
  return date::year_month_day{date::sys_days{date::days{static_cast<int>(dayNo)}}};
}

std::string fromCivil(const date::year_month_day& ymd) {
  return makeDate(static_cast<int>(ymd.year()),
                  static_cast<int>(static_cast<unsigned>(ymd.month())),
                  static_cast<int>(static_cast<unsigned>(ymd.day())));
}

long long dayNumberOf(std::string_view d) {
  const YearMonthDay p = parseDate(d);
  return dayNumber(p.year, p.month, p.day);
}

// All of the trimmed piece must be a number: "3x" gives 0, not 3, and so does a value too large
// for long long. The plus sign is skipped by hand because from_chars does not accept one.
long long readNumber(std::string_view piece) {
  piece = trim(piece);
  long long v = 0;
  const char* first = piece.data();
  const char* last = piece.data() + piece.size();
  if (!piece.empty() && piece.front() == '+') ++first;
  const auto [ptr, ec] = std::from_chars(first, last, v);
  if (ec != std::errc() || ptr != last) return 0;
  return v;
}

// Keeps a very long month or day from wrapping into a plausible small number when narrowed to int.
int clampInt(long long v) {
  return static_cast<int>(std::clamp<long long>(v, -1'000'000'000LL, 1'000'000'000LL));
}

}  // namespace

std::string makeDate(long long year, int month, int day) {
  std::string out = std::to_string(year);
  out.push_back('-');
  // Only 0 to 9 get the extra zero; a negative number is written as it is, and the year is not
  // padded either.
  if (month >= 0 && month < 10) out.push_back('0');
  out += std::to_string(month);
  out.push_back('-');
  if (day >= 0 && day < 10) out.push_back('0');
  out += std::to_string(day);
  return out;
}

YearMonthDay parseDate(std::string_view d) {
  // A leading "-" belongs to a negative year, not to the separator.
  std::size_t start = (!d.empty() && d.front() == '-') ? 1 : 0;
  // Only the first two separators count. In "2026-03-07-x" the day piece is "07-x", which reads as
  // 0; with no separator at all, month and day keep their 0.
  const std::size_t a = d.find('-', start);
  const std::size_t b = a == std::string_view::npos ? a : d.find('-', a + 1);
  YearMonthDay out;
  out.year =
      readNumber(d.substr(start, a == std::string_view::npos ? d.size() - start : a - start));
  // The sign was skipped before reading, so it is put back here: "-44-03-15" gives -44, 3 and 15.
  if (start == 1) out.year = -out.year;
  if (a != std::string_view::npos) {
    out.month = clampInt(readNumber(
        d.substr(a + 1, b == std::string_view::npos ? std::string_view::npos : b - a - 1)));
  }
  if (b != std::string_view::npos) out.day = clampInt(readNumber(d.substr(b + 1)));
  return out;
}

// Judges the numbers and not the layout, so "2026-3-7" passes too.
bool isRealDate(std::string_view d) {
  const YearMonthDay p = parseDate(d);
  // The ranges are checked before the library types are built, since those store narrow integers
  // and would wrap.
  if (p.year < kMinYear || p.year > kMaxYear || p.month < 1 || p.month > 12 || p.day < 1)
    return false;
  // date::day keeps one byte, so day 257 would wrap to 1 and look real. Capped at 255 it stays
  // invalid in every month.
  const date::year_month_day ymd{date::year{static_cast<int>(p.year)},
                                 date::month{static_cast<unsigned>(p.month)},
                                 date::day{static_cast<unsigned>(std::min(p.day, 255))}};
  return ymd.ok();
}

std::string addDays(std::string_view d, long long n) {
  // Bounded before the addition so that the sum cannot overflow. The bound is wider than the whole
  // supported calendar, so civilOf still decides where a large move ends.
  n = std::clamp<long long>(n, -100'000'000LL, 100'000'000LL);
  return fromCivil(civilOf(dayNumberOf(d) + n));
}

// The last day of the target month is found as day 0 of the month after it. For 2024-02-29 plus
// one year, day 0 of March 2025 is 28 February, and min(29, 28) gives 2025-02-28.
std::string addYears(std::string_view d, long long n) {
  const YearMonthDay p = parseDate(d);
  const long long year =
      std::clamp(p.year + std::clamp<long long>(n, -100'000LL, 100'000LL), kMinYear, kMaxYear);
  // The last day of the target month, found through the UTC conversion like every other date.
  const date::year_month_day last = civilOf(dayNumber(year, p.month + 1, 0));
  const int lastDay = static_cast<int>(static_cast<unsigned>(last.day()));
  return makeDate(static_cast<int>(last.year()),
                  static_cast<int>(static_cast<unsigned>(last.month())), std::min(p.day, lastDay));
}

// Subtracting day numbers takes leap days into account: from 2024-02-28 to 2024-03-01 is 2.
long long daysBetween(std::string_view a, std::string_view b) {
  return dayNumberOf(b) - dayNumberOf(a);
}

// The detour through civilOf applies the same clamp as longDate, so the weekday and the printed
// date always belong to the same day.
int weekdayOf(std::string_view d) {
  const date::weekday wd{date::sys_days{date::days{
      static_cast<int>(date::sys_days{civilOf(dayNumberOf(d))}.time_since_epoch().count())}}};
  return static_cast<int>(wd.c_encoding());
}

namespace {

// The returned pointer refers to an entry of the library's loaded database, which the caller does
// not own. The exact lookup comes first because the fallback lowercases and compares the names one
// by one.
const date::time_zone* findZone(std::string_view name) {
  if (name.empty()) throw ZoneError("time zone name is empty");
  const std::string wanted(name);
  try {
    return date::locate_zone(wanted);
  } catch (const std::exception&) {
    // Unknown under its exact spelling; fall through to the case-insensitive search.
  }
  try {
    const date::tzdb& db = date::get_tzdb();
    const std::string lowered = toLower(wanted);
    for (const auto& z : db.zones) {
      if (toLower(z.name()) == lowered) return &z;
    }
  } catch (const std::exception& e) {
    throw ZoneError(std::string("time-zone database unavailable: ") + e.what());
  }
  // Thrown outside the try block, or the handler above would report an unknown name as an
  // unavailable database.
  throw ZoneError("unknown time zone: " + repairUtf8(wanted));
}

using Millis = date::sys_time<std::chrono::milliseconds>;

// Writes `out` only on success. Where the format has %Ez the library takes the offset off, so
// 10:00+02:00 comes out as 08:00 UTC.
bool parseWith(const std::string& s, const char* fmt, Millis& out, bool withOffset) {
  std::istringstream in(s);
  Millis tp;
  std::chrono::minutes offset{0};
  if (withOffset)
    in >> date::parse(fmt, tp, offset);
  else
    in >> date::parse(fmt, tp);
  // Checked before peek, which may itself set the fail flag on an exhausted stream. The peek then
  // refuses leftover characters, so a short format cannot match the front of a longer text.
  if (in.fail()) return false;
  if (in.peek() != std::char_traits<char>::eof()) return false;
  out = tp;
  return true;
}

// The stored form "YYYY-MM-DDTHH:MM:SS.fffZ" (or without the fraction) read directly: it is
// nearly every instant placed, and the stream parser costs a few microseconds each. Anything
// else, a field out of range included, is left to the general parser.
std::optional<Millis> storedForm(std::string_view s) {
  if (s.size() != 20 && s.size() != 24) return std::nullopt;
  // A "d" stands for a digit and everything else must match literally. Each separator moves on to
  // the next field; in the long form the closing Z moves the index to 7, past the array, but no
  // digit follows to use it.
  const char* shape = s.size() == 24 ? "dddd-dd-ddTdd:dd:dd.dddZ" : "dddd-dd-ddTdd:dd:ddZ";
  int fields[7] = {0, 0, 0, 0, 0, 0, 0};
  int field = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (shape[i] != 'd') {
      if (s[i] != shape[i]) return std::nullopt;
      ++field;
      continue;
    }
    if (s[i] < '0' || s[i] > '9') return std::nullopt;
    fields[field] = fields[field] * 10 + (s[i] - '0');
  }
  const auto [year, month, day, hour, minute, second, millis] = fields;
  if (hour > 23 || minute > 59 || second > 59) return std::nullopt;
  const date::year_month_day ymd{date::year{year}, date::month{static_cast<unsigned>(month)},
                                 date::day{static_cast<unsigned>(day)}};
  if (!ymd.ok()) return std::nullopt;
  // In the form without a fraction millis is still 0.
  return Millis{date::sys_days{ymd}} + std::chrono::hours{hour} + std::chrono::minutes{minute} +
         std::chrono::seconds{second} + std::chrono::milliseconds{millis};
}

Millis parseInstant(std::string_view instant) {
  if (const auto fast = storedForm(trim(instant))) return *fast;
  const std::string s(trim(instant));
  Millis tp;
  std::string body = s;
  bool zulu = false;
  // The Z is taken off so that the formats without an offset can read the rest as UTC. A text with
  // both an offset and a Z matches none of them and is refused.
  if (!body.empty() && (body.back() == 'Z' || body.back() == 'z')) {
    body.pop_back();
    zulu = true;
  }
  // The date part must be YYYY-MM-DD exactly; date::parse alone would accept shorter fields.
  const bool shaped =
      body.size() >= 10 && body[4] == '-' && body[7] == '-' &&
      std::all_of(body.begin(), body.begin() + 4, [](char c) { return c >= '0' && c <= '9'; });
  if (shaped) {
    if (zulu) {
      if (parseWith(body, "%Y-%m-%dT%H:%M:%S", tp, false) ||
          parseWith(body, "%Y-%m-%dT%H:%M", tp, false) || parseWith(body, "%Y-%m-%d", tp, false))
        return tp;
    } else {
      // "2026-03-03T10:00+02:00" fails the first format for want of seconds and matches the
      // second, giving 08:00 UTC.
      if (parseWith(body, "%Y-%m-%dT%H:%M:%S%Ez", tp, true) ||
          parseWith(body, "%Y-%m-%dT%H:%M%Ez", tp, true) ||
          parseWith(body, "%Y-%m-%dT%H:%M:%S", tp, false) ||
          parseWith(body, "%Y-%m-%dT%H:%M", tp, false) || parseWith(body, "%Y-%m-%d", tp, false))
        return tp;
    }
  }
  throw ZoneError("unreadable instant: " + repairUtf8(s));
}

}  // namespace

ZonedParts zonedParts(std::string_view instant, std::string_view timeZone) {
  return TimeZone(timeZone).place(instant);
}

// Leaves exactly one of zone_ and rule_ set, which the other methods depend on. The rule is tried
// after any ZoneError, so "UTC0" works even when the database cannot be loaded; if it is no rule
// either, the error from findZone goes on to the caller.
TimeZone::TimeZone(std::string_view name) {
  try {
    zone_ = findZone(name);
  } catch (const ZoneError&) {
    rule_ = PosixZone::parse(name);
    if (!rule_) throw;
  }
}

ZonedParts TimeZone::place(std::string_view instant) const {
  // Outside the try block, so that the error for an unreadable instant keeps its own message.
  const Millis tp = parseInstant(instant);
  date::local_time<std::chrono::milliseconds> local;
  try {
    local = zone_ != nullptr
                ? zone_->to_local(tp)
                : date::local_time<std::chrono::milliseconds>{
                      std::chrono::milliseconds{rule_->toLocalMs(tp.time_since_epoch().count())}};
  } catch (const std::exception& e) {
    throw ZoneError(std::string("cannot place the instant in the zone: ") + e.what());
  }
  // Floor, not truncation, because local times before 1970 are negative. One hour before the epoch
  // gives day -1 and leaves 23 hours, where truncation would give day 0 and a negative time.
  const auto day = date::floor<date::days>(local);
  const date::year_month_day ymd{day};
  const date::hh_mm_ss<std::chrono::milliseconds> tod{local - day};
  ZonedParts out;
  out.date = fromCivil(ymd);
  out.dow = static_cast<int>(date::weekday{day}.c_encoding());
  out.hour = static_cast<int>(tod.hours().count() % 24);
  out.minute = static_cast<int>(tod.minutes().count());
  return out;
}

std::int64_t TimeZone::toInstantMs(int year, int month, int day, int hour, int minute,
                                   int second) const {
  const date::local_days d{date::year{year} / static_cast<unsigned>(month) /
                           static_cast<unsigned>(day)};
  const date::local_seconds local =
      d + std::chrono::hours{hour} + std::chrono::minutes{minute} + std::chrono::seconds{second};
  try {
    // The local time counts seconds and the rule takes milliseconds.
    if (rule_) return rule_->toSysMs(local.time_since_epoch().count() * 1000);
    // Without a choose argument the library throws for a repeated or skipped time. In New York
    // 01:30 on 2026-11-01 comes twice, and the earlier one is 05:30 UTC.
    const auto sys = zone_->to_sys(local, date::choose::earliest);
    return std::chrono::duration_cast<std::chrono::milliseconds>(sys.time_since_epoch()).count();
  } catch (const std::exception& e) {
    throw ZoneError(std::string("cannot read the time in the zone: ") + e.what());
  }
}

std::string longDate(std::string_view d) {
  // Going through the day number keeps the month index within the table: "2026-14-01" prints as
  // February 1, 2027.
  const date::year_month_day ymd = civilOf(dayNumberOf(d));
  return std::string(kMonthNames[static_cast<unsigned>(ymd.month()) - 1]) + " " +
         std::to_string(static_cast<unsigned>(ymd.day())) + ", " +
         std::to_string(static_cast<int>(ymd.year()));
}

std::string longDateWithWeekday(std::string_view d) {
  return std::string(kWeekdayNames[weekdayOf(d)]) + ", " + longDate(d);
}

// Hour and minute wrap separately and in both directions, with no carry between them: hour -1 is
// 11 PM, and (9, 67) gives "9:07 AM".
std::string timeOfDay(int hour, int minute) {
  const int h24 = ((hour % 24) + 24) % 24;
  const int m = ((minute % 60) + 60) % 60;
  const int h12 = h24 % 12 == 0 ? 12 : h24 % 12;
  std::string out = std::to_string(h12) + ":";
  if (m < 10) out.push_back('0');
  out += std::to_string(m);
  out += h24 >= 12 ? " PM" : " AM";
  return out;
}

}  // namespace ordovan::text
