// Finds the names a caller speaks: people by the shape of their names, businesses by the suffix
// words that end them, and insurance carriers by insurer words or brand names. Roles are decided
// by the caller of these finders; here a hit is only a name and where it stands.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "text/regex.hpp"

namespace ordovan::analysis {

struct NameHit {
  std::string name;
  std::size_t index = 0;  // in characters: the first kept word for people, the match for others
  bool operator==(const NameHit&) const = default;
};

// Capitalised words that are never part of a person's name (compared case-sensitively; a
// typographic apostrophe, U+2019 or U+02BC, in the word compared counts as the straight one).
const std::vector<std::string>& nameStopWords();
bool isNameStopWord(std::string_view word);
// The word with U+2019 and U+02BC written as "'".
std::string withStraightApostrophes(std::string_view word);

std::vector<NameHit> extractPersonNames(std::string_view text);
// Businesses that are not insurers.
std::vector<NameHit> extractCompanies(std::string_view text);
std::vector<NameHit> extractInsurers(std::string_view text);

// The patterns of this unit, for the differential test against ECMAScript.
const std::vector<text::PatternSource>& namePatterns();
// Inputs that reach the corners of these patterns, for the same test.
const std::vector<std::string>& nameRegexCorpus();

}  // namespace ordovan::analysis
