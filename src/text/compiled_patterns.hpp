// A unit's pattern table compiled once, in table order, so that a row's position names its Regex.
// Units keep their patterns as PatternSource rows (the form the differential test reads) and hold
// the compiled list in a function-local static.
#pragma once

#include <vector>

#include "text/regex.hpp"

namespace ordovan::text {

// Throws std::invalid_argument, as Regex does, on a row that does not compile.
std::vector<Regex> compilePatterns(const std::vector<PatternSource>& table);

}  // namespace ordovan::text
