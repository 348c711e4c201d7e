/*
 * Gathers the tables of separate units by calling the functions listed in two arrays. The arrays
 * hold only function addresses, so no unit's table is asked for until allPatterns or extraCorpus
 * first runs. Each then copies the rows into a list of its own that later calls share.
 */
#include "text/pattern_catalog.hpp"

#include "analysis/answers.hpp"
#include "analysis/areas.hpp"
#include "analysis/assemble.hpp"
#include "analysis/facts.hpp"
#include "analysis/qualify.hpp"
#include "analysis/contacts.hpp"
#include "analysis/names.hpp"
#include "analysis/name_matching.hpp"
#include "analysis/spoken_dates.hpp"
#include "analysis/summary.hpp"
#include "analysis/transcript.hpp"
#include "deliverables/bundle_names.hpp"
#include "workspace/numbering.hpp"

namespace ordovan::text {

namespace {

using PatternList = const std::vector<PatternSource>& (*)();
using CorpusList = const std::vector<std::string>& (*)();

// One line per unit.
constexpr PatternList kPatternLists[] = {
    &analysis::transcriptPatterns,
    &analysis::areaPatterns,
    &analysis::factPatterns,
    &analysis::spokenDatePatterns,
    &analysis::qualifyPatterns,
    &analysis::summaryPatterns,
    &analysis::assemblyPatterns,
    &analysis::answerPatterns,
    &analysis::contactPatterns,
    &analysis::namePatterns,
    &analysis::nameMatchingPatterns,
    &deliverables::bundleNamePatterns,
    &workspace::numberingPatterns,
};

// One line per unit that brings inputs of its own.
constexpr CorpusList kCorpusLists[] = {
    &analysis::transcriptRegexCorpus,
    &analysis::answerRegexCorpus,
    &analysis::contactRegexCorpus,
    &analysis::nameRegexCorpus,
    &analysis::factRegexCorpus,
    &workspace::numberingRegexCorpus,
};

}  // namespace

// The static is filled once, even with several threads calling, and the reference stays valid
// until the program's statics are destroyed. If a unit's function throws, the list stays unbuilt
// and the next call tries again.
const std::vector<PatternSource>& allPatterns() {
  static const std::vector<PatternSource> all = [] {
    std::vector<PatternSource> out;
    for (PatternList list : kPatternLists)
      for (const PatternSource& p : list()) out.push_back(p);
    return out;
  }();
  return all;
}

// Built like allPatterns, with texts that several units supply kept as duplicates.
const std::vector<std::string>& extraCorpus() {
  static const std::vector<std::string> all = [] {
    std::vector<std::string> out;
    for (CorpusList list : kCorpusLists)
      for (const std::string& s : list()) out.push_back(s);
    return out;
  }();
  return all;
}

}  // namespace ordovan::text
