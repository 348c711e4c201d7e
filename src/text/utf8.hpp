// UTF-8 helpers: validity repair, character counts and slices, case mapping and ECMAScript's
// notion of white space. "Character" means a Unicode code point throughout the product.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ordovan::text {

// Bytes as text: every ill-formed sequence becomes U+FFFD (the WHATWG decoder's rule, one
// replacement per maximal ill-formed subpart). Valid input comes back unchanged.
std::string repairUtf8(std::string_view bytes);
bool isValidUtf8(std::string_view bytes);

// Number of code points.
std::size_t charCount(std::string_view s);
// Byte offset of the code point at character position pos (s.size() when past the end).
std::size_t byteOffsetOfChar(std::string_view s, std::size_t pos);
// Code points [start, start + count), clamped to the text (String.prototype.slice on characters).
std::string charSlice(std::string_view s, std::size_t start,
                      std::size_t count = std::string_view::npos);

// Full-text case mapping, code point by code point (utf8proc's simple mappings).
std::string toLower(std::string_view s);
std::string toUpper(std::string_view s);

// ECMAScript's white space and line terminators (what \s matches and String.prototype.trim cuts).
bool isEcmaSpace(char32_t c);
std::string_view trim(std::string_view s);
std::string_view trimStart(std::string_view s);
std::string_view trimEnd(std::string_view s);

// Decode one code point at byte offset i of valid UTF-8, advancing i past it.
char32_t decodeAt(std::string_view s, std::size_t& i);
void appendUtf8(std::string& out, char32_t c);

}  // namespace ordovan::text
