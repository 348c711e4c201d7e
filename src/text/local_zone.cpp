/*
 * A TZ variable that is set decides alone, and the system's zone is asked only when it is not. A
 * name from TZ is tried by constructing a TimeZone before it is returned.
 */
#include "text/local_zone.hpp"

#include <date/tz.h>

#include <cstdlib>
#include <string_view>

#include "text/calendar.hpp"

namespace ordovan::text {
namespace {

// "/usr/share/zoneinfo/Europe/Paris" names Europe/Paris.
std::string_view zoneOfPath(std::string_view path) {
  constexpr std::string_view kDir = "zoneinfo/";
  const auto at = path.rfind(kDir);
  if (path.empty() || path.front() != '/' || at == std::string_view::npos) return path;
  std::string_view name = path.substr(at + kDir.size());
  // "/usr/share/zoneinfo/posix/Europe/Paris" also comes out as "Europe/Paris".
  for (std::string_view variant : {"posix/", "right/"})
    if (name.substr(0, variant.size()) == variant) name.remove_prefix(variant.size());
  return name;
}

bool usable(const std::string& name) {
  try {
    TimeZone zone(name);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

std::string localZoneName() {
  // Set but empty is not the same as unset: it gives UTC, without a look at the system's zone.
  if (const char* tz = std::getenv("TZ"); tz != nullptr) {
    std::string_view value(tz);
    if (!value.empty() && value.front() == ':') value.remove_prefix(1);
    const std::string name(zoneOfPath(value));
    return !name.empty() && usable(name) ? name : std::string("UTC");
  }
  try {
    return std::string(date::current_zone()->name());
  } catch (const std::exception&) {
    return "UTC";
  }
}

}  // namespace ordovan::text
