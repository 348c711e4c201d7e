// Numbers as JavaScript's String(number) writes them (shortest round-trip digits, exponent form
// below 1e-6 and from 1e21 on, "NaN" and "Infinity"), for texts that must read the same as the
// numbers users typed or that other tools print.
#pragma once

#include <cstdint>
#include <string>

namespace ordovan::text {

std::string numberToText(double v);

// A size in bytes as whole kilobytes, rounded half up ("12"); a size that is not a finite number
// counts as nothing, and any finite one, however large, is written out in full.
std::string kilobytesText(double bytes);

// A count with a comma between each group of three digits: "1,204".
std::string groupedCount(std::int64_t n);

}  // namespace ordovan::text
