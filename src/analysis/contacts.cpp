#include "analysis/contacts.hpp"

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <unordered_set>

#include "text/compiled_patterns.hpp"
#include "text/utf8.hpp"

namespace ordovan::analysis {

namespace {

using text::PatternSource;
using text::Regex;

enum Row : std::size_t {
  kRepeatedDigit,
  kDigitWord,
  kPhone,
  kDigitGap,
  kDigitRun,
  kEmailAt,
  kSpelledEmail,
  kSpokenDot,
  kSpokenUnderscore,
  kSpokenDash,
  kSpace,
  kRowCount
};

const std::vector<PatternSource>& sources() {
  static const std::vector<PatternSource> rows = {
      {"contacts.repeatedDigit",
       R"(\b(double|triple)\s+(zero|oh|one|two|three|four|five|six|seven|eight|nine)\b)", "gi"},
      {"contacts.digitWord", R"(\b(zero|oh|one|two|three|four|five|six|seven|eight|nine)\b)", "gi"},
      {"contacts.phone", R"((?:\+?1[\s.-]*)?\(?(\d{3})\)?[\s.-]*(\d{3})[\s.-]*(\d{4})\b)", "g"},
      {"contacts.digitGap", R"((\d)[\s,.-]+(?=\d))", "g"},
      {"contacts.digitRun", R"(\d{10,11})", ""},
      // A written address tried only where it can start: from the first local-part character
      // before an "@" to the end of the domain characters after it (see extractEmails).
      {"contacts.emailAt", R"(^[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\.[A-Za-z]{2,})", ""},
      // The lookbehind only skips starts inside a word, which can never be the leftmost match;
      // the bounded repeats keep a long run of spoken separators from being rescanned from
      // every word (no real address has twenty of them).
      {"contacts.spelledEmail",
       R"((?<![a-z0-9])([a-z0-9]+(?:\s+(?:dot|underscore|dash)\s+[a-z0-9]+){0,20})\s+at\s+([a-z0-9]+(?:\s+dot\s+[a-z0-9]+){1,20}))",
       ""},
      {"contacts.spokenDot", R"(\s+dot\s+)", "g"},
      {"contacts.spokenUnderscore", R"(\s+underscore\s+)", "g"},
      {"contacts.spokenDash", R"(\s+dash\s+)", "g"},
      {"contacts.space", R"(\s+)", "g"},
  };
  return rows;
}

const Regex& rx(Row row) {
  static const std::vector<text::Regex> compiled = text::compilePatterns(sources());
  return compiled[row];
}

constexpr std::string_view kDigitWords[] = {"zero", "oh",  "one",   "two",   "three", "four",
                                            "five", "six", "seven", "eight", "nine"};
constexpr char kDigitOf[] = {'0', '0', '1', '2', '3', '4', '5', '6', '7', '8', '9'};

std::string asciiLower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string formatPhone(std::string_view area, std::string_view exchange, std::string_view line) {
  std::string out = "(";
  out.append(area).append(") ").append(exchange).append("-").append(line);
  return out;
}

// A list without repeats, in order of first appearance. The texts seen are looked up in a hash
// set: a line of thousands of addresses or numbers is read in time proportional to its length,
// not to the square of its matches.
class DistinctList {
 public:
  void add(std::string value) {
    if (seen_.insert(value).second) list_.push_back(std::move(value));
  }
  bool empty() const { return list_.empty(); }
  std::vector<std::string> take() { return std::move(list_); }

 private:
  std::vector<std::string> list_;
  std::unordered_set<std::string> seen_;
};

bool isLocalChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '_' || c == '%' || c == '+' || c == '-';
}
bool isDomainChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '-';
}

// Written addresses, left to right without overlap. The local part cannot hold "@", so a match
// that starts anywhere in the run of local-part characters before an "@" also matches from the
// run's first character at or after the search position; trying only that start, on just the
// characters the match could cover, gives the same matches as a scan from every position while
// staying linear on long runs without an address.
std::vector<std::string> writtenEmails(std::string_view s) {
  DistinctList out;
  std::size_t from = 0;
  for (std::size_t at = s.find('@'); at != std::string_view::npos; at = s.find('@', at + 1)) {
    if (at < from) continue;
    std::size_t start = at;
    while (start > from && isLocalChar(s[start - 1])) --start;
    if (start == at) continue;
    std::size_t end = at + 1;
    while (end < s.size() && isDomainChar(s[end])) ++end;
    const auto m = rx(kEmailAt).exec(s.substr(start, end - start));
    if (!m) continue;
    out.add(text::toLower(m->text));
    from = start + m->text.size();
  }
  return out.take();
}

std::optional<std::string> spelledEmail(std::string_view original) {
  const std::string lower = text::toLower(original);
  const auto m = rx(kSpelledEmail).exec(lower);
  if (!m) return std::nullopt;
  auto spoken = [](std::string part) {
    part = rx(kSpokenDot).replace(part, ".");
    part = rx(kSpokenUnderscore).replace(part, "_");
    part = rx(kSpokenDash).replace(part, "-");
    return rx(kSpace).replace(part, "");
  };
  return spoken(m->group(1)) + "@" + spoken(m->group(2));
}

}  // namespace

const std::vector<text::PatternSource>& contactPatterns() {
  return sources();
}

std::string spokenDigits(std::string_view text) {
  const std::string doubled = rx(kRepeatedDigit).replace(text, [](const text::Match& m) {
    const int times = asciiLower(m.group(1)) == "double" ? 2 : 3;
    std::string out = m.group(2);
    for (int i = 1; i < times; ++i) out.append(" ").append(m.group(2));
    return out;
  });
  return rx(kDigitWord).replace(doubled, [](const text::Match& m) {
    const std::string word = asciiLower(m.text);
    for (std::size_t i = 0; i < std::size(kDigitWords); ++i)
      if (word == kDigitWords[i]) return std::string(1, kDigitOf[i]);
    return m.text;
  });
}

std::vector<std::string> extractPhones(std::string_view text) {
  const std::string digits = spokenDigits(text);
  DistinctList found;
  for (const auto& m : rx(kPhone).matchAll(digits))
    found.add(formatPhone(m.group(1), m.group(2), m.group(3)));
  if (!found.empty()) return found.take();
  std::vector<std::string> out;
  // Digits read out in uneven groups ("305 5550 112"): close the gaps and take one run.
  const std::string joined = rx(kDigitGap).replace(digits, "$1");
  if (const auto run = rx(kDigitRun).exec(joined)) {
    const std::string_view ten = std::string_view(run->text).substr(run->text.size() - 10);
    out.push_back(formatPhone(ten.substr(0, 3), ten.substr(3, 3), ten.substr(6)));
  }
  return out;
}

std::vector<std::string> extractEmails(std::string_view text) {
  auto written = writtenEmails(text);
  if (!written.empty()) return written;
  if (auto spelled = spelledEmail(text)) return {std::move(*spelled)};
  return {};
}

const std::vector<std::string>& contactRegexCorpus() {
  static const std::vector<std::string> corpus = {
      "three oh five, five five five, oh one one two",
      "Three OH five Double five five, oh one one two; TRIPLE nine",
      "305-555-0112, or (786) 555 0199 or +1 305.555.0112 and 1-305-555-0112",
      "305 5550 112 and 12 345 678 901 23 and 13055550112x",
      "it's 12345678901234 or 305--555..0112",
      "Write to Jo.Lee@Example.COM. or x@y.zz+q@r.ss or a@b.coma@b.com",
      "jo underscore lee dash x at mail dot co dot uk please",
      "my email is jo at home and ann at x dot com",
      "email:jo  dot\u00a0lee at x dot com",
  };
  return corpus;
}

}  // namespace ordovan::analysis
