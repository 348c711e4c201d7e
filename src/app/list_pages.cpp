#include "app/list_pages.hpp"

#include <algorithm>
#include <iterator>
#include <string_view>

namespace ordovan::app {

using workspace::ListFilter;
using workspace::MatterSummary;
using workspace::WorkspaceStore;

namespace {

constexpr std::int64_t kWalkStep = 500;

// How many of the (sorted) moved rows come at or before `s` in newest-first order.
std::int64_t movedUpTo(const std::vector<MatterSummary>& moved, const MatterSummary& s) {
  return std::upper_bound(moved.begin(), moved.end(), s, workspace::newerFirst) - moved.begin();
}

// The place, in newest-first order over every admitted matter, of the row `u` places into the
// rows that are not moved. Starting from `u`, each step moves past the moved rows found at or
// before the place reached; it never overshoots, and stops where none is left behind.
std::optional<std::int64_t> unmovedPlace(const WorkspaceStore& store, const ListFilter& filter,
                                         const MarkLayout& marks, std::int64_t u) {
  std::int64_t place = u;
  for (;;) {
    const auto at = store.summaryPage(filter, place, 1);
    if (at.empty()) return std::nullopt;
    const std::int64_t next = u + movedUpTo(marks.moved, at.front());
    if (next == place) return place;
    place = next;
  }
}

// `n` rows from `u` places into the rows that are not moved.
std::vector<MatterSummary> unmovedRows(const WorkspaceStore& store, const ListFilter& filter,
                                       const MarkLayout& marks, std::int64_t u, std::int64_t n) {
  if (marks.moved.empty()) return store.summaryPage(filter, u, n);
  std::vector<MatterSummary> out;
  const auto place = unmovedPlace(store, filter, marks, u);
  if (!place) return out;
  // At most the moved rows not yet passed lie among the next ones.
  const auto k = static_cast<std::int64_t>(marks.moved.size());
  for (MatterSummary& s : store.summaryPage(filter, *place, n + k - (*place - u))) {
    if (static_cast<std::int64_t>(out.size()) == n) break;
    if (marks.movedIds.count(s.id) == 0) out.push_back(std::move(s));
  }
  return out;
}

}  // namespace

MarkLayout markLayout(const WorkspaceStore& store, const ListFilter& filter,
                      const NewMarks& newMarks) {
  MarkLayout layout;
  if (newMarks.empty()) return layout;
  // The run of marked matters at the head of the whole list, walked from the index. An opening's
  // marks were the head when it was made; while as many matters as it marked still come at or
  // before the oldest of them, no other matter came in among them and the walk starts after it.
  std::unordered_set<std::string> inRun;
  std::optional<std::pair<std::string, std::string>> last;
  std::int64_t run = 0;
  bool openingInRun = false;
  if (const auto& head = newMarks.openingHead();
      head && store.summariesBefore({}, head->last) + 1 == head->count) {
    run = head->count;
    last.emplace(head->last.id, head->last.createdAt);
    openingInRun = true;
  }
  for (bool going = true; going;) {
    const auto keys = store.newestKeys(last, kWalkStep);
    going = static_cast<std::int64_t>(keys.size()) == kWalkStep;
    for (const auto& key : keys) {
      if (!newMarks.has(key.first)) {
        going = false;
        break;
      }
      inRun.insert(key.first);
      last = key;
      ++run;
    }
  }
  std::vector<std::string> others;
  std::unordered_set<std::string> seen;
  const auto other = [&](const std::string& id) {
    if (inRun.count(id) == 0 && seen.insert(id).second) others.push_back(id);
  };
  if (openingInRun) {
    for (const std::string& id : newMarks.added())
      if (!newMarks.markedAtOpening(id)) other(id);
  } else if (run < static_cast<std::int64_t>(newMarks.size())) {
    for (const std::string& id : newMarks.ids()) other(id);
  }
  layout.moved = store.summariesOf(others);
  std::erase_if(layout.moved, [&](const MatterSummary& s) { return !filter.admits(s); });
  std::sort(layout.moved.begin(), layout.moved.end(), workspace::newerFirst);
  for (const MatterSummary& s : layout.moved) layout.movedIds.insert(s.id);
  layout.head = run;
  const bool filtered = filter.status || filter.area || filter.flagged || filter.urgent;
  if (filtered && last) {
    // The admitted rows of the run, which are the first admitted rows.
    const auto end = store.summary(last->first);
    layout.head = end ? store.summariesBefore(filter, *end) + (filter.admits(*end) ? 1 : 0) : 0;
  }
  return layout;
}

ListPage listPage(const WorkspaceStore& store, const ListFilter& filter, const MarkLayout& marks,
                  std::int64_t offset, std::int64_t limit) {
  ListPage page;
  page.count = store.countSummaries(filter);
  page.offset = offset;
  if (offset < 0 || limit <= 0 || offset >= page.count) return page;
  const std::int64_t end = offset + std::min(limit, page.count - offset);
  const std::int64_t head = marks.head;
  const auto k = static_cast<std::int64_t>(marks.moved.size());
  auto append = [&](std::vector<MatterSummary> rows) {
    page.rows.insert(page.rows.end(), std::make_move_iterator(rows.begin()),
                     std::make_move_iterator(rows.end()));
  };
  std::int64_t i = offset;
  if (i < head) {
    const std::int64_t n = std::min(head, end) - i;
    append(unmovedRows(store, filter, marks, i, n));
    i += n;
  }
  for (; i < std::min(head + k, end); ++i)
    page.rows.push_back(marks.moved[static_cast<std::size_t>(i - head)]);
  if (i < end) append(unmovedRows(store, filter, marks, i - k, end - i));
  return page;
}

ListPage listPage(const WorkspaceStore& store, const ListFilter& filter, const NewMarks& newMarks,
                  std::int64_t offset, std::int64_t limit) {
  return listPage(store, filter, markLayout(store, filter, newMarks), offset, limit);
}

std::optional<std::int64_t> listIndex(const WorkspaceStore& store, const ListFilter& filter,
                                      const MarkLayout& marks, const MatterSummary& s) {
  if (!filter.admits(s)) return std::nullopt;
  const auto k = static_cast<std::int64_t>(marks.moved.size());
  if (marks.movedIds.count(s.id) != 0) {
    const auto self = std::find_if(marks.moved.begin(), marks.moved.end(),
                                   [&](const MatterSummary& m) { return m.id == s.id; });
    return marks.head + (self - marks.moved.begin());
  }
  const std::int64_t before = store.summariesBefore(filter, s);
  const auto movedBefore =
      std::lower_bound(marks.moved.begin(), marks.moved.end(), s, workspace::newerFirst) -
      marks.moved.begin();
  const std::int64_t u = before - movedBefore;
  return u < marks.head ? u : u + k;
}

std::optional<std::int64_t> listIndex(const WorkspaceStore& store, const ListFilter& filter,
                                      const NewMarks& newMarks, const MatterSummary& s) {
  return listIndex(store, filter, markLayout(store, filter, newMarks), s);
}

}  // namespace ordovan::app
