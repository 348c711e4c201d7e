// The list order (list_order.hpp) a page at a time, read from the store's paged listing: the
// matters marked New first, then the others, each part newest first. Most marks are the newest
// matters (those created since the workspace was last opened), which newest-first order already
// puts first: only the few others (a pulled call received earlier) are read and moved. Every
// other row comes from an indexed query, so a page of a list of any length costs about its
// offset in index steps and its own rows.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "app/new_marks.hpp"
#include "workspace/store.hpp"
#include "workspace/store_pages.hpp"

namespace ordovan::app {

// Rows an opening hands over at once, and the most one page may ask for.
inline constexpr std::int64_t kFirstRows = 200;
inline constexpr std::int64_t kLongestPage = 1000;

struct ListPage {
  std::int64_t count = 0;   // matters the filter admits
  std::int64_t offset = 0;  // the place of rows.front() in the list
  std::vector<workspace::MatterSummary> rows;
};

// Where the marks stand in newest-first order among the matters a filter admits: the first
// `head` rows are marked and in place; `moved` are the other marked rows, which the list puts
// right after them.
struct MarkLayout {
  std::int64_t head = 0;
  std::vector<workspace::MatterSummary> moved;  // newest first
  std::unordered_set<std::string> movedIds;
};

// Found from the index alone while nothing was stored among an opening's marks since it, without
// a walk over them.
MarkLayout markLayout(const workspace::WorkspaceStore& store, const workspace::ListFilter& filter,
                      const NewMarks& newMarks);

// Rows [offset, offset + limit) of the list order among the matters `filter` admits.
ListPage listPage(const workspace::WorkspaceStore& store, const workspace::ListFilter& filter,
                  const MarkLayout& marks, std::int64_t offset, std::int64_t limit);
ListPage listPage(const workspace::WorkspaceStore& store, const workspace::ListFilter& filter,
                  const NewMarks& newMarks, std::int64_t offset, std::int64_t limit);

// The place of `s` in that list; nothing when the filter does not admit it.
std::optional<std::int64_t> listIndex(const workspace::WorkspaceStore& store,
                                      const workspace::ListFilter& filter, const MarkLayout& marks,
                                      const workspace::MatterSummary& s);
std::optional<std::int64_t> listIndex(const workspace::WorkspaceStore& store,
                                      const workspace::ListFilter& filter, const NewMarks& newMarks,
                                      const workspace::MatterSummary& s);

}  // namespace ordovan::app
