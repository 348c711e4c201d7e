#include "analysis/spoken_dates.hpp"

namespace ordovan::analysis {

std::vector<SpokenDate> extractSpokenDates(std::string_view, std::string_view, int) { return {}; }

const std::vector<text::PatternSource>& spokenDatePatterns() {
  static const std::vector<text::PatternSource> patterns;
  return patterns;
}

}  // namespace ordovan::analysis
