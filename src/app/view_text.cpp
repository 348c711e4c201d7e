#include "app/view_text.hpp"

namespace ordovan::app {

namespace {

constexpr const char* kMonthAbbrev[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

}  // namespace

text::ZonedParts zoned(std::string_view instant, std::string_view zone) {
  try {
    return text::zonedParts(instant, zone);
  } catch (const text::ZoneError&) {
    try {
      return text::zonedParts(instant, "UTC");
    } catch (const text::ZoneError&) {
      return text::ZonedParts{};
    }
  }
}

std::string monthDay(const std::string& date) {
  const auto ymd = text::parseDate(date);
  if (ymd.month < 1 || ymd.month > 12) return date;
  return std::string(kMonthAbbrev[ymd.month - 1]) + std::string(" ") + std::to_string(ymd.day);
}

}  // namespace ordovan::app
