// The docket screen: every open matter's candidate deadlines and next actions by date, in four
// stretches (overdue, this week, the next 30 days, later), with filters by practice area and by
// flag. The rows come a page at a time from the store's docket rows; a stretch's heading is a
// row of its own, so the screen lays out rows of one height and never counts them itself.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/export.hpp"
#include "records/json.hpp"
#include "records/records.hpp"
#include "workspace/store_docket.hpp"

namespace ordovan::app {

// Where the docket's rows come from, for one filter: how many fall before each bound and in
// all (as WorkspaceStore::docketCounts), and rows by place in docket order.
struct DocketSource {
  std::function<std::vector<std::int64_t>(const std::vector<std::string>& bounds)> counts;
  std::function<std::vector<workspace::DocketRow>(std::int64_t offset, std::int64_t limit)> page;
};

// The store's docket rows, each question under its own access.
DocketSource storeDocket(const StoreAccess& access, const workspace::DocketFilter& filter);
// Rows held in memory (any order), filtered as the store filters them.
DocketSource heldDocket(std::vector<workspace::DocketRow> rows,
                        const workspace::DocketFilter& filter);

// {count, offset, rows: [the page from `offset`, at most `limit`]}, plus emptyLine when there is
// no row; a row is either {heading, section} or an entry {matterId, deadlineId, date, what, meta,
// section}. `today` is the firm's calendar date; `filtered` says whether a filter is set.
Json docketView(const DocketSource& source, const std::string& today, bool filtered,
                std::int64_t offset, std::int64_t limit);

// The filters' choices: the practice areas given (the workspace's, in the table's order) and the
// two flags.
Json docketFilters(const std::vector<std::string>& areasInUse);

}  // namespace ordovan::app
