#include "analysis/conflicts.hpp"

// Placeholder until the name matchers land: no flags.
namespace ordovan::analysis {

std::vector<ConflictFlag> checkConflicts(const std::vector<Party>&, const std::string&,
                                         const std::vector<Matter>&) {
  return {};
}

}  // namespace ordovan::analysis
