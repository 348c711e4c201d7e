/*
 * Encoding sends every byte through appendHex, and hexDecode reverses it, giving either the
 * complete result or nothing.
 */
#include "text/hex.hpp"

namespace ordovan::text {

void appendHex(std::string& out, unsigned char byte, HexCase digits) {
  const char* table = digits == HexCase::lower ? "0123456789abcdef" : "0123456789ABCDEF";
  // 0xA7 splits into 10 and 7, written "a7" in lower case.
  out += table[byte >> 4];
  out += table[byte & 0x0F];
}

std::string hexEncode(std::span<const unsigned char> bytes, HexCase digits) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const unsigned char b : bytes) appendHex(out, b, digits);
  return out;
}

std::string hexEncode(std::string_view bytes, HexCase digits) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const char c : bytes) appendHex(out, static_cast<unsigned char>(c), digits);
  return out;
}

std::optional<std::string> hexDecode(std::string_view digits) {
  // An empty text passes this test and decodes to an empty string, which callers can tell from the
  // failure value.
  if (digits.size() % 2 != 0) return std::nullopt;
  const auto value = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out(digits.size() / 2, '\0');
  for (std::size_t i = 0; i < out.size(); ++i) {
    const int high = value(digits[2 * i]), low = value(digits[2 * i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    // "4f" gives 4 * 16 + 15 = 79.
    out[i] = static_cast<char>(high * 16 + low);
  }
  return out;
}

}  // namespace ordovan::text
