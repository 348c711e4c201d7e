#include "analysis/contacts.hpp"

namespace ordovan::analysis {

std::string spokenDigits(std::string_view text) { return std::string(text); }
std::vector<std::string> extractPhones(std::string_view) { return {}; }
std::vector<std::string> extractEmails(std::string_view) { return {}; }
const std::vector<text::PatternSource>& contactPatterns() {
  static const std::vector<text::PatternSource> none;
  return none;
}

}  // namespace ordovan::analysis
