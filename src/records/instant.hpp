// Instants as the records hold them: ISO 8601 texts in UTC with milliseconds and a trailing Z.
// Parsing accepts the ISO forms a received record may carry and turns them into milliseconds
// since the Unix epoch; formatting gives the one stored form back.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ordovan {

// Accepts "YYYY-MM-DD" (midnight UTC) and "YYYY-MM-DDTHH:MM[:SS[.fraction]]" followed by "Z",
// "+HH:MM", "-HH:MM", "+HHMM" or nothing (read as UTC, so that the result never depends on the
// machine's zone). Fields out of range (month 13, February 30, minute 60) give nothing, as
// does any other text.
std::optional<std::int64_t> parseInstantMs(std::string_view text);

// "2026-06-12T13:05:00.000Z"; years outside 0..9999 are written with a sign and six digits.
std::string formatInstant(std::int64_t ms);

}  // namespace ordovan
