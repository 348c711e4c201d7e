#include "text/hex.hpp"

namespace ordovan::text {

void appendHex(std::string& out, unsigned char byte, HexCase digits) {
  const char* table = digits == HexCase::lower ? "0123456789abcdef" : "0123456789ABCDEF";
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

}  // namespace ordovan::text
