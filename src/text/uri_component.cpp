/*
 * Encodes byte by byte without decoding the UTF-8, so é (bytes C3 A9) becomes %C3%A9.
 */
#include "text/uri_component.hpp"

#include "text/hex.hpp"

namespace ordovan::text {

std::string percentEncode(std::string_view value, std::string_view kept) {
  std::string out;
  // Worst case: every byte grows to three characters, so the appends never reallocate.
  out.reserve(value.size() * 3);
  for (const char ch : value) {
    const auto b = static_cast<unsigned char>(ch);
    const bool alnum = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9');
    if (alnum || kept.find(ch) != std::string_view::npos) {
      out += ch;
    } else {
      // Unless kept, a '%' already in value becomes %25.
      out += '%';
      appendHex(out, b, HexCase::upper);
    }
  }
  return out;
}

}  // namespace ordovan::text
