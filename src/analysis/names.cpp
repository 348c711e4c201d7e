#include "analysis/names.hpp"

namespace ordovan::analysis {

const std::vector<std::string>& nameStopWords() {
  static const std::vector<std::string> none;
  return none;
}
bool isNameStopWord(std::string_view) { return false; }
std::vector<NameHit> extractPersonNames(std::string_view) { return {}; }
std::vector<NameHit> extractCompanies(std::string_view) { return {}; }
std::vector<NameHit> extractInsurers(std::string_view) { return {}; }
const std::vector<text::PatternSource>& namePatterns() {
  static const std::vector<text::PatternSource> none;
  return none;
}

}  // namespace ordovan::analysis
