// Bytes written as hexadecimal digits, two per byte, high half first: lower case for digests,
// tokens, ids and escapes; upper case where a format asks for it (PDF hex strings, %XX escapes).
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace ordovan::text {

enum class HexCase { lower, upper };

// Appends the two digits of one byte to `out`.
void appendHex(std::string& out, unsigned char byte, HexCase digits = HexCase::lower);

std::string hexEncode(std::span<const unsigned char> bytes, HexCase digits = HexCase::lower);
std::string hexEncode(std::string_view bytes, HexCase digits = HexCase::lower);
// The bytes behind digits of either case; nothing for an odd count or a character that is not
// a hexadecimal digit.
std::optional<std::string> hexDecode(std::string_view digits);

}  // namespace ordovan::text
