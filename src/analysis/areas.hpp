// Practice-area classification: weighted keyword counting over a caller's words. Each area has one
// pattern; the area whose match count times weight is strictly highest wins, earlier rows on ties.
// Pure; the fact extractor decides which text is scored.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "text/regex.hpp"

namespace ordovan::analysis {

struct AreaKeyword {
  std::string_view area;     // practice-area key
  std::string_view pattern;  // ECMAScript notation, counted with flags "gi"
  double weight;
};

// The eight scored areas in table order ("other" has no row: it is what an unscored text gets).
const std::vector<AreaKeyword>& areaKeywords();

struct AreaClassification {
  std::string area = "other";
  double hits = 0;  // the winning score (count × weight in double precision); 0 for "other"
};

AreaClassification classifyArea(std::string_view text);

// The table's patterns, for the differential test against ECMAScript.
const std::vector<text::PatternSource>& areaPatterns();

}  // namespace ordovan::analysis
