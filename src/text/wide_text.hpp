// UTF-16 as Windows' wide functions take and give it, converted from and to the UTF-8 that the
// product holds everywhere else. Only the Windows units include this.
#pragma once

#include <string>
#include <string_view>

namespace ordovan::text {

// Invalid input is converted with U+FFFD in place of what cannot be read.
std::wstring wideFromUtf8(std::string_view utf8);
std::string utf8FromWide(std::wstring_view wide);

}  // namespace ordovan::text
