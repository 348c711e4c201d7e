/*
 * Supplies the present time, the machine's name and the conversions between instants and local
 * wall time. systemEnvironment fills in the host name, the system clock and the zone, and fixedAt
 * swaps the clock for a constant one. Conversions in both directions go through localZone.
 */
#include "app/environment.hpp"

#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>

#include "records/instant.hpp"
#include "text/calendar.hpp"
#include "text/local_zone.hpp"
#include "text/regex.hpp"

namespace ordovan::app {

namespace {

std::string hostName() {
  // Zeroed and passed one byte short, so the name stays terminated even if it is cut off.
  char name[HOST_NAME_MAX + 1] = {};
  if (::gethostname(name, sizeof name - 1) != 0) return "this computer";
  return name;
}

}  // namespace

std::string Environment::nowInstant() const {
  return formatInstant(nowMs());
}

int Environment::localYear() const {
  const text::ZonedParts local = text::TimeZone(localZone).place(nowInstant());
  // Drops the six characters of "-MM-DD", so "2026-03-10" gives 2026.
  return std::stoi(local.date.substr(0, local.date.size() - 6));
}

std::optional<std::string> Environment::localDateTimeToInstant(std::string_view text) const {
  static const text::Regex form("^(\\d{4})-(\\d{2})-(\\d{2})T(\\d{2}):(\\d{2})(?::(\\d{2}))?$");
  const auto m = form.exec(text);
  if (!m) return std::nullopt;
  const std::string date = m->group(1) + "-" + m->group(2) + "-" + m->group(3);
  // The pattern checks digits only; a date such as 2026-02-30 is turned away here.
  if (!text::isRealDate(date)) return std::nullopt;
  const int hour = std::stoi(m->group(4)), minute = std::stoi(m->group(5));
  // groups counts from 0 and group() from 1, so both name the optional seconds, taken as 0 when
  // absent.
  const int second = m->groups[5] ? std::stoi(m->group(6)) : 0;
  if (hour > 23 || minute > 59 || second > 59) return std::nullopt;
  const auto ymd = text::parseDate(date);
  const text::TimeZone local(localZone);
  return formatInstant(
      local.toInstantMs(static_cast<int>(ymd.year), ymd.month, ymd.day, hour, minute, second));
}

std::string Environment::localMinute(const std::string& instant) const {
  const auto p = text::zonedParts(instant, localZone);
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d:%02d", p.hour, p.minute);
  return p.date + "T" + buf;
}

workspace::AuditNote Environment::auditNote(std::string_view change) const {
  return workspace::AuditNote{nowInstant(), person, desk, std::string(change)};
}

Environment systemEnvironment() {
  Environment env;
  env.desk = hostName();
  env.clock = [] {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
  };
  env.localZone = text::localZoneName();
  return env;
}

Environment fixedAt(std::int64_t ms, Environment base) {
  // base is a copy, so the caller's environment keeps its own clock.
  base.clock = [ms] { return ms; };
  return base;
}

}  // namespace ordovan::app
