// The conflict check: every party of a new call against every party of every other matter of the
// workspace, by name, nickname, similarity, company, phone and e-mail. It only flags; an attorney
// clears or confirms each flag.
#pragma once

#include <string>
#include <vector>

#include "records/records.hpp"

namespace ordovan::analysis {

// Flags in order (adverse first, then strongest; ties keep the order found), at most one per new
// party and other matter. parties carry their ids; the new matter itself is skipped in existing.
std::vector<ConflictFlag> checkConflicts(const std::vector<Party>& parties,
                                         const std::string& matterId,
                                         const std::vector<Matter>& existing);

}  // namespace ordovan::analysis
