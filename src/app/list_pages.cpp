#include "app/list_pages.hpp"

#include <algorithm>
#include <iterator>
#include <unordered_set>

namespace ordovan::app {

using workspace::ListFilter;
using workspace::MatterSummary;
using workspace::WorkspaceStore;

namespace {

// The marked matters the filter admits, in newest-first order.
std::vector<MatterSummary> markedRows(const WorkspaceStore& store, const ListFilter& filter,
                                      const std::vector<std::string>& newMarks) {
  std::vector<std::string> ids = newMarks;
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  std::vector<MatterSummary> rows = store.summariesOf(ids);
  std::erase_if(rows, [&](const MatterSummary& s) { return !filter.admits(s); });
  std::sort(rows.begin(), rows.end(), workspace::newerFirst);
  return rows;
}

// How many of the (sorted) marked rows come at or before `s` in newest-first order.
std::int64_t markedUpTo(const std::vector<MatterSummary>& marked, const MatterSummary& s) {
  const auto end = std::upper_bound(marked.begin(), marked.end(), s, workspace::newerFirst);
  return end - marked.begin();
}

// The place, in newest-first order over every admitted matter, of the unmarked row `u` places
// into the unmarked ones. Starting from `u`, each step moves past the marked rows found at or
// before the place reached; it never overshoots, and stops where no marked row is left behind.
std::optional<std::int64_t> unmarkedPlace(const WorkspaceStore& store, const ListFilter& filter,
                                          const std::vector<MatterSummary>& marked, std::int64_t u) {
  std::int64_t place = u;
  for (;;) {
    const auto at = store.summaryPage(filter, place, 1);
    if (at.empty()) return std::nullopt;
    const std::int64_t next = u + markedUpTo(marked, at.front());
    if (next == place) return place;
    place = next;
  }
}

}  // namespace

ListPage listPage(const WorkspaceStore& store, const ListFilter& filter, const std::vector<std::string>& newMarks,
                  std::int64_t offset, std::int64_t limit) {
  ListPage page;
  page.count = store.countSummaries(filter);
  page.offset = offset;
  if (offset < 0 || limit <= 0 || offset >= page.count) return page;
  limit = std::min(limit, page.count - offset);
  const std::vector<MatterSummary> marked = newMarks.empty() ? std::vector<MatterSummary>{}
                                                             : markedRows(store, filter, newMarks);
  const auto k = static_cast<std::int64_t>(marked.size());
  for (std::int64_t i = offset; i < k && i < offset + limit; ++i) page.rows.push_back(marked[static_cast<std::size_t>(i)]);
  const std::int64_t wanted = limit - static_cast<std::int64_t>(page.rows.size());
  if (wanted <= 0) return page;
  const std::int64_t u = std::max<std::int64_t>(0, offset - k);
  if (k == 0) {
    auto rows = store.summaryPage(filter, u, wanted);
    page.rows.insert(page.rows.end(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
    return page;
  }
  const auto place = unmarkedPlace(store, filter, marked, u);
  if (!place) return page;
  // At most the marked rows not yet passed lie among the next ones.
  const std::int64_t passed = *place - u;
  std::unordered_set<std::string> markedIds;
  for (const MatterSummary& s : marked) markedIds.insert(s.id);
  for (MatterSummary& s : store.summaryPage(filter, *place, wanted + (k - passed))) {
    if (static_cast<std::int64_t>(page.rows.size()) == limit) break;
    if (markedIds.count(s.id) == 0) page.rows.push_back(std::move(s));
  }
  return page;
}

std::optional<std::int64_t> listIndex(const WorkspaceStore& store, const ListFilter& filter,
                                      const std::vector<std::string>& newMarks, const MatterSummary& s) {
  if (!filter.admits(s)) return std::nullopt;
  const std::vector<MatterSummary> marked = newMarks.empty() ? std::vector<MatterSummary>{}
                                                             : markedRows(store, filter, newMarks);
  const auto self = std::find_if(marked.begin(), marked.end(), [&](const MatterSummary& m) { return m.id == s.id; });
  if (self != marked.end()) return self - marked.begin();
  // Unmarked: after every marked row, and after the unmarked rows newer than it.
  const std::int64_t before = store.summariesBefore(filter, s);
  const auto markedBefore = std::lower_bound(marked.begin(), marked.end(), s, workspace::newerFirst) - marked.begin();
  return static_cast<std::int64_t>(marked.size()) + before - markedBefore;
}

}  // namespace ordovan::app
