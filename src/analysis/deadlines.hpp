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

// How a candidate deadline's date was reached, recovered from its record and the rule table.
struct DeadlineCounting {
  std::string trigger;      // the date kind the rule counts from ("incident")
  std::string triggerDate;  // YYYY-MM-DD
  int amount = 0;
  bool years = false;  // the period is in years, else in days
  // When the due date is a weekend or a legal holiday of the rule's courts: the next day that is
  // neither, where the time-computation rules could carry it. Never stored; only shown.
  std::optional<std::string> carriedTo;
};

// Nothing when the record no longer agrees with the table (an unknown rule, an id without the
// trigger date, or a due date the rule would not give from it): a counting that does not add up
// is not shown. `state` is the matter's, which decides whose holidays a caller's date meets.
std::optional<DeadlineCounting> countingOf(const Deadline& deadline,
                                           const std::optional<std::string>& state);

// Deadlines sorted by due date; equal due dates keep the rule table's order. Every one has
// verify = true.
std::vector<Deadline> computeDeadlines(const DeadlineContext& context);

}  // namespace ordovan::analysis
