// Texts joined with a separator between each two, and counts with their nouns, as the sentences,
// lists, steps and messages of the application are written.
#pragma once

#include <concepts>
#include <span>
#include <string>
#include <string_view>

namespace ordovan::text {

std::string join(std::span<const std::string> items, std::string_view separator);

// `one` for a count of 1, else `many`: "matter", "matters".
template <std::integral N>
constexpr std::string_view pluralNoun(N n, std::string_view one, std::string_view many) {
  return n == 1 ? one : many;
}
// The count and its noun: "1 matter", "3 matters", "0 matters".
template <std::integral N>
std::string plural(N n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(pluralNoun(n, one, many));
}

}  // namespace ordovan::text
