#include "app/docket_view.hpp"

#include <algorithm>
#include <unordered_set>

#include "app/docket.hpp"
#include "app/view_text.hpp"
#include "records/tables.hpp"
#include "text/calendar.hpp"
#include "text/join.hpp"

namespace ordovan::app {

namespace {

struct Section {
  const char* key;
  const char* label;
  long long untilDays;  // the stretch holds dates fewer than this many days after today
};

// In the order they show. "This week" is today and the six days after it.
constexpr Section kSections[] = {
    {"overdue", "Overdue", 0},
    {"week", "This week", 7},
    {"month", "The next 30 days", 31},
    {"later", "Later", 0},
};

std::size_t sectionOf(const std::string& date, const std::string& today) {
  const long long days = text::daysBetween(today, date);
  if (days < 0) return 0;
  for (std::size_t i = 1; i + 1 < std::size(kSections); ++i)
    if (days < kSections[i].untilDays) return i;
  return std::size(kSections) - 1;
}

bool passes(const DocketEntry& e, const DocketFilter& f) {
  if (!f.area.empty() && e.area != f.area) return false;
  if (f.flag == "urgent") return e.urgent;
  if (f.flag == "conflicts") return e.openFlags > 0;
  return true;
}

// "OV-2026-0019 · Quiroga — slip and fall · Personal injury · urgent · 1 conflict flag"
std::string metaLine(const DocketEntry& e) {
  std::string line = e.no;
  line.append(kSep).append(e.title);
  const std::string_view area = areaLabel(e.area);
  if (!area.empty()) line.append(kSep).append(area);
  if (e.urgent) line.append(kSep).append("urgent");
  if (e.openFlags > 0)
    line.append(kSep).append(text::plural(e.openFlags, "conflict flag", "conflict flags"));
  return line;
}

Json filterChoices(const std::vector<DocketEntry>& entries) {
  std::unordered_set<std::string_view> present;
  for (const DocketEntry& e : entries) present.insert(e.area);
  Json areas = Json::array();
  for (const auto& [key, label] : areaLabels())
    if (present.count(key) != 0)
      areas.push_back(Json{{"value", std::string(key)}, {"label", std::string(label)}});
  Json flags = Json::array({Json{{"value", "urgent"}, {"label", "Urgent escalation"}},
                            Json{{"value", "conflicts"}, {"label", "Conflict flags to review"}}});
  return Json{{"areas", std::move(areas)}, {"flags", std::move(flags)}};
}

}  // namespace

std::vector<DocketEntry> docketEntriesOf(const Matter& m) {
  std::vector<DocketEntry> out;
  if (!service::openForDocket(m.status)) return out;
  DocketEntry base;
  base.matterId = m.id;
  base.no = m.no;
  base.title = m.title;
  base.area = m.area;
  base.urgent = std::any_of(m.escalations.begin(), m.escalations.end(),
                            [](const Escalation& e) { return e.level == "urgent"; });
  base.openFlags = static_cast<int>(std::count_if(m.conflicts.begin(), m.conflicts.end(),
                                                  [](const ConflictFlag& f) { return !f.resolution; }));
  for (const Deadline& d : m.deadlines) {
    if (!text::isRealDate(d.due)) continue;
    DocketEntry e = base;
    e.date = d.due;
    e.deadlineId = d.id;
    e.what = d.title;
    out.push_back(std::move(e));
  }
  if (!m.nextAction.text.empty() && text::isRealDate(m.nextAction.due)) {
    DocketEntry e = base;
    e.date = m.nextAction.due;
    e.what = "Next action: " + m.nextAction.text;
    out.push_back(std::move(e));
  }
  return out;
}

std::vector<DocketEntry> docketEntries(const StoreAccess& access) {
  std::vector<DocketEntry> out;
  const MatterFeed feed = storeMatterFeed(access);
  std::string after;
  for (std::vector<std::string> page = feed.page(after); !page.empty(); page = feed.page(after)) {
    for (const std::string& id : page)
      if (const auto m = feed.load(id)) {
        auto entries = docketEntriesOf(*m);
        std::move(entries.begin(), entries.end(), std::back_inserter(out));
      }
    after = page.back();
  }
  // A next action sorts after the deadlines of its day and matter.
  std::stable_sort(out.begin(), out.end(), [](const DocketEntry& a, const DocketEntry& b) {
    if (a.date != b.date) return a.date < b.date;
    if (a.no != b.no) return a.no < b.no;
    return !a.deadlineId.empty() && b.deadlineId.empty();
  });
  return out;
}

Json docketView(const std::vector<DocketEntry>& entries, const std::string& today,
                const DocketFilter& filter, std::int64_t offset, std::int64_t limit) {
  // The rows' places: each stretch that holds an entry starts with its heading row.
  std::vector<const DocketEntry*> kept;
  for (const DocketEntry& e : entries)
    if (passes(e, filter)) kept.push_back(&e);
  std::size_t perSection[std::size(kSections)] = {};
  for (const DocketEntry* e : kept) ++perSection[sectionOf(e->date, today)];

  Json rows = Json::array();
  std::int64_t place = 0;
  const std::int64_t first = std::max<std::int64_t>(offset, 0);
  const std::int64_t end = first + std::max<std::int64_t>(limit, 0);
  std::size_t current = std::size(kSections);
  for (const DocketEntry* e : kept) {
    const std::size_t s = sectionOf(e->date, today);
    if (s != current) {
      current = s;
      if (place >= first && place < end) {
        std::string heading = kSections[s].label;
        heading.append(kSep).append(std::to_string(perSection[s]));
        rows.push_back(Json{{"heading", heading}, {"section", kSections[s].key}});
      }
      ++place;
    }
    if (place >= first && place < end)
      rows.push_back(Json{{"matterId", e->matterId},
                          {"deadlineId", e->deadlineId.empty() ? Json(nullptr) : Json(e->deadlineId)},
                          {"date", text::longDateWithWeekday(e->date)},
                          {"what", e->what},
                          {"meta", metaLine(*e)},
                          {"section", kSections[s].key}});
    ++place;
  }
  Json view{{"count", place}, {"offset", first}, {"rows", std::move(rows)},
            {"filters", filterChoices(entries)}};
  if (place == 0)
    view["emptyLine"] = kept.size() == entries.size()
                            ? "No open matter has a deadline or a next action with a date."
                            : "No entry of the docket matches these filters.";
  return view;
}

}  // namespace ordovan::app
