// Texts joined with a separator between each two, as the sentences, lists and keys of the
// analysis are written.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace ordovan::text {

std::string join(std::span<const std::string> items, std::string_view separator);

}  // namespace ordovan::text
