/*
 * Builds one Regex per row in order; a failing row's exception ends the whole call.
 */
#include "text/compiled_patterns.hpp"

namespace ordovan::text {

std::vector<Regex> compilePatterns(const std::vector<PatternSource>& table) {
  std::vector<Regex> out;
  out.reserve(table.size());
  for (const PatternSource& row : table) out.emplace_back(row.source, row.flags);
  return out;
}

}  // namespace ordovan::text
