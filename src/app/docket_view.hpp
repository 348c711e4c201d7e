// The docket screen: every open matter's candidate deadlines and next actions by date, in four
// stretches (overdue, this week, the next 30 days, later), with filters by practice area and by
// flag. The rows come a page at a time; a stretch's heading is a row of its own, so the screen
// lays out rows of one height and never counts them itself.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/export.hpp"
#include "records/json.hpp"
#include "records/records.hpp"

namespace ordovan::app {

struct DocketEntry {
  std::string date;  // YYYY-MM-DD
  std::string matterId, no, title, area;
  std::string deadlineId;  // empty for a next action
  std::string what;        // the deadline's title, or "Next action: …"
  bool urgent = false;
  int openFlags = 0;
};

// The matter's entries: each deadline and the next action that has a real date; none for a
// matter that is closed, declined or referred.
std::vector<DocketEntry> docketEntriesOf(const Matter& m);

// Every open matter's entries, by date (then matter number, then the deadlines before the next
// action), read a matter at a time.
std::vector<DocketEntry> docketEntries(const StoreAccess& access);

struct DocketFilter {
  std::string area;  // a practice-area key; empty: every area
  std::string flag;  // "urgent", "conflicts" (open conflict flags) or empty: any
};

// {count, rows: [the page from `offset`, at most `limit`], filters, emptyLine?}; a row is either
// {heading, section} or an entry {matterId, deadlineId, date, what, meta, section}. `today` is the
// firm's calendar date.
Json docketView(const std::vector<DocketEntry>& entries, const std::string& today,
                const DocketFilter& filter, std::int64_t offset, std::int64_t limit);

}  // namespace ordovan::app
