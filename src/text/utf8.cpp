/*
 * Checks, repairs, measures, slices, case-maps and trims text held as UTF-8 bytes. Validation and
 * repair take arbitrary bytes, while decodeAt, and the case mapping and trimming built on it,
 * expect valid input, so bytes from outside go through repairUtf8 first. Counting and slicing only
 * tell continuation bytes (10xxxxxx) from the rest. The trim functions return views into the
 * caller's bytes, which must outlive them; the other text results are new strings.
 */
#include "text/utf8.hpp"

#include <utf8proc.h>

#include <cstdint>
#include <cstring>

namespace ordovan::text {

namespace {

// Length of the well-formed sequence starting at s[i], or 0 when it is ill-formed. Follows the
// Unicode table of well-formed byte sequences, so overlongs and surrogates are refused.
std::size_t wellFormedLength(std::string_view s, std::size_t i) {
  auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
  // Needs i < s.size(), so that b(0) can be read; the longer forms test `left` before they touch
  // b(1) and beyond.
  const std::size_t left = s.size() - i;
  const unsigned char c = b(0);
  if (c < 0x80) return 1;
  // C0 and C1 could only begin overlong forms, hence the start at C2. C3 A9 gives 2; a C3 that
  // ends the text gives 0.
  if (c >= 0xC2 && c <= 0xDF) return left >= 2 && (b(1) & 0xC0) == 0x80 ? 2 : 0;
  if (c >= 0xE0 && c <= 0xEF) {
    if (left < 3) return 0;
    // After E0, a second byte below A0 would spell a value under U+0800, which fits in two bytes.
    // After ED, one above 9F would reach the surrogates, so ED A0 80 gives 0.
    const unsigned char lo = c == 0xE0 ? 0xA0 : 0x80;
    const unsigned char hi = c == 0xED ? 0x9F : 0xBF;
    if (b(1) < lo || b(1) > hi || (b(2) & 0xC0) != 0x80) return 0;
    return 3;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    if (left < 4) return 0;
    // F0 needs 90 or more to reach U+10000, and F4 needs 8F or less to stay within U+10FFFF.
    const unsigned char lo = c == 0xF0 ? 0x90 : 0x80;
    const unsigned char hi = c == 0xF4 ? 0x8F : 0xBF;
    if (b(1) < lo || b(1) > hi || (b(2) & 0xC0) != 0x80 || (b(3) & 0xC0) != 0x80) return 0;
    return 4;
  }
  return 0;
}

// Bytes of the maximal ill-formed subpart at s[i] (at least one): the prefix of a valid
// sequence that stops short is replaced as one unit.
std::size_t illFormedLength(std::string_view s, std::size_t i) {
  const unsigned char c = static_cast<unsigned char>(s[i]);
  std::size_t want = 0;
  // These second-byte bounds have to agree with wellFormedLength, or repair would group bytes
  // differently from the check that refused them.
  unsigned char lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF)
    want = 2;
  else if (c >= 0xE0 && c <= 0xEF) {
    want = 3;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    want = 4;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    // A stray continuation byte, C0, C1 or anything from F5 up cannot begin a sequence, so it is
    // replaced alone.
    return 1;
  }
  std::size_t k = 1;
  // E2 82 41 stops at k = 2: the first two bytes become one replacement and 41 is read afresh. E0
  // 80 stops at k = 1, because 80 is below A0.
  while (k < want && i + k < s.size()) {
    const unsigned char d = static_cast<unsigned char>(s[i + k]);
    const bool ok = k == 1 ? (d >= lo && d <= hi) : (d & 0xC0) == 0x80;
    if (!ok) break;
    ++k;
  }
  return k;
}

}  // namespace

bool isValidUtf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    // Runs of ASCII, eight bytes at a time: every subject is checked before matching.
    while (i + 8 <= bytes.size()) {
      std::uint64_t word;
      // Copying avoids an unaligned read. The mask tests the top bit of all eight bytes at once,
      // so the machine's byte order does not matter.
      std::memcpy(&word, bytes.data() + i, 8);
      if (word & 0x8080808080808080ull) break;
      i += 8;
    }
    if (i >= bytes.size()) break;
    // Reached with a non-ASCII byte within the next eight, or with fewer than eight left; it takes
    // one character, then the fast loop tries again.
    const std::size_t n = wellFormedLength(bytes, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string repairUtf8(std::string_view bytes) {
  if (isValidUtf8(bytes)) return std::string(bytes);
  std::string out;
  // A lone bad byte grows to three, so the result can be longer than the input; the 16 is only
  // headroom and the string still grows on demand.
  out.reserve(bytes.size() + 16);
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t n = wellFormedLength(bytes, i);
    if (n) {
      out.append(bytes.substr(i, n));
      i += n;
    } else {
      out.append("\xEF\xBF\xBD");
      // At least 1, so the loop always moves on.
      i += illFormedLength(bytes, i);
    }
  }
  return out;
}

std::size_t charCount(std::string_view s) {
  std::size_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

// Each round passes one character: its first byte, then its continuation bytes. For 61 C3 A9 62
// and pos 2, i goes 0, 1, 3.
std::size_t byteOffsetOfChar(std::string_view s, std::size_t pos) {
  std::size_t i = 0;
  for (; i < s.size() && pos > 0; --pos) {
    ++i;
    while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
  }
  return i;
}

std::string charSlice(std::string_view s, std::size_t start, std::size_t count) {
  const std::size_t b = byteOffsetOfChar(s, start);
  if (count == std::string_view::npos) return std::string(s.substr(b));
  // The second search starts at b and counts from there, so start + count is never computed and
  // cannot overflow. b is at most s.size(), which substr accepts.
  const std::size_t e = b + byteOffsetOfChar(s.substr(b), count);
  return std::string(s.substr(b, e - b));
}

// Needs i < s.size(). The length comes from the first byte alone, and each further byte adds six
// bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
char32_t decodeAt(std::string_view s, std::size_t& i) {
  const unsigned char c = static_cast<unsigned char>(s[i]);
  if (c < 0x80) {
    ++i;
    return c;
  }
  const std::size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
  char32_t cp = c & (n == 2 ? 0x1F : n == 3 ? 0x0F : 0x07);
  for (std::size_t k = 1; k < n && i + k < s.size(); ++k)
    cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  i += n;
  return cp;
}

void appendUtf8(std::string& out, char32_t c) {
  utf8proc_uint8_t buf[4];
  // Returns the number of bytes written, at most four, or 0 for a value beyond U+10FFFF, in which
  // case nothing is appended.
  const auto n = utf8proc_encode_char(static_cast<utf8proc_int32_t>(c), buf);
  out.append(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(n));
}

namespace {
// `ascii` maps the ASCII letters directly (the case tables agree with it there, and names and
// addresses are compared by the thousand); `map` takes every other code point.
template <typename Ascii, typename Map>
std::string mapChars(std::string_view s, Ascii ascii, Map map) {
  std::string out;
  // An estimate only, since a mapped character may take more or fewer bytes than its source.
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {  // ASCII fast path
      out.push_back(ascii(static_cast<char>(c)));
      ++i;
      continue;
    }
    appendUtf8(out, static_cast<char32_t>(map(static_cast<utf8proc_int32_t>(decodeAt(s, i)))));
  }
  return out;
}
}  // namespace

std::string toLower(std::string_view s) {
  return mapChars(
      s, [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; },
      [](utf8proc_int32_t c) { return utf8proc_tolower(c); });
}

std::string toUpper(std::string_view s) {
  return mapChars(
      s, [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; },
      [](utf8proc_int32_t c) { return utf8proc_toupper(c); });
}

bool isEcmaSpace(char32_t c) {
  switch (c) {
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x20:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
    case 0xFEFF:
      return true;
    default:
      // U+2000 to U+200A are the fixed-width spaces; the zero-width space U+200B just after them
      // does not count.
      return c >= 0x2000 && c <= 0x200A;
  }
}

std::string_view trimStart(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    // decodeAt moves the copy j, so i still points at the character when it turns out not to be a
    // space.
    std::size_t j = i;
    if (!isEcmaSpace(decodeAt(s, j))) break;
    i = j;
  }
  return s.substr(i);
}

std::string_view trimEnd(std::string_view s) {
  std::size_t end = s.size();
  while (end > 0) {
    // Backs up from the last byte to the first byte of its character. With E3 80 80 at the end,
    // start moves back two bytes and U+3000 is decoded and cut.
    std::size_t start = end - 1;
    while (start > 0 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
    std::size_t j = start;
    if (!isEcmaSpace(decodeAt(s, j))) break;
    end = start;
  }
  return s.substr(0, end);
}

std::string_view trim(std::string_view s) {
  return trimEnd(trimStart(s));
}

}  // namespace ordovan::text
