// Base64 (standard alphabet, padded) for the vaults' tokens, over OpenSSL's codec.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ordovan::workspace {

std::string base64Encode(std::string_view bytes);
// Nothing when the text is not padded base64.
std::optional<std::string> base64Decode(std::string_view text);

}  // namespace ordovan::workspace
