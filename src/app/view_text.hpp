// Wording the view models share: the separator of meta lines and dates placed in a zone.
#pragma once

#include <string>
#include <string_view>

#include "text/calendar.hpp"

namespace ordovan::app {

inline constexpr const char* kSep = " · ";

// The instant's date and time of day in `zone`. A zone name that cannot be used (a profile
// edited by hand) reads as UTC rather than failing the whole screen.
text::ZonedParts zoned(std::string_view instant, std::string_view zone);

// "Mar 3" for "2026-03-03"; a date that cannot be read stays as it is.
std::string monthDay(const std::string& date);

}  // namespace ordovan::app
