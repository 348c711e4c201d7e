// Every pattern of the product in one list, so that one test can run each of them against
// ECMAScript's own RegExp and prove the wrapper agrees. Each unit keeps its patterns in its own
// table and is registered here (one line each); the list lives with the tests, the only reader,
// so that no layer of the product has to see every other one.
#pragma once

#include <string>
#include <vector>

#include "analysis/answers.hpp"
#include "analysis/areas.hpp"
#include "analysis/assemble.hpp"
#include "analysis/contacts.hpp"
#include "analysis/facts.hpp"
#include "analysis/name_matching.hpp"
#include "analysis/names.hpp"
#include "analysis/qualify.hpp"
#include "analysis/spoken_dates.hpp"
#include "analysis/summary.hpp"
#include "analysis/transcript.hpp"
#include "deliverables/bundle_names.hpp"
#include "text/regex.hpp"
#include "workspace/numbering.hpp"

namespace ordovan::testing {

namespace pattern_catalog {

using PatternList = const std::vector<text::PatternSource>& (*)();
using CorpusList = const std::vector<std::string>& (*)();

// One line per unit.
inline constexpr PatternList kPatternLists[] = {
    &analysis::transcriptPatterns,   &analysis::areaPatterns,
    &analysis::factPatterns,         &analysis::spokenDatePatterns,
    &analysis::qualifyPatterns,      &analysis::summaryPatterns,
    &analysis::assemblyPatterns,     &analysis::answerPatterns,
    &analysis::contactPatterns,      &analysis::namePatterns,
    &analysis::nameMatchingPatterns, &deliverables::bundleNamePatterns,
    &workspace::numberingPatterns,
};

// One line per unit that brings inputs of its own.
inline constexpr CorpusList kCorpusLists[] = {
    &analysis::transcriptRegexCorpus, &analysis::answerRegexCorpus,
    &analysis::contactRegexCorpus,    &analysis::nameRegexCorpus,
    &analysis::factRegexCorpus,       &workspace::numberingRegexCorpus,
    &analysis::spokenDateRegexCorpus,
};

}  // namespace pattern_catalog

// The patterns of every unit, in registration order.
inline std::vector<text::PatternSource> allPatterns() {
  std::vector<text::PatternSource> out;
  for (pattern_catalog::PatternList list : pattern_catalog::kPatternLists)
    for (const text::PatternSource& p : list()) out.push_back(p);
  return out;
}

// Inputs the units want the patterns tried on, beside the shared corpus of tricky texts.
inline std::vector<std::string> extraCorpus() {
  std::vector<std::string> out;
  for (pattern_catalog::CorpusList list : pattern_catalog::kCorpusLists)
    for (const std::string& s : list()) out.push_back(s);
  return out;
}

}  // namespace ordovan::testing
