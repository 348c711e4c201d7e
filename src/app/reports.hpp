// The intake report: what the calls of a period brought in, counted by the store and placed in the
// firm's time zone here. One service read, run alike by `ordovan report` and by the Reports view,
// with the matters behind any one bar of it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/environment.hpp"
#include "app/export.hpp"
#include "records/json.hpp"
#include "records/records.hpp"
#include "workspace/store.hpp"

namespace ordovan::app::service {

// A period: "this-week" (from Sunday), "this-month", "this-year" (each through today),
// "last-month", or "custom" with its first and last day. Days are the firm's.
struct ReportPeriod {
  std::string kind = "this-month";
  std::string from;
  std::string to;
};

// The periods the view offers, in order, with their labels.
struct PeriodChoice {
  const char* kind;
  const char* label;
};
const std::vector<PeriodChoice>& reportPeriods();

// One bar: a key, its label and its count.
struct ReportBar {
  std::string key;
  std::string label;
  std::int64_t count = 0;
  std::int64_t afterHours = 0;  // calls per day and per hour only
  bool officeHour = false;      // per hour only: within the firm's office hours on a weekday
};

struct IntakeReport {
  std::string kind;
  std::string from;
  std::string to;
  std::string timezone;
  std::string heading;  // "June 1, 2026 to June 12, 2026"
  // The firm's office hours on weekdays (Settings), by which calls count as after hours.
  int opens = 9;
  int closes = 17;
  std::string officeHours;  // "9 AM to 5 PM, Monday to Friday"
  std::int64_t calls = 0;
  std::int64_t afterHours = 0;
  std::vector<ReportBar> days;
  std::vector<ReportBar> hours;      // 0 to 23
  std::vector<ReportBar> areas;      // every area, in table order
  std::vector<ReportBar> decisions;  // in, refer, out
  std::vector<ReportBar> statuses;   // every status, in table order
  std::int64_t engaged = 0;          // matters engaged, now or before
  std::int64_t changed = 0;          // matters whose status has changed
  std::optional<std::int64_t> medianChangeSecs;
  std::optional<std::int64_t> p90ChangeSecs;
  std::vector<ReportBar> escalations;  // urgent, soon: escalations raised
  std::vector<ReportBar> deadlines;    // candidate deadlines by rule id
  std::vector<ReportBar> conflicts;    // flagged, cleared, confirmed, open
};

// Whole percent, rounded half up; 0 of nothing.
std::int64_t percentOf(std::int64_t part, std::int64_t whole);
// "under a minute", "45 min", "3 h 20 min", "2 days 4 h".
std::string durationText(std::int64_t secs);

// Throws OperationError(invalid) for an unknown period, a custom one whose days are not dates, end
// before they start or span more than ten years, and a firm zone the time-zone database lacks.
IntakeReport report(const Environment& env, const StoreAccess& access, const Firm& firm,
                    const ReportPeriod& period);

Json reportJson(const IntakeReport& r);
// Header "section,key,label,value", one figure a line (reportCsvHeader).
extern const char* const kReportCsvHeader;
std::string reportCsv(const IntakeReport& r);

// The matters behind one bar of a chart ("day" with a date, "hour" with 0–23, "area", "decision",
// "status", "engaged", "escalation" with urgent or soon, "deadline" with a rule id, "conflict"
// with flagged, cleared, confirmed or open), latest call first: how many, and the first `limit`.
// How many of a bar's matters the view lists.
inline constexpr std::size_t kReportListRows = 200;
struct ReportList {
  std::string heading;  // "Personal injury: 3 matters"
  std::int64_t count = 0;
  std::vector<workspace::MatterSummary> matters;
};
ReportList reportMatters(const Environment& env, const StoreAccess& access, const Firm& firm,
                         const ReportPeriod& period, const std::string& chart,
                         const std::string& key, std::size_t limit);

}  // namespace ordovan::app::service
