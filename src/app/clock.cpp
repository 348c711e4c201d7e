#include "app/clock.hpp"

#include <date/tz.h>

#include <atomic>
#include <chrono>

#include "records/instant.hpp"
#include "text/calendar.hpp"
#include "text/regex.hpp"

namespace ordovan::app {

namespace {
std::atomic<bool> fixed{false};
std::atomic<std::int64_t> fixedMs{0};

const date::time_zone* localZone() {
  try {
    return date::current_zone();
  } catch (const std::exception&) {
    return date::locate_zone("UTC");
  }
}
}  // namespace

std::int64_t nowMs() {
  if (fixed) return fixedMs;
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::string nowInstant() { return formatInstant(nowMs()); }

void fixClock(std::int64_t ms) {
  fixedMs = ms;
  fixed = true;
}

int currentLocalYear() {
  using namespace std::chrono;
  const sys_time<milliseconds> t{milliseconds{nowMs()}};
  const auto local = localZone()->to_local(t);
  return static_cast<int>(date::year_month_day{date::floor<date::days>(local)}.year());
}

std::optional<std::string> localDateTimeToInstant(std::string_view text) {
  static const text::Regex form("^(\\d{4})-(\\d{2})-(\\d{2})T(\\d{2}):(\\d{2})(?::(\\d{2}))?$");
  const auto m = form.exec(text);
  if (!m) return std::nullopt;
  const std::string date = m->group(1) + "-" + m->group(2) + "-" + m->group(3);
  if (!text::isRealDate(date)) return std::nullopt;
  const int hour = std::stoi(m->group(4)), minute = std::stoi(m->group(5));
  const int second = m->groups[5] ? std::stoi(m->group(6)) : 0;
  if (hour > 23 || minute > 59 || second > 59) return std::nullopt;
  const auto ymd = text::parseDate(date);
  const date::local_days day{date::year{static_cast<int>(ymd.year)} / ymd.month / ymd.day};
  const auto local = day + std::chrono::hours{hour} + std::chrono::minutes{minute} +
                     std::chrono::seconds{second};
  const auto sys = localZone()->to_sys(local, date::choose::earliest);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(sys.time_since_epoch());
  return formatInstant(ms.count());
}

}  // namespace ordovan::app
