// What the intake report reads of each matter, kept in rows of their own beside the record and
// rewritten with it: when the call came, its area, decision and status, whether it was ever
// engaged, how long until its first status change, its escalations, its conflict flags, and its
// candidate deadlines by rule. The report groups and counts these rows; it never reads a record.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "records/records.hpp"
#include "workspace/sql.hpp"

namespace ordovan::workspace::reports {

// A matter as the report counts it.
struct ReportFacts {
  std::int64_t callMs = 0;  // the first call's start (the creation time without a call)
  std::string area;
  std::string decision;
  std::string status;
  bool engaged = false;                    // engaged now, or at some time before
  std::optional<std::int64_t> changeSecs;  // from the call to the first status change
  std::int64_t urgent = 0;                 // escalations by level
  std::int64_t soon = 0;
  std::int64_t flags = 0;  // conflict flags, and those cleared and confirmed
  std::int64_t cleared = 0;
  std::int64_t confirmed = 0;
  struct RuleDeadline {
    std::string ruleId;
    std::string title;
  };
  std::vector<RuleDeadline> deadlines;
  bool operator==(const ReportFacts&) const = default;
};

// Nothing for a matter whose call time and creation time are both unreadable: it is in no period.
std::optional<ReportFacts> reportFactsOf(const Matter& m);

// Replaces the matter's report rows.
void writeMatter(sql::Connection* db, const Matter& m);

// Makes the report tables and fills them from every stored record.
void addTables(sql::Connection* db);

}  // namespace ordovan::workspace::reports
