// What a conflict flag says of the other matter when that matter was a prospective client's call
// the firm did not take on (declined, referred out, or qualified as a referral or not a prospect):
// the firm owes such callers duties too, and the reviewer must see it.
#pragma once

#include <optional>
#include <string>

#include "records/records.hpp"
#include "workspace/store.hpp"

namespace ordovan::app {

// "former prospective client (call of March 3, 2026, declined)", the date being the matter's
// first call in `firmZone`; none for a matter the firm took on or has not decided.
std::optional<std::string> formerProspectNote(const Matter& other, const std::string& firmZone);
// The same from the matter's listing columns and its stored decision (no record read).
std::optional<std::string> formerProspectNote(const workspace::MatterSummary& other,
                                              const std::string& decision,
                                              const std::string& firmZone);

}  // namespace ordovan::app
