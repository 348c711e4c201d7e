#include "analysis/areas.hpp"

#include <cstddef>

#include "text/compiled_patterns.hpp"

namespace ordovan::analysis {

const std::vector<AreaKeyword>& areaKeywords() {
  static const std::vector<AreaKeyword> rows = {
      {"personal-injury",
       R"(\b(accident|crash|collision|rear[- ]?ended|t-?boned|hit (me|my car|us)|slip(ped)?|fell|fall|dog bit|bitten|injur\w*|hurt|whiplash|truck hit|car hit|pedestrian|motorcycle|premises|wrongful death|malpractice)\b)",
       1},
      {"family",
       R"(\b(divorce|custody|child support|alimony|visitation|paternity|timesharing|time-sharing|separation|adoption|domestic violence|injunction|my (husband|wife|ex))\b)",
       1.2},
      {"criminal",
       R"(\b(arrest(ed)?|charged|dui|dwi|warrant|probation|jail|bond|felony|misdemeanor|possession|battery|theft|public defender|booked)\b)",
       1.1},
      {"immigration",
       R"(\b(immigration|deport(ed|ation)?|removal|asylum|green card|visa|ice|detained by immigration|notice to appear|citizenship|naturali[sz]ation|daca|uscis|work permit)\b)",
       1.3},
      {"employment",
       R"(\b(fired|terminated|wrongful termination|harass(ed|ment) at work|unpaid (wages|overtime)|overtime|discriminat\w*|my (boss|employer|manager))\b)",
       1},
      {"estate", R"(\b(probate|will|estate|passed away and|trust|guardianship|inheritance)\b)",
       0.8},
      {"bankruptcy",
       R"(\b(bankruptcy|chapter (7|13)|foreclos\w*|debt collector|creditors|garnish)\b)", 1.2},
      {"real-estate", R"(\b(landlord|evict(ed|ion)?|lease|closing|title|hoa)\b)", 0.9},
  };
  return rows;
}

const std::vector<text::PatternSource>& areaPatterns() {
  static const std::vector<text::PatternSource> sources = [] {
    std::vector<text::PatternSource> out;
    for (const AreaKeyword& row : areaKeywords())
      out.push_back({"areas." + std::string(row.area), std::string(row.pattern), "gi"});
    return out;
  }();
  return sources;
}

namespace {

const std::vector<text::Regex>& compiled() {
  static const std::vector<text::Regex> regexes = text::compilePatterns(areaPatterns());
  return regexes;
}

std::size_t countMatches(const text::Regex& re, std::string_view subject) {
  return re.matchAll(subject).size();
}

}  // namespace

AreaClassification classifyArea(std::string_view subject) {
  AreaClassification best;
  const auto& rows = areaKeywords();
  const auto& regexes = compiled();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // The product is taken as a double and compared exactly: 3 × 1.2 loses to 4 × 0.9.
    const double score = static_cast<double>(countMatches(regexes[i], subject)) * rows[i].weight;
    if (score > best.hits) {
      best.area = std::string(rows[i].area);
      best.hits = score;
    }
  }
  return best;
}

}  // namespace ordovan::analysis
