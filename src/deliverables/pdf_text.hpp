// Small renderings the two PDF deliverables share: the speaker's name and the short date-and-time
// of a timeline entry.
#pragma once

#include <string>
#include <string_view>

namespace ordovan::deliverables {

// "Intake line" for the agent, "Caller" for anyone else.
std::string speakerName(std::string_view speaker);
// "Jun 12, 2026, 9:05 AM": the instant in the zone; throws text::ZoneError like zonedParts.
std::string shortDateTime(std::string_view instant, std::string_view timeZone);

}  // namespace ordovan::deliverables
