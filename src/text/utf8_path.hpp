// File names are UTF-8 everywhere in the product; a std::filesystem::path made from a narrow
// string would read it in the system's code page instead (on Windows, where that is not UTF-8,
// "—" and "é" come out as other characters and the file is not found). Every path made from
// the product's text, and every path turned back into text, goes through these two.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace ordovan::text {

std::filesystem::path pathFromUtf8(std::string_view utf8);
std::string utf8FromPath(const std::filesystem::path& path);

}  // namespace ordovan::text
