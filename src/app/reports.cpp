#include "app/reports.hpp"

#include <algorithm>

#include "app/firm_hours.hpp"
#include "app/workspace_service.hpp"
#include "records/instant.hpp"
#include "records/tables.hpp"
#include "text/calendar.hpp"
#include "workspace/store_reports.hpp"

namespace ordovan::app::service {
namespace {

constexpr const char* kShortMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr const char* kShortWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

// A custom period longer than this is refused: its table of days would be longer than anyone reads.
constexpr long long kLongestPeriodDays = 3660;

struct LabelRow {
  const char* key;
  const char* label;
};
// The inspector's words for the three decisions.
constexpr LabelRow kDecisions[] = {{"in", "In"}, {"refer", "Refer"}, {"out", "Not a prospect"}};
constexpr LabelRow kEscalations[] = {{"urgent", "Urgent"}, {"soon", "Soon"}};
constexpr LabelRow kConflicts[] = {{"flagged", "Flagged"},
                                   {"cleared", "Cleared"},
                                   {"confirmed", "Confirmed"},
                                   {"open", "Still open"}};

[[noreturn]] void refuse(const std::string& why) {
  throw OperationError(OperationError::Kind::invalid, why);
}

std::string dayLabel(const std::string& date) {
  const text::YearMonthDay ymd = text::parseDate(date);
  return std::string(kShortWeekdays[text::weekdayOf(date)]) + ", " + kShortMonths[ymd.month - 1] +
         " " + std::to_string(ymd.day);
}

std::string hourLabel(int hour) {
  const int twelve = hour % 12 == 0 ? 12 : hour % 12;
  return std::to_string(twelve) + (hour < 12 ? " AM" : " PM");
}

bool isOfficeHour(const FirmHours& hours, int hour) {
  return hour >= hours.opens && hour < hours.closes;
}

// As the morning list marks a call: outside the office hours, or on a weekend.
bool afterHours(const FirmHours& hours, const text::ZonedParts& at) {
  return at.dow < 1 || at.dow > 5 || !isOfficeHour(hours, at.hour);
}

struct Resolved {
  ReportPeriod period;
  text::TimeZone zone;
  workspace::ReportRange range;
};

text::TimeZone zoneOf(const Firm& firm) {
  try {
    return text::TimeZone(firm.timezone);
  } catch (const text::ZoneError&) {
    refuse("The firm's time zone is not one the time-zone database knows: " + firm.timezone);
  }
}

std::int64_t midnight(const text::TimeZone& zone, const std::string& date) {
  const text::YearMonthDay ymd = text::parseDate(date);
  return zone.toInstantMs(static_cast<int>(ymd.year), ymd.month, ymd.day, 0, 0, 0);
}

Resolved resolve(const Environment& env, const Firm& firm, const ReportPeriod& asked) {
  text::TimeZone zone = zoneOf(firm);
  const std::string today = zone.place(env.nowInstant()).date;
  const text::YearMonthDay ymd = text::parseDate(today);
  const std::string firstOfMonth = text::makeDate(ymd.year, ymd.month, 1);
  ReportPeriod p;
  p.kind = asked.kind;
  if (p.kind == "this-week") {
    p.from = text::addDays(today, -text::weekdayOf(today));
    p.to = today;
  } else if (p.kind == "this-month") {
    p.from = firstOfMonth;
    p.to = today;
  } else if (p.kind == "last-month") {
    p.to = text::addDays(firstOfMonth, -1);
    p.from = p.to.substr(0, 8) + "01";
  } else if (p.kind == "this-year") {
    p.from = text::makeDate(ymd.year, 1, 1);
    p.to = today;
  } else if (p.kind == "custom") {
    if (!text::isRealDate(asked.from) || !text::isRealDate(asked.to) || asked.from.size() != 10 ||
        asked.to.size() != 10)
      refuse("A period runs from one date to another, each as YYYY-MM-DD.");
    p.from = asked.from;
    p.to = asked.to;
    if (p.to < p.from) refuse("The period ends before it starts: " + p.from + " to " + p.to + ".");
    if (text::daysBetween(p.from, p.to) >= kLongestPeriodDays)
      refuse("A period may span at most ten years.");
  } else {
    refuse("Unknown period: " + p.kind);
  }
  const workspace::ReportRange range{midnight(zone, p.from),
                                     midnight(zone, text::addDays(p.to, 1))};
  return Resolved{p, std::move(zone), range};
}

std::vector<ReportBar> barsOf(const std::vector<KeyLabel>& table) {
  std::vector<ReportBar> bars;
  for (const KeyLabel& row : table) bars.push_back({std::string(row.key), std::string(row.label)});
  return bars;
}

template <std::size_t N>
std::vector<ReportBar> barsOf(const LabelRow (&table)[N]) {
  std::vector<ReportBar> bars;
  for (const LabelRow& row : table) bars.push_back({row.key, row.label});
  return bars;
}

ReportBar* barFor(std::vector<ReportBar>& bars, std::string_view key) {
  for (ReportBar& b : bars)
    if (b.key == key) return &b;
  return nullptr;
}

std::string periodHeading(const ReportPeriod& p) {
  return text::longDate(p.from) + " to " + text::longDate(p.to);
}

std::string mattersText(std::int64_t n) {
  return std::to_string(n) + (n == 1 ? " matter" : " matters");
}

std::string csvField(const std::string& s) {
  if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
  std::string out = "\"";
  for (char c : s) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

Json barsJson(const std::vector<ReportBar>& bars, const char* countName, bool calls) {
  Json out = Json::array();
  for (const ReportBar& b : bars) {
    Json j = Json::object();
    j["key"] = b.key;
    j["label"] = b.label;
    j[countName] = b.count;
    if (calls) j["afterHours"] = b.afterHours;
    out.push_back(std::move(j));
  }
  return out;
}

Json optionalNumber(const std::optional<std::int64_t>& v) {
  return v ? Json(*v) : Json(nullptr);
}

}  // namespace

const std::vector<PeriodChoice>& reportPeriods() {
  static const std::vector<PeriodChoice> list = {{"this-week", "This week"},
                                                 {"this-month", "This month"},
                                                 {"last-month", "Last month"},
                                                 {"this-year", "This year"},
                                                 {"custom", "Custom"}};
  return list;
}

std::int64_t percentOf(std::int64_t part, std::int64_t whole) {
  if (whole <= 0) return 0;
  return (200 * part + whole) / (2 * whole);
}

std::string durationText(std::int64_t secs) {
  if (secs < 60) return "under a minute";
  const std::int64_t minutes = secs / 60;
  if (minutes < 60) return std::to_string(minutes) + " min";
  const std::int64_t hours = minutes / 60;
  if (hours < 24) {
    std::string out = std::to_string(hours) + " h";
    if (minutes % 60 != 0) out.append(" ").append(std::to_string(minutes % 60)).append(" min");
    return out;
  }
  const std::int64_t days = hours / 24;
  std::string out = std::to_string(days) + (days == 1 ? " day" : " days");
  if (hours % 24 != 0) out.append(" ").append(std::to_string(hours % 24)).append(" h");
  return out;
}

IntakeReport report(const Environment& env, const StoreAccess& access, const Firm& firm,
                    const ReportPeriod& period) {
  const Resolved r = resolve(env, firm, period);
  const FirmHours hours = firmHours(access);
  const workspace::ReportCounts counts = inStore(access, [&](workspace::WorkspaceStore& store) {
    return workspace::reportCounts(store, r.range);
  });
  IntakeReport out;
  out.opens = hours.opens;
  out.closes = hours.closes;
  out.officeHours = firmHoursLine(hours);
  out.kind = r.period.kind;
  out.from = r.period.from;
  out.to = r.period.to;
  out.timezone = firm.timezone;
  out.heading = periodHeading(r.period);
  // Counted, not compared: the day after 9999-12-31 sorts before it as text.
  const long long dayCount = text::daysBetween(out.from, out.to) + 1;
  for (long long i = 0; i < dayCount; ++i) {
    const std::string day = text::addDays(out.from, i);
    out.days.push_back({day, dayLabel(day)});
  }
  for (int h = 0; h < 24; ++h) {
    ReportBar bar{std::to_string(h), hourLabel(h)};
    bar.officeHour = isOfficeHour(hours, h);
    out.hours.push_back(std::move(bar));
  }
  for (const auto& [quarter, calls] : counts.quarters) {
    const text::ZonedParts at = r.zone.place(formatInstant(quarter * workspace::kReportQuarterMs));
    const long long index = text::daysBetween(out.from, at.date);
    const bool late = afterHours(hours, at);
    out.calls += calls;
    if (late) out.afterHours += calls;
    for (ReportBar* bar : {index >= 0 && index < static_cast<long long>(out.days.size())
                               ? &out.days[static_cast<std::size_t>(index)]
                               : nullptr,
                           &out.hours[static_cast<std::size_t>(at.hour)]}) {
      if (bar == nullptr) continue;
      bar->count += calls;
      if (late) bar->afterHours += calls;
    }
  }
  out.areas = barsOf(areaLabels());
  out.decisions = barsOf(kDecisions);
  out.statuses = barsOf(statusLabels());
  out.escalations = barsOf(kEscalations);
  out.conflicts = barsOf(kConflicts);
  for (const workspace::ReportGroup& g : counts.groups) {
    ReportBar* area = barFor(out.areas, g.area);
    (area != nullptr ? area : barFor(out.areas, "other"))->count += g.matters;
    if (ReportBar* d = barFor(out.decisions, g.decision)) d->count += g.matters;
    if (ReportBar* s = barFor(out.statuses, g.status)) s->count += g.matters;
    if (g.engaged) out.engaged += g.matters;
    out.changed += g.changed;
    out.escalations[0].count += g.urgent;
    out.escalations[1].count += g.soon;
    out.conflicts[0].count += g.flags;
    out.conflicts[1].count += g.cleared;
    out.conflicts[2].count += g.confirmed;
    out.conflicts[3].count += g.flags - g.cleared - g.confirmed;
  }
  out.medianChangeSecs = counts.medianChangeSecs;
  out.p90ChangeSecs = counts.p90ChangeSecs;
  for (const workspace::ReportRuleCount& rule : counts.rules)
    out.deadlines.push_back({rule.ruleId, rule.title, rule.deadlines});
  return out;
}

Json reportJson(const IntakeReport& r) {
  Json j = Json::object();
  j["period"] = r.kind;
  j["from"] = r.from;
  j["to"] = r.to;
  j["timezone"] = r.timezone;
  j["heading"] = r.heading;
  j["calls"] = r.calls;
  j["afterHours"] = r.afterHours;
  j["afterHoursPercent"] = percentOf(r.afterHours, r.calls);
  j["officeHours"] = Json{{"from", r.opens}, {"to", r.closes}, {"text", r.officeHours}};
  j["days"] = barsJson(r.days, "calls", true);
  Json hours = barsJson(r.hours, "calls", true);
  for (std::size_t h = 0; h < r.hours.size(); ++h) hours[h]["officeHour"] = r.hours[h].officeHour;
  j["hours"] = std::move(hours);
  j["areas"] = barsJson(r.areas, "matters", false);
  j["decisions"] = barsJson(r.decisions, "matters", false);
  j["statuses"] = barsJson(r.statuses, "matters", false);
  j["engaged"] =
      Json{{"matters", r.engaged}, {"of", r.calls}, {"percent", percentOf(r.engaged, r.calls)}};
  j["firstStatusChange"] =
      Json{{"matters", r.changed},
           {"medianSecs", optionalNumber(r.medianChangeSecs)},
           {"p90Secs", optionalNumber(r.p90ChangeSecs)},
           {"median", r.medianChangeSecs ? Json(durationText(*r.medianChangeSecs)) : Json(nullptr)},
           {"p90", r.p90ChangeSecs ? Json(durationText(*r.p90ChangeSecs)) : Json(nullptr)}};
  j["escalations"] = barsJson(r.escalations, "escalations", false);
  j["deadlines"] = barsJson(r.deadlines, "deadlines", false);
  j["conflicts"] = barsJson(r.conflicts, "flags", false);
  return j;
}

const char* const kReportCsvHeader = "section,key,label,value";

std::string reportCsv(const IntakeReport& r) {
  std::string out = std::string(kReportCsvHeader) + "\r\n";
  auto row = [&](const char* section, const std::string& key, const std::string& label,
                 const std::string& value) {
    out.append(section).append(",").append(csvField(key)).append(",").append(csvField(label));
    out.append(",").append(csvField(value)).append("\r\n");
  };
  auto number = [](std::int64_t n) { return std::to_string(n); };
  auto optional = [](const std::optional<std::int64_t>& v) {
    return v ? std::to_string(*v) : std::string();
  };
  row("period", "from", "From", r.from);
  row("period", "to", "To", r.to);
  row("period", "timezone", "Time zone", r.timezone);
  row("calls", "total", "Calls", number(r.calls));
  row("calls", "after-hours", "After hours", number(r.afterHours));
  row("calls", "after-hours-percent", "After hours (%)", number(percentOf(r.afterHours, r.calls)));
  for (const ReportBar& b : r.days) row("day", b.key, b.label, number(b.count));
  for (const ReportBar& b : r.days) row("day-after-hours", b.key, b.label, number(b.afterHours));
  for (const ReportBar& b : r.hours) row("hour", b.key, b.label, number(b.count));
  for (const ReportBar& b : r.hours) row("hour-after-hours", b.key, b.label, number(b.afterHours));
  for (const ReportBar& b : r.areas) row("area", b.key, b.label, number(b.count));
  for (const ReportBar& b : r.decisions) row("decision", b.key, b.label, number(b.count));
  for (const ReportBar& b : r.statuses) row("status", b.key, b.label, number(b.count));
  row("engaged", "matters", "Engaged", number(r.engaged));
  row("engaged", "percent", "Engaged (%)", number(percentOf(r.engaged, r.calls)));
  row("first-status-change", "matters", "Matters with a status change", number(r.changed));
  row("first-status-change", "median-secs", "Median (seconds)", optional(r.medianChangeSecs));
  row("first-status-change", "p90-secs", "90th percentile (seconds)", optional(r.p90ChangeSecs));
  for (const ReportBar& b : r.escalations) row("escalation", b.key, b.label, number(b.count));
  for (const ReportBar& b : r.deadlines) row("deadline", b.key, b.label, number(b.count));
  for (const ReportBar& b : r.conflicts) row("conflict", b.key, b.label, number(b.count));
  return out;
}

ReportList reportMatters(const Environment& env, const StoreAccess& access, const Firm& firm,
                         const ReportPeriod& period, const std::string& chart,
                         const std::string& key, std::size_t limit) {
  const Resolved r = resolve(env, firm, period);
  workspace::ReportQuery q;
  q.range = r.range;
  q.key = key;
  std::string label;
  std::optional<int> hour;
  auto pick = [&](const auto& table, workspace::ReportBucket bucket) {
    for (const auto& row : table)
      if (key == row.key) {
        q.bucket = bucket;
        label = row.label;
        return;
      }
    refuse("Unknown " + chart + ": " + key);
  };
  using workspace::ReportBucket;
  if (chart == "day") {
    if (!text::isRealDate(key) || key.size() != 10 || key < r.period.from || key > r.period.to)
      refuse("The day " + key + " is not in the period.");
    q.range = {midnight(r.zone, key), midnight(r.zone, text::addDays(key, 1))};
    label = "Calls on " + dayLabel(key);
  } else if (chart == "hour") {
    int h = -1;
    if (key.size() <= 2 && !key.empty() && key.find_first_not_of("0123456789") == std::string::npos)
      h = std::stoi(key);
    if (h < 0 || h > 23) refuse("An hour of the day is 0 to 23.");
    hour = h;
    label = "Calls at " + hourLabel(h);
  } else if (chart == "area") {
    pick(areaLabels(), ReportBucket::area);
  } else if (chart == "decision") {
    pick(kDecisions, ReportBucket::decision);
  } else if (chart == "status") {
    pick(statusLabels(), ReportBucket::status);
  } else if (chart == "engaged") {
    q.bucket = ReportBucket::engaged;
    label = "Engaged";
  } else if (chart == "escalation") {
    pick(kEscalations, key == "urgent" ? ReportBucket::urgent : ReportBucket::soon);
  } else if (chart == "conflict") {
    constexpr ReportBucket kinds[] = {ReportBucket::flagged, ReportBucket::cleared,
                                      ReportBucket::confirmed, ReportBucket::open};
    for (std::size_t i = 0; i < std::size(kConflicts); ++i)
      if (key == kConflicts[i].key) q.bucket = kinds[i];
    pick(kConflicts, q.bucket);
  } else if (chart == "deadline") {
    if (key.empty()) refuse("Which deadline rule?");
    q.bucket = ReportBucket::rule;
  } else {
    refuse("Unknown chart: " + chart);
  }
  ReportList out;
  inStore(access, [&](workspace::WorkspaceStore& store) {
    std::vector<workspace::ReportMatter> found = workspace::reportMatters(store, q);
    if (hour) {
      std::erase_if(found, [&](const workspace::ReportMatter& m) {
        return r.zone.place(formatInstant(m.callMs)).hour != *hour;
      });
    }
    out.count = static_cast<std::int64_t>(found.size());
    std::vector<std::string> ids;
    for (std::size_t i = 0; i < found.size() && i < limit; ++i) ids.push_back(found[i].id);
    std::vector<workspace::MatterSummary> rows = store.summariesOf(ids);
    // In the order found: latest call first.
    for (const std::string& id : ids)
      for (workspace::MatterSummary& s : rows)
        if (s.id == id) out.matters.push_back(s);
    if (q.bucket == ReportBucket::rule) {
      label = key;
      if (!found.empty())
        if (const std::optional<Matter> m = store.findMatter(found.front().id))
          for (const Deadline& d : m->deadlines)
            if (d.ruleId == key) label = d.title;
    }
    return 0;
  });
  out.heading = label + ": " + mattersText(out.count);
  return out;
}

}  // namespace ordovan::app::service
