/*
 * Turns a speaker tag and an instant into printed words; the date is taken after conversion to the
 * given zone.
 */
#include "deliverables/pdf_text.hpp"

#include "text/calendar.hpp"

namespace ordovan::deliverables {

std::string speakerName(std::string_view speaker) {
  return speaker == "agent" ? "Intake line" : "Caller";
}

std::string shortDateTime(std::string_view instant, std::string_view timeZone) {
  static const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const text::ZonedParts at = text::zonedParts(instant, timeZone);
  const text::YearMonthDay ymd = text::parseDate(at.date);
  // Months count from 1 and the table from 0, so 6 picks kMonths[5], "Jun"; the range check keeps
  // the index inside the table.
  const std::string month = ymd.month >= 1 && ymd.month <= 12 ? kMonths[ymd.month - 1] : "";
  return month + " " + std::to_string(ymd.day) + ", " + std::to_string(ymd.year) + ", " +
         text::timeOfDay(at.hour, at.minute);
}

}  // namespace ordovan::deliverables
