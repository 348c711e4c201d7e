// Matter numbers: "OV-", the year, "-", and a sequence of at least four digits, issued per
// workspace and calendar year from the matters the caller passes.
#pragma once

#include <string>
#include <vector>

#include "records/records.hpp"
#include "text/regex.hpp"

namespace ordovan::workspace {

// The number after the largest sequence among `matters` numbered in `year` (OV-2026-0031 after
// OV-2026-0030). Other years and other forms of number are ignored; sequences of any length are
// counted exactly (no overflow), and a result is never cut to four digits.
std::string nextMatterNo(const std::vector<Matter>& matters, int year);
// The same over bare matter numbers (the store's listing summaries carry them).
std::string nextMatterNo(const std::vector<std::string>& numbers, int year);

const std::vector<text::PatternSource>& numberingPatterns();
// Matter numbers of every accepted and refused shape, for the differential test.
const std::vector<std::string>& numberingRegexCorpus();

}  // namespace ordovan::workspace
