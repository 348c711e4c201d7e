// Finds the dates a caller speaks ("last Tuesday", "March 3rd", "two weeks ago", "3/5/24") and
// resolves each to a calendar date against the day of the call. The fact extractor gives each
// found date its kind; this unit only finds and resolves.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "text/regex.hpp"

namespace ordovan::analysis {

struct SpokenDate {
  std::string date;       // YYYY-MM-DD
  std::string spoken;     // the matched words, trimmed, as said
  std::size_t index = 0;  // start of the match in the text, in characters
  bool operator==(const SpokenDate&) const = default;
};

// Every spoken date in the text, ordered by index; one mention per starting position.
// A day its month does not have ("February 30") yields no mention. Any bytes are accepted.
std::vector<SpokenDate> extractSpokenDates(std::string_view text, std::string_view referenceDate,
                                           int referenceWeekday);

// The eight forms, in the order they are scanned.
const std::vector<text::PatternSource>& spokenDatePatterns();

}  // namespace ordovan::analysis
