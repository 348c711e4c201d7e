// The present, read in one place: the instant (overridable for tests and the CLI's --now), the
// machine's local calendar year, and local date-and-time fields read as instants.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ordovan::app {

// Milliseconds since the Unix epoch: the fixed instant when one is set, else the system clock.
std::int64_t nowMs();
// nowMs() as "2026-01-05T14:03:22.518Z".
std::string nowInstant();
// Fixes the clock (tests, `--now`); nothing restores the system clock once set.
void fixClock(std::int64_t ms);

// The calendar year of nowMs() in the computer's own time zone (text/local_zone).
int currentLocalYear();

// "YYYY-MM-DDTHH:MM" (seconds allowed) read in the computer's own time zone, as an instant
// "…Z". Nothing for any other text or a date its month lacks. A wall time skipped by a clock
// change is read as the earlier offset, as browsers read it.
std::optional<std::string> localDateTimeToInstant(std::string_view text);

}  // namespace ordovan::app
