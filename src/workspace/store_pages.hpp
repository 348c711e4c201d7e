// Listing the matters a page at a time: what the rail reads instead of every summary. Pages are
// in newest-first order (later `createdAt` first, equal times by id, as the full list sorts
// them), among the matters a filter admits, and come from the listing columns alone.
#pragma once

#include <optional>
#include <string>

#include "workspace/store.hpp"

namespace ordovan::workspace {

// What the rail's filters keep: a status, a practice area, open conflict flags, urgency. Nothing
// set admits every matter.
struct ListFilter {
  std::optional<std::string> status;
  std::optional<std::string> area;
  bool flagged = false;
  bool urgent = false;

  bool admits(const MatterSummary& s) const;
};

// Whether `a` comes before `b` in newest-first order.
bool newerFirst(const MatterSummary& a, const MatterSummary& b);

}  // namespace ordovan::workspace
