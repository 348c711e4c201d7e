/*
 * Finds dates in a text, written out, numeric or relative such as "two weeks ago", and turns each
 * into a calendar date measured from a reference day. forms() pairs each pattern with the resolver
 * that reads its groups; compiled() holds the same patterns as regexes in the same order, so one
 * index serves both. extractSpokenDates() runs the forms in turn, drops matches that resolve to
 * nothing or to an impossible day, and lets the first form to claim a start position keep it. The
 * hits are finally put in text order.
 */
#include "analysis/spoken_dates.hpp"

#include <algorithm>
#include <charconv>
#include <functional>
#include <map>
#include <optional>
#include <unordered_set>

#include "text/calendar.hpp"
#include "text/compiled_patterns.hpp"
#include "text/utf8.hpp"

namespace ordovan::analysis {

namespace {

using text::Match;

const std::map<std::string, int, std::less<>>& monthTable() {
  static const std::map<std::string, int, std::less<>> t = {
      {"jan", 1},  {"january", 1},  {"feb", 2},    {"february", 2},  {"mar", 3},  {"march", 3},
      {"apr", 4},  {"april", 4},    {"may", 5},    {"jun", 6},       {"june", 6}, {"jul", 7},
      {"july", 7}, {"aug", 8},      {"august", 8}, {"sep", 9},       {"sept", 9}, {"september", 9},
      {"oct", 10}, {"october", 10}, {"nov", 11},   {"november", 11}, {"dec", 12}, {"december", 12}};
  return t;
}

const std::map<std::string, int, std::less<>>& ordinalTable() {
  static const std::map<std::string, int, std::less<>> t = [] {
    std::map<std::string, int, std::less<>> m = {
        {"first", 1},        {"second", 2},       {"third", 3},       {"fourth", 4},
        {"fifth", 5},        {"sixth", 6},        {"seventh", 7},     {"eighth", 8},
        {"ninth", 9},        {"tenth", 10},       {"eleventh", 11},   {"twelfth", 12},
        {"thirteenth", 13},  {"fourteenth", 14},  {"fifteenth", 15},  {"sixteenth", 16},
        {"seventeenth", 17}, {"eighteenth", 18},  {"nineteenth", 19}, {"twentieth", 20},
        {"thirtieth", 30},   {"thirty-first", 31}};
    const char* units[] = {"first", "second",  "third",  "fourth", "fifth",
                           "sixth", "seventh", "eighth", "ninth"};
    // Adds twenty-first (21) through twenty-ninth (29); thirtieth and thirty-first are in the list
    // above.
    for (int i = 0; i < 9; ++i) m[std::string("twenty-") + units[i]] = 21 + i;
    return m;
  }();
  return t;
}

const std::map<std::string, int, std::less<>>& countTable() {
  static const std::map<std::string, int, std::less<>> t = {
      {"a", 1},       {"an", 1},      {"one", 1},    {"two", 2},   {"three", 3}, {"four", 4},
      {"five", 5},    {"six", 6},     {"seven", 7},  {"eight", 8}, {"nine", 9},  {"ten", 10},
      {"eleven", 11}, {"twelve", 12}, {"couple", 2}, {"few", 3}};
  return t;
}

std::optional<int> lookup(const std::map<std::string, int, std::less<>>& table,
                          std::string_view word) {
  // Table keys are lower case, so the word is lowered first; the patterns ignore case and can
  // capture "March" or "MARCH".
  const auto it = table.find(text::toLower(word));
  if (it == table.end()) return std::nullopt;
  return it->second;
}

// Digits as a number; a count too large for any calendar gives nothing.
std::optional<long long> digits(std::string_view s) {
  long long v = 0;
  const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // Both checks are needed: the error code catches empty input and overflow, the end pointer
  // catches text left after the digits.
  if (ec != std::errc() || ptr != s.data() + s.size()) return std::nullopt;
  return v;
}

int weekdayIndex(std::string_view word) {
  const std::string lower = text::toLower(word);
  for (int i = 0; i < 7; ++i) {
    if (lower == text::kWeekdayKeys[i]) return i;
  }
  return -1;
}

struct Reference {
  std::string date;
  long long year = 0;
  int weekday = 0;
};

// A date given by month and day: a written year under 100 is this century's; an unwritten one is
// the call's year unless that puts the day more than 45 days ahead, when it is last year's.
std::string resolveYear(const Reference& ref, int month, int day, const std::string& writtenYear) {
  if (!writtenYear.empty()) {
    long long y = digits(writtenYear).value_or(0);
    // A written "24" becomes 2024, while "1998" is kept as it stands.
    if (y < 100) y += 2000;
    return text::makeDate(y, month, day);
  }
  const std::string candidate = text::makeDate(ref.year, month, day);
  // For a call on 2024-01-10, "December 20" is 345 days ahead and becomes 2023-12-20, while
  // "February 20" is 41 days ahead and stays in 2024.
  if (text::daysBetween(ref.date, candidate) > 45) return text::makeDate(ref.year - 1, month, day);
  return candidate;
}

// Each form turns one match into a date, or nothing.
using Resolver = std::function<std::optional<std::string>(const Match&, const Reference&)>;

struct Form {
  text::PatternSource source;
  Resolver resolve;
};

// Days from one weekday forward to the next occurrence of another, 1 to 7 and never 0. Adding 7
// keeps the remainder from going negative: from 3 to 1 is -2, which becomes 5.
int forwardDays(int from, int to) {
  const int n = ((to - from) % 7 + 7) % 7;
  return n == 0 ? 7 : n;
}

std::optional<long long> countOf(const std::string& word) {
  if (!word.empty() && word.front() >= '0' && word.front() <= '9') return digits(word);
  // "couple of" counts as "couple".
  std::string_view w = word;
  if (const auto sp = w.find_first_of(" \t"); sp != std::string_view::npos) w = w.substr(0, sp);
  const auto n = lookup(countTable(), w);
  if (!n) return std::nullopt;
  return *n;
}

// Counts larger than this cannot name a day on any calendar a caller means.
constexpr long long kMaxCountDays = 3'650'000;  // about ten thousand years

// The order sets priority when two forms start at the same place. Each resolver relies on its own
// pattern's group numbers, so a pattern and its lambda must change together.
const std::vector<Form>& forms() {
  static const std::vector<Form> table = {
      {{"spokenDates.monthDay",
        "\\b(jan(?:uary)?|feb(?:ruary)?|mar(?:ch)?|apr(?:il)?|may|june?|july?|aug(?:ust)?|"
        "sept?(?:ember)?|oct(?:ober)?|nov(?:ember)?|dec(?:ember)?)\\.?\\s+(\\d{1,2}|[a-z]+(?:-[a-z]"
        "+)?)"
        "(?:st|nd|rd|th)?(?:,?\\s+(\\d{4}))?\\b",
        "gi"},
       [](const Match& m, const Reference& ref) -> std::optional<std::string> {
         const auto month = lookup(monthTable(), m.group(1));
         const std::string& d = m.group(2);
         // The pattern accepts any word after the month, so "may have" matches too and is dropped
         // only because "have" is no ordinal. The group holds at least one character, so front()
         // is valid.
         const auto day = (d.front() >= '0' && d.front() <= '9')
                              ? std::optional<int>(static_cast<int>(digits(d).value_or(0)))
                              : lookup(ordinalTable(), d);
         if (!month || !day || *day < 1 || *day > 31) return std::nullopt;
         return resolveYear(ref, *month, *day, m.group(3));
       }},
      {{"spokenDates.dayOfMonth",
        "\\bthe\\s+(\\d{1,2})(?:st|nd|rd|th)\\s+of\\s+([a-z]+)(?:,?\\s+(\\d{4}))?", "gi"},
       [](const Match& m, const Reference& ref) -> std::optional<std::string> {
         // Any word can follow "of" in the pattern; this lookup is what refuses "the 2nd of
         // these".
         const auto month = lookup(monthTable(), m.group(2));
         const long long day = digits(m.group(1)).value_or(0);
         if (!month || day < 1 || day > 31) return std::nullopt;
         return resolveYear(ref, *month, static_cast<int>(day), m.group(3));
       }},
      {{"spokenDates.numeric", "\\b(\\d{1,2})\\/(\\d{1,2})(?:\\/(\\d{2,4}))?\\b", "g"},
       [](const Match& m, const Reference& ref) -> std::optional<std::string> {
         const long long month = digits(m.group(1)).value_or(0);
         const long long day = digits(m.group(2)).value_or(0);
         // The first number is the month, so "3/4" is March 4 and "13/2" gives nothing instead of
         // being read the other way round.
         if (month < 1 || month > 12 || day < 1 || day > 31) return std::nullopt;
         return resolveYear(ref, static_cast<int>(month), static_cast<int>(day), m.group(3));
       }},
      {{"spokenDates.relativeDay",
        "\\b(yesterday|today|tonight|last night|this morning|this evening|earlier tonight)\\b",
        "gi"},
       [](const Match& m, const Reference& ref) -> std::optional<std::string> {
         const std::string w = text::toLower(m.group(1));
         // "Last night" counts as the day before the call, while "tonight" and the remaining words
         // mean the day itself.
         const bool before = w == "yesterday" || w == "last night";
         return text::addDays(ref.date, before ? -1 : 0);
       }},
      {{"spokenDates.qualifiedWeekday",
        "\\b(last|this "
        "past|past|on|this)\\s+(sunday|monday|tuesday|wednesday|thursday|friday|saturday)\\b",
        "gi"},
       [](const Match& m, const Reference& ref) -> std::optional<std::string> {
         const int w = weekdayIndex(m.group(2));
         if (w < 0) return std::nullopt;
         // Said on a Wednesday, "this Monday" is 5 days ahead, but "on Monday", "last Monday" and
         // "this past Monday" are 2 days back. Naming the call's own weekday moves a full week,
         // never 0 days.
         if (text::toLower(m.group(1)) == "this")
           return text::addDays(ref.date, forwardDays(ref.weekday, w));
         return text::addDays(ref.date, -forwardDays(w, ref.weekday));
       }},
      {{"spokenDates.nextWeekday",
        "\\bnext\\s+(sunday|monday|tuesday|wednesday|thursday|friday|saturday)\\b", "gi"},
       [](const Match& m, const Reference& ref) -> std::optional<std::string> {
         const int w = weekdayIndex(m.group(1));
         if (w < 0) return std::nullopt;
         // The nearest such day after the call, not the one in the following week: said on a
         // Wednesday, "next Friday" is 2 days ahead.
         return text::addDays(ref.date, forwardDays(ref.weekday, w));
       }},
      {{"spokenDates.timeAgo",
        "\\b(\\d+|a|an|one|two|three|four|five|six|seven|eight|nine|ten|eleven|twelve|couple(?: "
        "of)?|few)"
        "\\s+(day|week|month|year)s?\\s+ago\\b",
        "gi"},
       [](const Match& m, const Reference& ref) -> std::optional<std::string> {
         const auto n = countOf(m.group(1));
         const std::string unit = text::toLower(m.group(2));
         if (!n) return std::nullopt;
         if (unit == "year") {
           if (*n > kMaxCountDays / 365) return std::nullopt;
           return text::addYears(ref.date, -*n);
         }
         // A month counts as 30 days, so "two months ago" is 60 days back; years are handled above
         // by calendar.
         const long long per = unit == "day" ? 1 : unit == "week" ? 7 : 30;
         // Checked by division before multiplying, so a huge spoken count cannot overflow the
         // product.
         if (*n > kMaxCountDays / per) return std::nullopt;
         return text::addDays(ref.date, -*n * per);
       }},
      {{"spokenDates.timeAhead",
        "\\bin\\s+(\\d+|a|one|two|three|four|five|six|seven|eight|nine|ten|couple(?: "
        "of)?|few)\\s+(day|week)s?\\b",
        "gi"},
       [](const Match& m, const Reference& ref) -> std::optional<std::string> {
         const auto n = countOf(m.group(1));
         if (!n) return std::nullopt;
         const long long per = text::toLower(m.group(2)) == "week" ? 7 : 1;
         if (*n > kMaxCountDays / per) return std::nullopt;
         return text::addDays(ref.date, *n * per);
       }},
  };
  return table;
}

const std::vector<text::Regex>& compiled() {
  static const std::vector<text::Regex> regexes = text::compilePatterns(spokenDatePatterns());
  return regexes;
}

}  // namespace

const std::vector<text::PatternSource>& spokenDatePatterns() {
  static const std::vector<text::PatternSource> patterns = [] {
    std::vector<text::PatternSource> out;
    for (const Form& f : forms()) out.push_back(f.source);
    return out;
  }();
  return patterns;
}

std::vector<SpokenDate> extractSpokenDates(std::string_view rawText, std::string_view referenceDate,
                                           int referenceWeekday) {
  // Malformed input is matched on a repaired copy, so the reported indexes then refer to that
  // copy. It must outlive subject, which only views it.
  const std::string repaired =
      text::isValidUtf8(rawText) ? std::string() : text::repairUtf8(rawText);
  const std::string_view subject = repaired.empty() ? rawText : std::string_view(repaired);

  Reference ref;
  ref.date = std::string(referenceDate);
  ref.year = text::parseDate(referenceDate).year;
  // Brings any weekday number, negative too, into 0 to 6; it must count in the order of
  // kWeekdayKeys for the differences to hold.
  ref.weekday = ((referenceWeekday % 7) + 7) % 7;

  std::vector<SpokenDate> found;
  std::unordered_set<std::size_t> taken;
  const auto& regexes = compiled();
  for (std::size_t i = 0; i < regexes.size(); ++i) {
    for (const Match& m : regexes[i].matchAll(subject)) {
      // Only an equal start counts as a clash; matches that start elsewhere are kept even if they
      // overlap.
      if (taken.count(m.index) != 0) continue;
      const std::optional<std::string> date = forms()[i].resolve(m, ref);
      // A day its month lacks (February 30) is no date at all: rolling it over would put a
      // deadline on a day the caller never named.
      if (!date || !text::isRealDate(*date)) continue;
      // Marked only after a date was accepted, so a refused match leaves the place free for a
      // later form.
      taken.insert(m.index);
      found.push_back({*date, std::string(text::trim(m.text)), m.index});
    }
  }
  std::stable_sort(found.begin(), found.end(),
                   [](const SpokenDate& a, const SpokenDate& b) { return a.index < b.index; });
  return found;
}

}  // namespace ordovan::analysis
