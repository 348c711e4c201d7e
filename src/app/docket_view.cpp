/*
 * Turns dated docket rows into one JSON page of headings and entries. A DocketSource answers two
 * questions, how many rows fall before given dates and which rows stand at given places, either
 * from the store or from a vector in memory. docketView asks for the counts first, numbers
 * headings and entries as places in one list, then fetches only the entries inside the requested
 * window. Counts serve as offsets into the pages, so both answers must use the same filter and
 * order.
 */
#include "app/docket_view.hpp"

#include <algorithm>
#include <unordered_set>

#include "app/view_text.hpp"
#include "records/tables.hpp"
#include "text/calendar.hpp"
#include "text/join.hpp"
#include "workspace/store.hpp"

namespace ordovan::app {

namespace {

// untilDays is read only for the middle stretches. The first ends at today itself and the last
// takes whatever remains, so their zeros set no bound.
struct Section {
  const char* key;
  const char* label;
  long long untilDays;  // the stretch holds dates fewer than this many days after today
};

// In the order they show. "This week" is today and the six days after it; the last stretch has
// no end.
constexpr Section kSections[] = {
    {"overdue", "Overdue", 0},
    {"week", "This week", 7},
    {"month", "The next 30 days", 31},
    {"later", "Later", 0},
};
constexpr std::size_t kSectionCount = std::size(kSections);

// "OV-2026-0019 · Quiroga — slip and fall · Personal injury · urgent · 1 conflict flag"
std::string metaLine(const workspace::DocketRow& e) {
  std::string line = e.no;
  line.append(kSep).append(e.title);
  const std::string_view area = areaLabel(e.area);
  if (!area.empty()) line.append(kSep).append(area);
  if (e.urgent) line.append(kSep).append("urgent");
  if (e.openFlags > 0)
    line.append(kSep).append(text::plural(e.openFlags, "conflict flag", "conflict flags"));
  return line;
}

Json entryRow(const workspace::DocketRow& e, const Section& s) {
  return Json{{"matterId", e.matterId},
              {"deadlineId", e.deadlineId ? Json(*e.deadlineId) : Json(nullptr)},
              {"date", text::longDateWithWeekday(e.date)},
              {"what", e.what},
              {"meta", metaLine(e)},
              {"section", s.key}};
}

}  // namespace

DocketSource storeDocket(const StoreAccess& access, const workspace::DocketFilter& filter) {
  // Both functions hold their own copies of the access and the filter, so they can be called after
  // storeDocket has returned.
  return DocketSource{
      [access, filter](const std::vector<std::string>& bounds) {
        std::vector<std::int64_t> out;
        access([&](workspace::WorkspaceStore& s) { out = s.docketCounts(filter, bounds); });
        return out;
      },
      [access, filter](std::int64_t offset, std::int64_t limit) {
        std::vector<workspace::DocketRow> out;
        access([&](workspace::WorkspaceStore& s) { out = s.docketPage(filter, offset, limit); });
        return out;
      }};
}

DocketSource heldDocket(std::vector<workspace::DocketRow> rows,
                        const workspace::DocketFilter& filter) {
  std::erase_if(rows, [&](const workspace::DocketRow& r) { return !filter.admits(r); });
  // Stable, so rows that docketBefore ranks as equal keep the order they were given in.
  std::stable_sort(rows.begin(), rows.end(), workspace::docketBefore);
  // Shared and const: both functions, and any copies of the source, read the same sorted rows.
  const auto held = std::make_shared<const std::vector<workspace::DocketRow>>(std::move(rows));
  return DocketSource{
      [held](const std::vector<std::string>& bounds) {
        std::vector<std::int64_t> out;
        for (const std::string& b : bounds)
          out.push_back(std::count_if(held->begin(), held->end(),
                                      [&](const workspace::DocketRow& r) { return r.date < b; }));
        // The total goes last, so three bounds give four numbers, one end for each of docketView's
        // four stretches.
        out.push_back(static_cast<std::int64_t>(held->size()));
        return out;
      },
      [held](std::int64_t offset, std::int64_t limit) {
        const auto size = static_cast<std::int64_t>(held->size());
        // Out-of-range requests shrink instead of failing: with 10 rows, offset 8 and limit 5 give
        // the last two, and offset 12 gives none.
        const std::int64_t from = std::clamp<std::int64_t>(offset, 0, size);
        const std::int64_t to = std::clamp<std::int64_t>(offset + limit, from, size);
        return std::vector<workspace::DocketRow>(held->begin() + from, held->begin() + to);
      }};
}

Json docketView(const DocketSource& source, const std::string& today, bool filtered,
                std::int64_t offset, std::int64_t limit) {
  // Each stretch's first entry, from the counts before its bounds.
  std::vector<std::string> bounds{today};
  // With today 2026-03-10 the bounds are 2026-03-10, 2026-03-17 and 2026-04-10. Counts are of rows
  // strictly before a bound, so an entry on 2026-03-17 belongs to the next 30 days, not to this
  // week.
  for (std::size_t i = 1; i + 1 < kSectionCount; ++i)
    bounds.push_back(text::addDays(today, kSections[i].untilDays));
  const std::vector<std::int64_t> before = source.counts(bounds);
  std::int64_t start[kSectionCount + 1] = {0};
  // Counts of 2, 5, 5 and 9 make start 0, 2, 5, 5, 9: stretch i runs from start[i] up to start[i +
  // 1], so the third is empty here.
  for (std::size_t i = 0; i < kSectionCount; ++i) start[i + 1] = before[i];

  // Places: each stretch that holds an entry starts with its heading row.
  struct Stretch {
    std::size_t section;
    std::int64_t place;  // of its heading
    std::int64_t first, entries;
  };
  std::vector<Stretch> stretches;
  std::int64_t places = 0;
  for (std::size_t i = 0; i < kSectionCount; ++i) {
    const std::int64_t entries = start[i + 1] - start[i];
    if (entries <= 0) continue;
    stretches.push_back({i, places, start[i], entries});
    // The heading takes one place besides the entries. In the same example the headings stand at
    // places 0, 3 and 7, and there are 12 places in all.
    places += 1 + entries;
  }

  const std::int64_t first = std::max<std::int64_t>(offset, 0);
  const std::int64_t end = std::min(places, first + std::max<std::int64_t>(limit, 0));
  Json rows = Json::array();
  for (const Stretch& s : stretches) {
    const std::int64_t after = s.place + 1 + s.entries;
    if (after <= first || s.place >= end) continue;
    const Section& section = kSections[s.section];
    if (s.place >= first) {
      std::string heading = section.label;
      heading.append(kSep).append(std::to_string(s.entries));
      rows.push_back(Json{{"heading", heading}, {"section", section.key}});
    }
    // Window places become entry numbers within the stretch by taking off the heading. With offset
    // 5 and limit 4, the second stretch of the example gives entries 1 and 2 without its heading,
    // and the last gives its heading and entry 0. When only the heading fits, zero entries are
    // asked for.
    const std::int64_t from = std::max(first, s.place + 1) - (s.place + 1);
    const std::int64_t to = std::min(end, after) - (s.place + 1);
    for (const workspace::DocketRow& e : source.page(s.first + from, to - from))
      rows.push_back(entryRow(e, section));
  }
  Json view{{"count", places}, {"offset", first}, {"rows", std::move(rows)}};
  if (places == 0)
    view["emptyLine"] = filtered ? "No entry of the docket matches these filters."
                                 : "No open matter has a deadline or a next action with a date.";
  return view;
}

Json docketFilters(const std::vector<std::string>& areasInUse) {
  const std::unordered_set<std::string_view> present(areasInUse.begin(), areasInUse.end());
  Json areas = Json::array();
  // Walking the label table sets the order of the choices and drops any area in use that the table
  // does not know.
  for (const auto& [key, label] : areaLabels())
    if (present.count(key) != 0)
      areas.push_back(Json{{"value", std::string(key)}, {"label", std::string(label)}});
  Json flags = Json::array({Json{{"value", "urgent"}, {"label", "Urgent escalation"}},
                            Json{{"value", "conflicts"}, {"label", "Conflict flags to review"}}});
  return Json{{"areas", std::move(areas)}, {"flags", std::move(flags)}};
}

}  // namespace ordovan::app
