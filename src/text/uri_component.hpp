// Percent-encoding of one component of an address (a query value, say): ASCII letters and
// digits and the characters the caller keeps stay as they are, every other byte of the UTF-8
// text becomes %XX with upper-case hex digits.
#pragma once

#include <string>
#include <string_view>

namespace ordovan::text {

// What ECMAScript's encodeURIComponent keeps besides letters and digits.
inline constexpr std::string_view kUriComponentKept = "-_.!~*'()";
// RFC 3986's unreserved characters besides letters and digits.
inline constexpr std::string_view kUnreservedKept = "-_.~";

std::string percentEncode(std::string_view value, std::string_view kept);

// As ECMAScript's encodeURIComponent encodes a well-formed text.
inline std::string encodeUriComponent(std::string_view value) {
  return percentEncode(value, kUriComponentKept);
}

}  // namespace ordovan::text
