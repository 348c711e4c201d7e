/*
 * Turns a Range header into an inclusive first and last byte, with three outcomes: nothing for a
 * header to ignore, an exception for a range that cannot be met, or a pair with both ends below
 * the size.
 */
#include "app/byte_range.hpp"

#include <charconv>

namespace ordovan::app {

std::optional<std::pair<std::size_t, std::size_t>> byteRange(const std::string& header,
                                                             std::size_t size) {
  const std::string prefix = "bytes=";
  if (header.rfind(prefix, 0) != 0 || header.find(',') != std::string::npos) return std::nullopt;
  const std::string spec = header.substr(prefix.size());
  const auto dash = spec.find('-');
  if (dash == std::string::npos) throw UnsatisfiableRange("The range cannot be read.");
  // Succeeds only when digits fill the whole text: "12x" stops early, and a value too large for
  // size_t is an error.
  auto number = [](const std::string& s, std::size_t& out) {
    if (s.empty()) return false;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
  };
  const std::string a = spec.substr(0, dash), b = spec.substr(dash + 1);
  std::size_t first = 0, last = 0;
  if (a.empty()) {
    std::size_t suffix = 0;
    if (!number(b, suffix) || suffix == 0 || size == 0)
      throw UnsatisfiableRange("The range is outside the blob.");
    // A suffix counts back from the end: "-200" of 1000 bytes gives 800 to 999, "-5000" the whole
    // file.
    first = suffix >= size ? 0 : size - suffix;
    last = size - 1;
  } else {
    if (!number(a, first) || first >= size)
      throw UnsatisfiableRange("The range is outside the blob.");
    last = size - 1;
    if (!b.empty()) {
      if (!number(b, last) || last < first) throw UnsatisfiableRange("The range cannot be read.");
      // An end past the file is clipped: "900-2000" of 1000 bytes gives 900 to 999.
      if (last >= size) last = size - 1;
    }
  }
  return std::make_pair(first, last);
}

}  // namespace ordovan::app
