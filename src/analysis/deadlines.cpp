#include "analysis/deadlines.hpp"

namespace ordovan::analysis {

std::vector<Deadline> computeDeadlines(const DeadlineContext&) { return {}; }

}  // namespace ordovan::analysis
