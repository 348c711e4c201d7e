#include "text/court_holidays.hpp"

#include "text/calendar.hpp"
#include "text/holidays.hpp"

namespace ordovan::text {

const std::vector<CourtHolidayRow>& courtHolidayRows() {
  // key, name in the law (empty: the holiday's own), federal, Florida, since
  static const std::vector<CourtHolidayRow> rows = {
      {"new-years-day", "", true, true},
      {"mlk-day", "", true, true, 1986},
      {"presidents-day", "", true, false},
      {"memorial-day", "", true, true},
      {"juneteenth", "", true, false, 2021},
      {"independence-day", "", true, true},
      {"labor-day", "", true, true},
      {"columbus-day", "", true, false},
      {"veterans-day", "", true, true},
      {"thanksgiving", "", true, true},
      {"day-after-thanksgiving", "the Friday after Thanksgiving Day", false, true},
      {"christmas-day", "", true, true},
  };
  return rows;
}

std::vector<CourtHoliday> courtHolidays(CourtCalendar calendar, long long year) {
  std::vector<CourtHoliday> out;
  for (const CourtHolidayRow& row : courtHolidayRows()) {
    if (!(calendar == CourtCalendar::federal ? row.federal : row.florida) || year < row.since)
      continue;
    const Holiday* holiday = findHoliday(row.key);
    if (holiday == nullptr) continue;
    const std::string name(row.name.empty() ? holiday->name : row.name);
    const std::string day = holidayDate(*holiday, year);
    out.push_back({day, name, false});
    const std::string observed = observedDay(day);
    if (observed != day) out.push_back({observed, name, true});
  }
  return out;
}

std::optional<CourtHoliday> courtHolidayOn(CourtCalendar calendar, std::string_view date) {
  if (!isRealDate(date)) return std::nullopt;
  const long long year = parseDate(date).year;
  std::optional<CourtHoliday> found;
  // December 31 may stand for the next year's New Year's Day.
  for (const long long y : {year, year + 1}) {
    for (CourtHoliday& h : courtHolidays(calendar, y)) {
      if (h.date != date) continue;
      if (!h.observed) return std::move(h);
      if (!found) found = std::move(h);
    }
  }
  return found;
}

}  // namespace ordovan::text
