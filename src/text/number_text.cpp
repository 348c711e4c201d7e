/*
 * Lets the standard library find the shortest digits, then places the decimal point by its own
 * rules; the count and size texts are separate helpers.
 */
#include "text/number_text.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace ordovan::text {

std::string numberToText(double v) {
  if (std::isnan(v)) return "NaN";
  if (v == 0) return "0";  // both zeros
  if (std::isinf(v)) return v < 0 ? "-Infinity" : "Infinity";
  // Shortest digits that read back as v, from the scientific form "d.ddde±x".
  char buf[64];
  const auto res =
      std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific);
  const std::string sci(buf, res.ptr);
  const std::size_t ePos = sci.find('e');
  std::string digits;
  for (std::size_t i = 0; i < ePos; ++i)
    if (sci[i] != '.') digits.push_back(sci[i]);
  const long k = static_cast<long>(digits.size());
  // For 1204.5 the form is "1.2045e+03", so the digits are "12045", k is 5 and n is 4.
  const long n = std::strtol(sci.c_str() + ePos + 1, nullptr, 10) + 1;  // point after n digits
  std::string out = v < 0 ? "-" : "";
  // A whole number, filled up with zeros: 1000 has k = 1 and n = 4, so three are added.
  if (k <= n && n <= 21) {
    out += digits;
    out.append(static_cast<std::size_t>(n - k), '0');
  } else if (0 < n && n <= 21) {
    out.append(digits, 0, static_cast<std::size_t>(n));
    out.push_back('.');
    out.append(digits, static_cast<std::size_t>(n));
  } else if (-6 < n && n <= 0) {
    // 0.00012 has digits "12" and n = -3, giving "0." then "000" then "12".
    out.append("0.");
    out.append(static_cast<std::size_t>(-n), '0');
    out += digits;
  } else {
    const long e = n - 1;
    out.push_back(digits[0]);
    if (k > 1) {
      out.push_back('.');
      out.append(digits, 1);
    }
    out.append(e < 0 ? "e-" : "e+");
    out += std::to_string(e < 0 ? -e : e);
  }
  return out;
}

std::string groupedCount(std::int64_t n) {
  std::string digits = std::to_string(n < 0 ? -n : n);
  // Works from the right so that a comma does not shift the places still to come: 1204567 is cut
  // at 4, then at 1. Stopping at 0 avoids a leading comma.
  for (auto at = static_cast<std::ptrdiff_t>(digits.size()) - 3; at > 0; at -= 3)
    digits.insert(static_cast<std::size_t>(at), 1, ',');
  return n < 0 ? "-" + digits : digits;
}

std::string kilobytesText(double bytes) {
  // 1536 bytes are 1.5 and become 2, while 511 bytes become 0.
  const double kb = std::isfinite(bytes) ? std::floor(bytes / 1024 + 0.5) : 0;
  // The largest double has 309 digits.
  char buf[400];
  std::snprintf(buf, sizeof buf, "%.0f", kb == 0 ? 0.0 : kb);
  return buf;
}

}  // namespace ordovan::text
