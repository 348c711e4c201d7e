// Phone numbers and e-mail addresses in what a caller said, whether written out or spoken
// ("three oh five, double five...", "jo dot lee at mail dot com").
// Pure functions: text in, normalised contact texts out.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "text/regex.hpp"

namespace ordovan::analysis {

// Digit words ("zero", "oh", "one" ... "nine", and "double"/"triple" before one) become digits.
// Meant for phone extraction only: an interjection "Oh" becomes 0 too.
std::string spokenDigits(std::string_view text);

// Every phone number as "(305) 555-0112", distinct, in order of first appearance.
std::vector<std::string> extractPhones(std::string_view text);

// Every e-mail address in lower case, distinct, in order of appearance. A spelled-out address
// is only looked for when the text holds no written one.
std::vector<std::string> extractEmails(std::string_view text);

// The patterns of this unit, for the differential test against ECMAScript.
const std::vector<text::PatternSource>& contactPatterns();
// Inputs that reach the corners of these patterns, for the same test.
const std::vector<std::string>& contactRegexCorpus();

}  // namespace ordovan::analysis
