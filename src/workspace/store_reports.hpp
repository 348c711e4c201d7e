// The intake report as the store counts it: the calls of a period grouped by quarter hour, by
// practice area, decision, status and engagement, with their escalations and conflict flags, the
// times to a first status change, the candidate deadlines by rule; and the matters behind any
// one bar. Every figure is a grouped, indexed query over the report rows (report_rows.hpp), the
// same statements on both databases; placing quarter hours in the firm's zone is the caller's.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "workspace/store.hpp"

namespace ordovan::workspace {

// The calls that started in [fromMs, toMs), milliseconds since the epoch.
struct ReportRange {
  std::int64_t fromMs = 0;
  std::int64_t toMs = 0;
};

// Quarter hours are what the store groups call times by: every zone in use today is offset from
// UTC by a whole number of them, so each falls within one hour of the firm's day.
inline constexpr std::int64_t kReportQuarterMs = 15 * 60 * 1000;

// The matters of one combination of area, decision, status and engagement.
struct ReportGroup {
  std::string area;
  std::string decision;
  std::string status;
  bool engaged = false;
  std::int64_t matters = 0;
  std::int64_t urgent = 0;  // escalations raised at each level
  std::int64_t soon = 0;
  std::int64_t urgentMatters = 0;  // matters with at least one
  std::int64_t soonMatters = 0;
  std::int64_t flags = 0;  // conflict flags raised, and those cleared and confirmed
  std::int64_t cleared = 0;
  std::int64_t confirmed = 0;
  std::int64_t changed = 0;  // matters whose status has changed since the call
};

struct ReportRuleCount {
  std::string ruleId;
  std::string title;
  std::int64_t deadlines = 0;
};

struct ReportCounts {
  std::vector<std::pair<std::int64_t, std::int64_t>> quarters;  // (quarter hour, calls), ascending
  std::vector<ReportGroup> groups;
  // Nearest rank: the least time within which half (nine in ten) of the changes came.
  std::optional<std::int64_t> medianChangeSecs;
  std::optional<std::int64_t> p90ChangeSecs;
  std::vector<ReportRuleCount> rules;  // by rule id
};

// Which matters of a period a bar stands for.
enum class ReportBucket {
  all,
  area,      // key: the area key
  decision,  // key: "in", "refer" or "out"
  status,    // key: the status key
  engaged,
  urgent,  // with an escalation at that level
  soon,
  flagged,  // with a conflict flag, one cleared, one confirmed, one still open
  cleared,
  confirmed,
  open,
  rule,  // key: the deadline rule's id
};

struct ReportQuery {
  ReportRange range;
  ReportBucket bucket = ReportBucket::all;
  std::string key;
};

// A matter of a bar: its id and its call's start, latest call first.
struct ReportMatter {
  std::string id;
  std::int64_t callMs = 0;
  bool operator==(const ReportMatter&) const = default;
};

ReportCounts reportCounts(const WorkspaceStore& store, ReportRange range);
std::vector<ReportMatter> reportMatters(const WorkspaceStore& store, const ReportQuery& query);

}  // namespace ordovan::workspace
