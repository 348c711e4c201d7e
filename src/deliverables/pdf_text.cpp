#include "deliverables/pdf_text.hpp"

#include <cmath>

#include "text/calendar.hpp"

namespace ordovan::deliverables {

std::string callClock(double seconds) {
  // A time that is not a finite, non-negative number of seconds prints as the call's start.
  if (!std::isfinite(seconds) || seconds < 0) seconds = 0;
  const auto whole = static_cast<long long>(std::floor(seconds));
  const long long secs = whole % 60;
  return std::to_string(whole / 60) + ":" + (secs < 10 ? "0" : "") + std::to_string(secs);
}

std::string speakerName(std::string_view speaker) {
  return speaker == "agent" ? "Intake line" : "Caller";
}

std::string shortDateTime(std::string_view instant, std::string_view timeZone) {
  static const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const text::ZonedParts at = text::zonedParts(instant, timeZone);
  const text::YearMonthDay ymd = text::parseDate(at.date);
  const std::string month = ymd.month >= 1 && ymd.month <= 12 ? kMonths[ymd.month - 1] : "";
  return month + " " + std::to_string(ymd.day) + ", " + std::to_string(ymd.year) + ", " +
         text::timeOfDay(at.hour, at.minute);
}

}  // namespace ordovan::deliverables
