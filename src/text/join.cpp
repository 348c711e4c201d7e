/*
 * Puts the separator before every item but the first; no items give an empty text.
 */
#include "text/join.hpp"

namespace ordovan::text {

std::string join(std::span<const std::string> items, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += separator;
    out += items[i];
  }
  return out;
}

}  // namespace ordovan::text
