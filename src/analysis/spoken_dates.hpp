// Finds the dates a caller speaks ("last Tuesday", "March 3rd", "two weeks ago", "3/5/24",
// "the day before yesterday", "Thanksgiving", "on the 15th") and resolves each to a calendar date
// against the day of the call. The fact extractor gives each found date its kind; this unit only
// finds and resolves.
//
// Some phrases name a day only once the reader knows which way to look: "Tuesday" said of an
// accident is the Tuesday before the call, said of a hearing the Tuesday after it. Such a phrase
// is found with one reading per direction, and the caller of this unit picks the direction from
// the kind of date it decides the phrase is.
#pragma once

#include <cstddef>
#include <optional>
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

// Which way from the call a phrase that depends on it is read: `unknown` reads only what needs
// no direction (and the month-named forms by the year rule of "March 3rd").
enum class DateDirection { unknown, past, future };

// One phrase as found, with its day for each direction (absent when it names none that way).
struct SpokenDateFind {
  std::string spoken;
  std::size_t index = 0;  // in characters
  std::optional<std::string> unknown, past, future;
  const std::optional<std::string>& dateFor(DateDirection direction) const;
};

// Every date phrase of the text, ordered by index. Phrases never overlap: where one form's match
// lies inside or across a longer one's, the longer phrase is read whole (or, when it names no
// day, not at all). A day its month does not have ("February 30") yields no day. Any bytes are
// accepted.
std::vector<SpokenDateFind> findSpokenDates(std::string_view text, std::string_view referenceDate,
                                            int referenceWeekday);

// The found phrases that name a day in the given direction, ordered by index.
std::vector<SpokenDate> extractSpokenDates(std::string_view text, std::string_view referenceDate,
                                           int referenceWeekday,
                                           DateDirection direction = DateDirection::unknown);

// The forms, in table order (an earlier form wins a tie between matches of equal length), and
// the year tail read after a month-named date ("of last year", "in 2024").
const std::vector<text::PatternSource>& spokenDatePatterns();
// Phrases that reach the corners of these patterns, for the differential test against
// ECMAScript.
const std::vector<std::string>& spokenDateRegexCorpus();

}  // namespace ordovan::analysis
