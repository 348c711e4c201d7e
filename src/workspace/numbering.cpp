/*
 * Finds the next matter number of a year by scanning the numbers it is given. Both nextMatterNo
 * overloads reduce their input to string views for issue, which keeps the largest sequence of that
 * year and adds one. Sequences stay decimal text throughout, so their length is not bound by an
 * integer type. Nothing is reserved or remembered: two calls with the same input give the same
 * number.
 */
#include "workspace/numbering.hpp"

#include <string_view>

namespace ordovan::workspace {
namespace {

// The year is compared as text after the match, so that one compiled pattern serves every year:
// "OV-", anything up to the last hyphen, then digits to the end.
const std::vector<text::PatternSource>& patternTable() {
  // The first group is greedy, so "OV-2026-1-5" splits into "2026-1" and "5"; its first part is
  // not a year's text and issue passes it over.
  static const std::vector<text::PatternSource> table = {
      {"numbering.matterNo", R"(^OV-(.+)-(\d+)$)", ""},
  };
  return table;
}

const text::Regex& matterNoPattern() {
  static const text::Regex re(patternTable()[0].source, patternTable()[0].flags);
  return re;
}

// Decimal digits without leading zeros ("" for zero).
std::string_view significant(std::string_view digits) {
  const auto first = digits.find_first_not_of('0');
  return first == std::string_view::npos ? std::string_view() : digits.substr(first);
}

// Holds only for digits without leading zeros, where the longer number is the larger: "9" comes
// before "10", which a plain text comparison would reverse.
bool lessDecimal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

// Carries from the right: "129" becomes "130". When all digits are nines they turn to zeros and a
// 1 goes in front, so "999" becomes "1000".
std::string incrementDecimal(std::string digits) {
  for (auto i = digits.size(); i-- > 0;) {
    if (digits[i] != '9') {
      ++digits[i];
      return digits;
    }
    digits[i] = '0';
  }
  return "1" + digits;
}

std::string issue(const std::vector<std::string_view>& numbers, int year) {
  const std::string yearText = std::to_string(year);
  std::string largest;  // significant digits of the largest sequence; "" is zero
  for (std::string_view no : numbers) {
    const auto m = matterNoPattern().exec(no);
    if (!m || m->group(1) != yearText) continue;
    // "0019" and "19" both count as 19, because the zeros go before the comparison.
    const std::string_view seq = significant(m->group(2));
    if (lessDecimal(largest, seq)) largest = std::string(seq);
  }
  // With no number in the year this starts from "0", so the first one issued ends in 0001.
  std::string next = incrementDecimal(largest.empty() ? std::string("0") : largest);
  // Pads short sequences only: "31" becomes "0031", while "10000" stays whole.
  if (next.size() < 4) next.insert(0, 4 - next.size(), '0');
  return "OV-" + yearText + "-" + next;
}

}  // namespace

std::string nextMatterNo(const std::vector<Matter>& matters, int year) {
  // The views borrow from `matters` and are used only within this call.
  std::vector<std::string_view> numbers;
  numbers.reserve(matters.size());
  for (const Matter& m : matters) numbers.push_back(m.no);
  return issue(numbers, year);
}

std::string nextMatterNo(const std::vector<std::string>& numbers, int year) {
  return issue(std::vector<std::string_view>(numbers.begin(), numbers.end()), year);
}

const std::vector<text::PatternSource>& numberingPatterns() {
  return patternTable();
}

const std::vector<std::string>& numberingRegexCorpus() {
  static const std::vector<std::string> corpus = {"OV-2026-0019",   "OV-2026-12",
                                                  "OV-2026-9999",   "OV-2026-10000",
                                                  "ov-2026-0001",   "OV-2026-0019 ",
                                                  " OV-2026-0019",  "OV-2026-",
                                                  "OV-2026-1-5",    "OV--5-0003",
                                                  "OV-2026-0019\n", "OV-2026-00a1",
                                                  "OV-2026-１２",   "OV-2025-0142\nOV-2026-0001"};
  return corpus;
}

}  // namespace ordovan::workspace
