// Numbers as JavaScript's String(number) writes them (shortest round-trip digits, exponent form
// below 1e-6 and from 1e21 on, "NaN" and "Infinity"), for texts that must read the same as the
// numbers users typed or that other tools print.
#pragma once

#include <string>

namespace ordovan::text {

std::string numberToText(double v);

}  // namespace ordovan::text
