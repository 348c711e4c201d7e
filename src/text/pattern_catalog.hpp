// Every pattern of the product in one list, so that one test can run each of them against
// ECMAScript's own RegExp and prove the wrapper agrees. Each unit keeps its patterns in its own
// table and registers the function that exposes it in pattern_catalog.cpp (one line each).
#pragma once

#include <string>
#include <vector>

#include "text/regex.hpp"

namespace ordovan::text {

// The patterns of every unit, in registration order.
const std::vector<PatternSource>& allPatterns();

// Inputs the units want the patterns tried on, beside the shared corpus of tricky texts.
const std::vector<std::string>& extraCorpus();

}  // namespace ordovan::text
