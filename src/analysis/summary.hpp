// The matter summary: fixed sentence shapes, each carrying the transcript lines it rests on, plus
// the small text operations the screens share (the article before a noun, what a new matter still
// lacks before intake can be marked complete).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "records/records.hpp"
#include "text/regex.hpp"

namespace ordovan::analysis {

struct AnalysisResult;

// The sentences of a new matter's summary, in order, each with a sorted citation without repeats.
// localDate is the call's calendar date in the firm's zone, timeOfCall its time of day ("9:07 PM").
std::vector<SummaryPart> writeSummary(const AnalysisResult& analysis, const Intake& intake,
                                      const std::string& localDate, const std::string& timeOfCall);

// The stored parts, or parts recovered from the summary text of a matter that has none.
std::vector<SummaryPart> summaryPartsOf(const Matter& m);

// "An" before a vowel (either case), else "A". Only the first letter counts.
std::string articleFor(std::string_view text);

// A label as it reads inside a sentence: lower case, except the words written all in capitals
// (DUI, ER, USPS), which stay as they are. "DUI arrest" reads "DUI arrest", "Rear-end collision"
// reads "rear-end collision".
std::string labelInSentence(std::string_view label);

// What the caller's facts still lack before intake can be marked complete, in display order.
std::vector<std::string> missingForCompletion(const Matter& m);

// Repeats removed, line numbers ascending.
Citation sortedCitation(Citation c);

const std::vector<text::PatternSource>& summaryPatterns();

}  // namespace ordovan::analysis
