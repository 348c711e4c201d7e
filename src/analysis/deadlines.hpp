// Candidate limitation and response deadlines: a fixed table of rules turns the first spoken date
// of each trigger kind into calendar prompts for an attorney to verify. Never a legal calculation.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "analysis/facts.hpp"
#include "records/records.hpp"

namespace ordovan::analysis {

// What the rules look at, assembled from the fact extractor's result.
struct DeadlineContext {
  std::string area;                  // practice-area key of the call
  std::optional<std::string> state;  // two-letter state where the matter arose
  std::vector<DateMention> dates;    // in the order found
  bool motorVehicle = false;
  bool governmentDefendant = false;
  bool federalDefendant = false;
  bool death = false;
  bool medical = false;  // incident type mentions "medical negligence"
};

// Incidents after this day fall under the two-year negligence period.
inline constexpr const char* kNegligenceCutover = "2023-03-24";

// The context of a call as the fact extractor found it: its area, state, dates and flags; the
// medical flag from an incident type naming medical negligence (letter case ignored).
DeadlineContext deadlineContextOf(const AnalysisResult& result);

// Deadlines sorted by due date; equal due dates keep the rule table's order. Every one has
// verify = true.
std::vector<Deadline> computeDeadlines(const DeadlineContext& context);

}  // namespace ordovan::analysis
