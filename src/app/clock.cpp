/*
 * Supplies the current time and reads local date-and-time text. nowInstant and currentLocalYear
 * both go through nowMs, so fixClock moves them together; localDateTimeToInstant reads no clock
 * and shares only the local time zone.
 */
#include "app/clock.hpp"

#include <atomic>
#include <chrono>

#include "records/instant.hpp"
#include "text/calendar.hpp"
#include "text/local_zone.hpp"
#include "text/regex.hpp"

namespace ordovan::app {

namespace {
std::atomic<bool> fixed{false};
std::atomic<std::int64_t> fixedMs{0};
}  // namespace

std::int64_t nowMs() {
  if (fixed) return fixedMs;
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::string nowInstant() {
  return formatInstant(nowMs());
}

void fixClock(std::int64_t ms) {
  // The time is stored before the flag, so a thread that sees the flag set also finds the time,
  // not the initial 0.
  fixedMs = ms;
  fixed = true;
}

int currentLocalYear() {
  const text::ZonedParts local = text::TimeZone(text::localZoneName()).place(nowInstant());
  // Cuts the six characters of "-MM-DD", so "2026-01-05" leaves 2026.
  return std::stoi(local.date.substr(0, local.date.size() - 6));
}

std::optional<std::string> localDateTimeToInstant(std::string_view text) {
  static const text::Regex form("^(\\d{4})-(\\d{2})-(\\d{2})T(\\d{2}):(\\d{2})(?::(\\d{2}))?$");
  const auto m = form.exec(text);
  if (!m) return std::nullopt;
  const std::string date = m->group(1) + "-" + m->group(2) + "-" + m->group(3);
  if (!text::isRealDate(date)) return std::nullopt;
  const int hour = std::stoi(m->group(4)), minute = std::stoi(m->group(5));
  // The groups member counts from 0 and group() from 1, so both mean the seconds, taken as 0 when
  // left out.
  const int second = m->groups[5] ? std::stoi(m->group(6)) : 0;
  if (hour > 23 || minute > 59 || second > 59) return std::nullopt;
  const auto ymd = text::parseDate(date);
  const text::TimeZone local(text::localZoneName());
  return formatInstant(
      local.toInstantMs(static_cast<int>(ymd.year), ymd.month, ymd.day, hour, minute, second));
}

}  // namespace ordovan::app
