// The legal holidays on which courts close, as rows over the holiday table of text/holidays: the
// federal list of 5 U.S.C. § 6103(a) and the Florida list of Fla. R. Gen. Prac. & Jud. Admin.
// 2.514(a)(6)(A) (the days § 110.117, Fla. Stat., sets aside). Both laws move a holiday that
// falls on a Saturday to the Friday before and one on a Sunday to the Monday after, so every row
// is also a holiday on its observed day.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ordovan::text {

enum class CourtCalendar { federal, florida };

struct CourtHolidayRow {
  std::string_view key;   // a row of usHolidays()
  std::string_view name;  // the name the law gives it, when not the holiday row's own
  bool federal = false;
  bool florida = false;
  int since = 0;  // the first year the law holds it (0: every year)
};

// One row per holiday of either list, in calendar order.
const std::vector<CourtHolidayRow>& courtHolidayRows();

struct CourtHoliday {
  std::string date;
  std::string name;       // "Thanksgiving Day"
  bool observed = false;  // the weekday that stands for a holiday on a weekend
  bool operator==(const CourtHoliday&) const = default;
};

// The holidays of the year's rows: each on its own day and, when that is a weekend, on its
// observed day too (New Year's Day on a Saturday is observed on December 31 of the year before).
std::vector<CourtHoliday> courtHolidays(CourtCalendar calendar, long long year);

// The holiday the date is in the calendar, if any; its own day wins over an observed one.
std::optional<CourtHoliday> courtHolidayOn(CourtCalendar calendar, std::string_view date);

}  // namespace ordovan::text
