// The docket's rows: each candidate deadline and dated next action of every matter, kept in a
// table of their own (matter_docket) beside the record they are derived from and rewritten with
// it, in date order by an index that carries the filters' columns, so that the docket screen's
// counts and pages cost a walk of that index, not a read of every record.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/records.hpp"

namespace ordovan::workspace {

// The statuses whose matters leave the docket: no longer being worked.
inline constexpr std::string_view kOffDocketStatuses[] = {"closed", "declined", "referred"};
bool onDocket(std::string_view status);

struct DocketRow {
  std::string matterId, no, title, area, status;
  std::string date;                       // YYYY-MM-DD
  std::optional<std::string> deadlineId;  // none for the next action
  std::string what;                       // the deadline's title, or "Next action: …"
  bool urgent = false;
  int openFlags = 0;
  bool operator==(const DocketRow&) const = default;
};

// The rows a matter gives, whatever its status: each deadline with a real date, in the record's
// order, then the next action when it has one.
std::vector<DocketRow> docketRowsOf(const Matter& m);

// What the docket screen's filters keep, among the matters on the docket.
struct DocketFilter {
  std::optional<std::string> area;
  bool urgent = false;
  bool flagged = false;  // open conflict flags
  bool admits(const DocketRow& r) const;
};

// The docket's order: by date, then matter number, then the matter's own order.
bool docketBefore(const DocketRow& a, const DocketRow& b);

}  // namespace ordovan::workspace
