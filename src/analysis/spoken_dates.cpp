#include "analysis/spoken_dates.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <map>
#include <optional>
#include <unordered_map>

#include "text/calendar.hpp"
#include "text/compiled_patterns.hpp"
#include "text/holidays.hpp"
#include "text/utf8.hpp"

namespace ordovan::analysis {

namespace {

using text::Match;

// ---------------------------------------------------------------------------------------------
// Words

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

// Number words beyond the count table, up to ninety-nine: the teens, the tens, and a ten joined
// to a unit by a hyphen or a space ("twenty-one", "forty five").
const std::map<std::string, int, std::less<>>& numberTable() {
  static const std::map<std::string, int, std::less<>> t = {
      {"zero", 0},       {"thirteen", 13}, {"fourteen", 14}, {"fifteen", 15}, {"sixteen", 16},
      {"seventeen", 17}, {"eighteen", 18}, {"nineteen", 19}, {"twenty", 20},  {"thirty", 30},
      {"forty", 40},     {"fourty", 40},   {"fifty", 50},    {"sixty", 60},   {"seventy", 70},
      {"eighty", 80},    {"ninety", 90}};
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

// The words of a spoken number or ordinal, lower-cased, split at white space and hyphens.
std::vector<std::string> wordsOf(std::string_view said) {
  std::vector<std::string> out;
  std::string word;
  for (const char c : text::toLower(said)) {
    if (c == '-' || c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      if (!word.empty()) out.push_back(std::move(word));
      word.clear();
    } else {
      word.push_back(c);
    }
  }
  if (!word.empty()) out.push_back(std::move(word));
  return out;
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

// A count said in digits or in words up to ninety-nine; "couple of" is two.
std::optional<long long> numberOf(const std::string& said) {
  if (!said.empty() && said.front() >= '0' && said.front() <= '9') return digits(said);
  const std::vector<std::string> words = wordsOf(said);
  if (words.empty()) return std::nullopt;
  if (words.front() == "couple") return 2;
  long long total = 0;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const auto unit = lookup(countTable(), words[i]);
    const auto other = lookup(numberTable(), words[i]);
    if (i == 1 && (!unit || *unit > 9 || total < 20)) return std::nullopt;
    if (unit) {
      total += *unit;
    } else if (other) {
      total += *other;
    } else {
      return std::nullopt;
    }
  }
  return total;
}

// A day of the month said as digits with a suffix ("15th") or as an ordinal word ("fifteenth",
// "twenty first").
std::optional<int> dayOf(const std::string& said) {
  if (!said.empty() && said.front() >= '0' && said.front() <= '9') {
    std::size_t n = 0;
    while (n < said.size() && said[n] >= '0' && said[n] <= '9') ++n;
    return static_cast<int>(digits(std::string_view(said).substr(0, n)).value_or(0));
  }
  const std::vector<std::string> words = wordsOf(said);
  std::string joined;
  for (const std::string& w : words) joined += (joined.empty() ? "" : "-") + w;
  return lookup(ordinalTable(), joined);
}

// ---------------------------------------------------------------------------------------------
// Resolving against the call's day

struct Reference {
  std::string date;
  long long year = 0;
  int month = 0;
  int weekday = 0;
  std::optional<long long> saidYear;  // a year said after the phrase ("of last year", "in 2024")
};

// A day for each direction; a form that needs no direction gives the same day three times.
struct Reading {
  std::optional<std::string> unknown, past, future;
};

Reading fixed(std::optional<std::string> day) {
  return {day, day, day};
}
Reading none() {
  return {};
}

// A date given by month and day: a written year under 100 is this century's; an unwritten one is
// the call's year unless that puts the day more than 45 days ahead, when it is last year's.
std::string resolveYear(const Reference& ref, int month, int day, const std::string& writtenYear) {
  if (!writtenYear.empty()) {
    long long y = digits(writtenYear).value_or(0);
    if (y < 100) y += 2000;
    return text::makeDate(y, month, day);
  }
  if (ref.saidYear) return text::makeDate(*ref.saidYear, month, day);
  const std::string candidate = text::makeDate(ref.year, month, day);
  if (text::daysBetween(ref.date, candidate) > 45) return text::makeDate(ref.year - 1, month, day);
  return candidate;
}

int forwardDays(int from, int to) {
  const int n = ((to - from) % 7 + 7) % 7;
  return n == 0 ? 7 : n;
}
std::string weekdayBefore(const Reference& ref, int w) {
  return text::addDays(ref.date, -forwardDays(w, ref.weekday));
}
std::string weekdayAfter(const Reference& ref, int w) {
  return text::addDays(ref.date, forwardDays(ref.weekday, w));
}

// Which occurrence of a yearly day a phrase names, when no year was said.
enum class Occurrence {
  byDirection,  // the last on or before the call (past), the next on or after it (future)
  before,       // "last Christmas": strictly before the call, whatever the direction
  after,        // "next Christmas": strictly after it
  thisYear,     // "this Christmas": the call's year
};

// A day that comes once a year, given as the day of each year ("" when a year lacks it). With no
// direction it takes the year rule of "March 3rd", so the same day said two ways reads alike.
using YearDay = std::function<std::string(long long)>;

std::optional<std::string> realOrNone(const std::string& d) {
  if (d.empty() || !text::isRealDate(d)) return std::nullopt;
  return d;
}

Reading yearly(const Reference& ref, const YearDay& dayIn,
               Occurrence occ = Occurrence::byDirection) {
  if (ref.saidYear) return fixed(realOrNone(dayIn(*ref.saidYear)));
  if (occ == Occurrence::thisYear) return fixed(realOrNone(dayIn(ref.year)));
  // 29 February comes back within eight years.
  constexpr int kSpan = 8;
  auto latest = [&](bool strict) -> std::optional<std::string> {
    for (long long y = ref.year + 1; y >= ref.year - kSpan; --y) {
      const auto d = realOrNone(dayIn(y));
      if (!d) continue;
      const long long ahead = text::daysBetween(ref.date, *d);
      if (strict ? ahead < 0 : ahead <= 0) return d;
    }
    return std::nullopt;
  };
  auto earliest = [&](bool strict) -> std::optional<std::string> {
    for (long long y = ref.year - 1; y <= ref.year + kSpan; ++y) {
      const auto d = realOrNone(dayIn(y));
      if (!d) continue;
      const long long ahead = text::daysBetween(ref.date, *d);
      if (strict ? ahead > 0 : ahead >= 0) return d;
    }
    return std::nullopt;
  };
  if (occ == Occurrence::before) return fixed(latest(true));
  if (occ == Occurrence::after) return fixed(earliest(true));
  Reading r;
  const std::string thisYears = dayIn(ref.year);
  if (!thisYears.empty()) {
    r.unknown =
        realOrNone(text::daysBetween(ref.date, thisYears) > 45 ? dayIn(ref.year - 1) : thisYears);
  }
  r.past = latest(false);
  r.future = earliest(false);
  return r;
}

// A day of a month said by name ("the first of March", "March the first"), in the year its
// direction gives; none for a day the table lacks or past 31.
Reading dayOfNamedMonth(const Reference& ref, const std::string& monthWord,
                        const std::string& dayWord) {
  const auto day = dayOf(dayWord);
  const auto month = lookup(monthTable(), monthWord);
  if (!day || !month || *day < 1 || *day > 31) return none();
  return yearly(ref, [&](long long y) { return text::makeDate(y, *month, *day); });
}

// A day that comes once a month ("the 15th"), given as the day of each year and month. It names
// a day only with a direction: the last on or before the call's day, or the next on or after it
// (a caller who says "the 9th" on the 9th means that day, as with "March 9th").
using MonthDay = std::function<std::string(long long, int)>;

Reading monthly(const Reference& ref, const MonthDay& dayIn) {
  // A day of the month on a given weekday comes back within 28 months.
  constexpr int kSpan = 36;
  auto at = [&](int k) {
    const long long m0 = ref.year * 12 + (ref.month - 1) + k;
    const long long y = m0 >= 0 ? m0 / 12 : -((-m0 + 11) / 12);
    return realOrNone(dayIn(y, static_cast<int>(m0 - y * 12) + 1));
  };
  Reading r;
  for (int k = 0; k >= -kSpan && !r.past; --k)
    if (const auto d = at(k); d && text::daysBetween(ref.date, *d) <= 0) r.past = d;
  for (int k = 0; k <= kSpan && !r.future; ++k)
    if (const auto d = at(k); d && text::daysBetween(ref.date, *d) >= 0) r.future = d;
  return r;
}

// The month a phrase names relative to the call ("this month", "last month", "next month").
std::optional<std::pair<long long, int>> relativeMonth(const Reference& ref, std::string_view w) {
  int shift = 0;
  if (w == "last") {
    shift = -1;
  } else if (w == "next") {
    shift = 1;
  } else if (w != "this") {
    return std::nullopt;
  }
  const long long m0 = ref.year * 12 + (ref.month - 1) + shift;
  return std::pair<long long, int>{m0 / 12, static_cast<int>(m0 % 12) + 1};
}

// The same day n months on; a day the target month lacks becomes its last day.
std::string addMonths(std::string_view date, long long n) {
  const text::YearMonthDay d = text::parseDate(date);
  const long long m0 = d.year * 12 + (d.month - 1) + n;
  const long long y = m0 >= 0 ? m0 / 12 : -((-m0 + 11) / 12);
  const int month = static_cast<int>(m0 - y * 12) + 1;
  const int last = text::parseDate(text::addDays(month == 12 ? text::makeDate(y + 1, 1, 1)
                                                             : text::makeDate(y, month + 1, 1),
                                                 -1))
                       .day;
  return text::makeDate(y, month, std::min(d.day, last));
}

// Counts larger than this cannot name a day on any calendar a caller means.
constexpr long long kMaxCountDays = 3'650'000;  // about ten thousand years

std::optional<std::string> countBack(const Reference& ref, long long n,
                                     const std::string& unitSaid) {
  const std::string unit = text::toLower(unitSaid);
  if (unit == "year") {
    if (n > kMaxCountDays / 365) return std::nullopt;
    return text::addYears(ref.date, -n);
  }
  const long long per = unit == "day" ? 1 : unit == "week" ? 7 : 30;
  if (n > kMaxCountDays / per) return std::nullopt;
  return text::addDays(ref.date, -n * per);
}

std::optional<std::string> countAhead(const Reference& ref, long long n, const std::string& unit) {
  const long long per = text::toLower(unit) == "week" ? 7 : 1;
  if (n > kMaxCountDays / per) return std::nullopt;
  return text::addDays(ref.date, n * per);
}

// ---------------------------------------------------------------------------------------------
// Pattern pieces shared by the forms

#define ORDOVAN_WEEKDAY "(?:sunday|monday|tuesday|wednesday|thursday|friday|saturday)"
#define ORDOVAN_MONTH                                                                        \
  "(?:jan(?:uary)?|feb(?:ruary)?|mar(?:ch)?|apr(?:il)?|may|june?|july?|aug(?:ust)?|sept?(?:" \
  "ember)?|oct(?:ober)?|nov(?:ember)?|dec(?:ember)?)"
#define ORDOVAN_ORDINAL_WORD                                                                     \
  "(?:(?:twenty|thirty)(?:-|\\s+)(?:first|second|third|fourth|fifth|sixth|seventh|eighth|ninth)" \
  "|first|second|third|fourth|fifth|sixth|seventh|eighth|ninth|tenth|eleventh|twelfth|"          \
  "thirteenth|fourteenth|fifteenth|sixteenth|seventeenth|eighteenth|nineteenth|twentieth|"       \
  "thirtieth)"
#define ORDOVAN_ORDINAL "(?:\\d{1,2}(?:st|nd|rd|th)|" ORDOVAN_ORDINAL_WORD ")"
#define ORDOVAN_NUMBER                                                                          \
  "(?:(?:twenty|thirty|forty|fourty|fifty|sixty|seventy|eighty|ninety)(?:(?:-|\\s+)(?:one|two|" \
  "three|four|five|six|seven|eight|nine)\\b)?|zero|one|two|three|four|five|six|seven|eight|"    \
  "nine|ten|eleven|twelve|thirteen|fourteen|fifteen|sixteen|seventeen|eighteen|nineteen|an?|"   \
  "couple(?:\\s+of)?|\\d+)"
#define ORDOVAN_UNIT "(?:day|week|month|year)s?"
#define ORDOVAN_APOSTROPHE "['\u2019\u02bc]"

// Holidays said by name: one capture group per row, in the order of kHolidayWords, so that the
// group that took part names the holiday. Longer names come before the names they begin with.
struct HolidayWords {
  const char* pattern;
  const char* key;
};
constexpr HolidayWords kHolidayWords[] = {
    {"new\\s+year" ORDOVAN_APOSTROPHE "?s\\s+eve", "new-years-eve"},
    {"new\\s+year" ORDOVAN_APOSTROPHE "?s(?:\\s+day)?", "new-years-day"},
    {"(?:dr\\.?\\s+)?martin\\s+luther\\s+king(?:,?\\s+jr\\.?)?(?:" ORDOVAN_APOSTROPHE
     "?s)?\\s+day|mlk\\s+day",
     "mlk-day"},
    {"president(?:s" ORDOVAN_APOSTROPHE "?|" ORDOVAN_APOSTROPHE
     "s)?\\s+day|washington" ORDOVAN_APOSTROPHE "?s\\s+birthday",
     "presidents-day"},
    {"memorial\\s+day", "memorial-day"},
    {"juneteenth", "juneteenth"},
    {"(?:fourth|4th)\\s+of\\s+july|july\\s+(?:fourth|4th)|independence\\s+day", "independence-day"},
    {"labou?r\\s+day", "labor-day"},
    {"columbus\\s+day|indigenous\\s+peoples" ORDOVAN_APOSTROPHE "?\\s+day", "columbus-day"},
    {"veterans?" ORDOVAN_APOSTROPHE "?s?\\s+day", "veterans-day"},
    {"black\\s+friday", "day-after-thanksgiving"},
    {"thanksgiving(?:\\s+day)?", "thanksgiving"},
    {"(?:christmas|xmas)\\s+eve", "christmas-eve"},
    {"christmas(?:\\s+day)?|xmas", "christmas-day"},
    {"valentine" ORDOVAN_APOSTROPHE "?s\\s+day", "valentines-day"},
    {"(?:saint|st\\.?)\\s+patrick" ORDOVAN_APOSTROPHE "?s(?:\\s+day)?", "st-patricks-day"},
    {"mardi\\s+gras|fat\\s+tuesday", "mardi-gras"},
    {"ash\\s+wednesday", "ash-wednesday"},
    {"palm\\s+sunday", "palm-sunday"},
    {"good\\s+friday", "good-friday"},
    {"easter\\s+monday", "easter-monday"},
    {"easter(?:\\s+sunday)?", "easter"},
    {"mother" ORDOVAN_APOSTROPHE "?s\\s+day", "mothers-day"},
    {"father" ORDOVAN_APOSTROPHE "?s\\s+day", "fathers-day"},
    {"halloween", "halloween"},
};
constexpr std::size_t kHolidayCount = std::size(kHolidayWords);

std::string holidayAlternation() {
  std::string out = "(?:";
  for (std::size_t i = 0; i < kHolidayCount; ++i)
    out += std::string(i == 0 ? "" : "|") + "(" + kHolidayWords[i].pattern + ")";
  return out + ")";
}

// Sets of words some form cannot match without, one bit each.
using Cues = std::uint32_t;
constexpr Cues kMonth = 1U << 0;        // "march", "sept"
constexpr Cues kDigit = 1U << 1;        // a word that begins with a digit
constexpr Cues kSlash = 1U << 2;        // "/"
constexpr Cues kDayWord = 1U << 3;      // "yesterday", "today", "tomorrow", "night"...
constexpr Cues kWeekday = 1U << 4;      // "monday"
constexpr Cues kAgo = 1U << 5;          // "ago"
constexpr Cues kUnit = 1U << 6;         // "day", "weeks", "month"...
constexpr Cues kIn = 1U << 7;           // "in"
constexpr Cues kOrdinalWord = 1U << 8;  // "first", "twentieth", "twenty"...
constexpr Cues kHolidayWord = 1U << 9;  // "christmas", "labor", "year"...

const std::unordered_map<std::string_view, Cues>& cueWords() {
  static const std::unordered_map<std::string_view, Cues> t = [] {
    std::unordered_map<std::string_view, Cues> m;
    auto add = [&](Cues c, std::initializer_list<std::string_view> words) {
      for (std::string_view w : words) m[w] |= c;
    };
    add(kMonth, {"jan", "january", "feb", "february", "mar", "march",   "apr", "april", "may",
                 "jun", "june",    "jul", "july",     "aug", "august",  "sep", "sept",  "september",
                 "oct", "october", "nov", "november", "dec", "december"});
    add(kDayWord,
        {"yesterday", "today", "tonight", "tomorrow", "night", "morning", "evening", "afternoon"});
    add(kWeekday, {"sunday", "monday", "tuesday", "wednesday", "thursday", "friday", "saturday"});
    add(kAgo, {"ago"});
    add(kUnit, {"day", "days", "week", "weeks", "month", "months", "year", "years"});
    add(kIn, {"in"});
    add(kOrdinalWord,
        {"first",      "second",     "third",     "fourth",    "fifth",       "sixth",
         "seventh",    "eighth",     "ninth",     "tenth",     "eleventh",    "twelfth",
         "thirteenth", "fourteenth", "fifteenth", "sixteenth", "seventeenth", "eighteenth",
         "nineteenth", "twentieth",  "thirtieth", "twenty",    "thirty"});
    add(kHolidayWord,
        {"year",         "years",     "king",       "mlk",     "president",    "presidents",
         "washington",   "memorial",  "juneteenth", "july",    "independence", "labor",
         "labour",       "columbus",  "indigenous", "veteran", "veterans",     "friday",
         "thanksgiving", "christmas", "xmas",       "4th",     "fourth",       "valentine",
         "valentines",   "patrick",   "patricks",   "mardi",   "fat",          "ash",
         "palm",         "good",      "easter",     "mother",  "mothers",      "father",
         "fathers",      "halloween"});
    return m;
  }();
  return t;
}

// The cue sets the text holds a word of. Words are runs of ASCII letters and digits, as \b
// bounds them, so a form whose words are all absent cannot match.
Cues cuesOf(std::string_view text) {
  const auto& table = cueWords();
  Cues found = 0;
  std::string word;
  auto flush = [&] {
    if (word.empty()) return;
    if (word.front() >= '0' && word.front() <= '9') {
      found |= kDigit;
    } else if (const auto it = table.find(word); it != table.end()) {
      found |= it->second;
    }
    word.clear();
  };
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if ((u >= 'a' && u <= 'z') || (u >= '0' && u <= '9')) {
      word.push_back(c);
    } else if (u >= 'A' && u <= 'Z') {
      word.push_back(static_cast<char>(u - 'A' + 'a'));
    } else {
      flush();
      if (c == '/') found |= kSlash;
    }
  }
  flush();
  return found;
}

// Each form turns one match into a reading.
using Resolver = std::function<Reading(const Match&, const Reference&)>;

struct Form {
  text::PatternSource source;
  Resolver resolve;
  // A phrase this form matches is read whole or not at all: when it names no day, it still keeps
  // the shorter forms inside it from naming one. The first eight forms leave a match that names
  // nothing to the others ("June yesterday" is no date, "yesterday" is).
  bool claims = true;
  // A month-named date, which a said year may follow ("March 3rd of last year").
  bool yearly = false;
  // The words the form cannot match without: for each set (of those not zero) the text holds a
  // word of it. Most answers hold none of them, and no pattern is run on them.
  Cues needs = 0;
  Cues alsoNeeds = 0;
};

Reading weekdayReading(const Match& m, std::size_t group, const Reference& ref) {
  const int w = weekdayIndex(m.group(group));
  if (w < 0) return none();
  return {std::nullopt, weekdayBefore(ref, w), weekdayAfter(ref, w)};
}

// Weeks run Sunday to Saturday on the calendars callers read; where a week starting on Monday
// would give another day (a Sunday said, or a call on a Sunday), the phrase names no day.
Reading weekRelative(const Reference& ref, std::string_view which, int w) {
  if (w <= 0 || ref.weekday == 0) return none();
  const int shift = which == "last" ? -7 : which == "next" ? 7 : 0;
  return fixed(text::addDays(ref.date, w - ref.weekday + shift));
}

const std::vector<Form>& forms() {
  static const std::vector<Form> table = {
      // 1. Month name and day.
      {{"spokenDates.monthDay",
        "\\b(jan(?:uary)?|feb(?:ruary)?|mar(?:ch)?|apr(?:il)?|may|june?|july?|aug(?:ust)?|"
        "sept?(?:ember)?|oct(?:ober)?|nov(?:ember)?|dec(?:ember)?)\\.?\\s+(\\d{1,2}|[a-z]+(?:-[a-z]"
        "+)?)"
        "(?:st|nd|rd|th)?(?:,?\\s+(\\d{4}))?\\b",
        "gi"},
       [](const Match& m, const Reference& ref) {
         const auto month = lookup(monthTable(), m.group(1));
         const std::string& d = m.group(2);
         const auto day = (d.front() >= '0' && d.front() <= '9')
                              ? std::optional<int>(static_cast<int>(digits(d).value_or(0)))
                              : lookup(ordinalTable(), d);
         if (!month || !day || *day < 1 || *day > 31) return none();
         return fixed(resolveYear(ref, *month, *day, m.group(3)));
       },
       false,
       true,
       kMonth,
       0},
      // 2. Day of month.
      {{"spokenDates.dayOfMonth",
        "\\bthe\\s+(\\d{1,2})(?:st|nd|rd|th)\\s+of\\s+([a-z]+)(?:,?\\s+(\\d{4}))?", "gi"},
       [](const Match& m, const Reference& ref) {
         const auto month = lookup(monthTable(), m.group(2));
         const long long day = digits(m.group(1)).value_or(0);
         if (!month || day < 1 || day > 31) return none();
         return fixed(resolveYear(ref, *month, static_cast<int>(day), m.group(3)));
       },
       false,
       true,
       kDigit,
       kMonth},
      // 3. Numeric, month first.
      {{"spokenDates.numeric", "\\b(\\d{1,2})\\/(\\d{1,2})(?:\\/(\\d{2,4}))?\\b", "g"},
       [](const Match& m, const Reference& ref) {
         const long long month = digits(m.group(1)).value_or(0);
         const long long day = digits(m.group(2)).value_or(0);
         if (month < 1 || month > 12 || day < 1 || day > 31) return none();
         return fixed(resolveYear(ref, static_cast<int>(month), static_cast<int>(day), m.group(3)));
       },
       false,
       true,
       kSlash,
       0},
      // 4. Relative day words.
      {{"spokenDates.relativeDay",
        "\\b(yesterday|today|tonight|last night|this morning|this evening|earlier tonight)\\b",
        "gi"},
       [](const Match& m, const Reference& ref) {
         const std::string w = text::toLower(m.group(1));
         const bool before = w == "yesterday" || w == "last night";
         return fixed(text::addDays(ref.date, before ? -1 : 0));
       },
       false,
       false,
       kDayWord,
       0},
      // 5. Qualified weekday. "on Friday" and "this Friday" look the way of their date's kind (a
      // hearing "on Friday" is the coming one, an accident "this Tuesday" the one just gone);
      // with no kind to give a way, "on" looks back and "this" ahead, as they always did.
      {{"spokenDates.qualifiedWeekday",
        "\\b(last|this "
        "past|past|on|this)\\s+(sunday|monday|tuesday|wednesday|thursday|friday|saturday)\\b",
        "gi"},
       [](const Match& m, const Reference& ref) {
         const int w = weekdayIndex(m.group(2));
         if (w < 0) return none();
         const std::string q = text::toLower(m.group(1));
         if (q == "this")
           return Reading{weekdayAfter(ref, w), weekdayBefore(ref, w), weekdayAfter(ref, w)};
         if (q == "on")
           return Reading{weekdayBefore(ref, w), weekdayBefore(ref, w), weekdayAfter(ref, w)};
         return fixed(weekdayBefore(ref, w));
       },
       false,
       false,
       kWeekday,
       0},
      // 6. Next weekday.
      {{"spokenDates.nextWeekday",
        "\\bnext\\s+(sunday|monday|tuesday|wednesday|thursday|friday|saturday)\\b", "gi"},
       [](const Match& m, const Reference& ref) {
         const int w = weekdayIndex(m.group(1));
         if (w < 0) return none();
         return fixed(weekdayAfter(ref, w));
       },
       false,
       false,
       kWeekday,
       0},
      // 7. Time ago.
      {{"spokenDates.timeAgo",
        "\\b(\\d+|a|an|one|two|three|four|five|six|seven|eight|nine|ten|eleven|twelve|couple(?: "
        "of)?|few)"
        "\\s+(day|week|month|year)s?\\s+ago\\b",
        "gi"},
       [](const Match& m, const Reference& ref) {
         const auto n = countOf(m.group(1));
         if (!n) return none();
         return fixed(countBack(ref, *n, m.group(2)));
       },
       false,
       false,
       kAgo,
       0},
      // 8. Time ahead.
      {{"spokenDates.timeAhead",
        "\\bin\\s+(\\d+|a|one|two|three|four|five|six|seven|eight|nine|ten|couple(?: "
        "of)?|few)\\s+(day|week)s?\\b",
        "gi"},
       [](const Match& m, const Reference& ref) {
         const auto n = countOf(m.group(1));
         if (!n) return none();
         return fixed(countAhead(ref, *n, m.group(2)));
       },
       false,
       false,
       kIn,
       kUnit},

      // The forms callers use beyond those eight. Each claims the whole phrase it matches.

      // "tomorrow", "this afternoon".
      {{"spokenDates.nearDay", "\\b(tomorrow|this\\s+afternoon)\\b", "gi"},
       [](const Match& m, const Reference& ref) {
         return fixed(text::addDays(ref.date, text::toLower(m.group(1)) == "tomorrow" ? 1 : 0));
       },
       true,
       false,
       kDayWord,
       0},
      // "the day before yesterday", "the day after tomorrow", "the night before last".
      {{"spokenDates.dayBeside",
        "\\b(?:the\\s+)?(day|night)\\s+(before|after)\\s+(yesterday|today|tomorrow|last)\\b", "gi"},
       [](const Match& m, const Reference& ref) {
         const std::string base = text::toLower(m.group(3));
         const bool before = text::toLower(m.group(2)) == "before";
         if (base == "last") return before ? fixed(text::addDays(ref.date, -2)) : none();
         const int from = base == "yesterday" ? -1 : base == "tomorrow" ? 1 : 0;
         return fixed(text::addDays(ref.date, from + (before ? -1 : 1)));
       },
       true,
       false,
       kDayWord,
       0},
      // "a week ago Friday", "two weeks from Monday", "a week from today", "ten days from
      // tomorrow", "a year ago today": the weekday the way of ago or from, then the count.
      {{"spokenDates.countFromDay",
        "\\b(" ORDOVAN_NUMBER
        ")\\s+(day|week|month|year)s?\\s+(ago|from)\\s+(?:(?:this|next|last)\\s+)?(" ORDOVAN_WEEKDAY
        "|today|tomorrow|yesterday)\\b",
        "gi"},
       [](const Match& m, const Reference& ref) {
         const auto n = numberOf(m.group(1));
         if (!n || *n > 999) return none();
         const bool ago = text::toLower(m.group(3)) == "ago";
         const std::string base = text::toLower(m.group(4));
         std::string from;
         if (base == "today") {
           from = ref.date;
         } else if (base == "tomorrow") {
           from = text::addDays(ref.date, 1);
         } else if (base == "yesterday") {
           from = text::addDays(ref.date, -1);
         } else {
           const int w = weekdayIndex(base);
           from = ago ? weekdayBefore(ref, w) : weekdayAfter(ref, w);
         }
         const std::string unit = text::toLower(m.group(2));
         const long long signedN = ago ? -*n : *n;
         // "a month ago today" is the same day of the month before, not thirty days back.
         if (unit == "month" || unit == "year") {
           if (base != "today" && base != "yesterday" && base != "tomorrow") return none();
           return fixed(unit == "year" ? text::addYears(from, signedN) : addMonths(from, signedN));
         }
         return fixed(text::addDays(from, signedN * (unit == "week" ? 7 : 1)));
       },
       true,
       false,
       kDayWord | kWeekday,
       kUnit},
      // "two Tuesdays ago": the Tuesday before the last one.
      {{"spokenDates.weekdaysAgo", "\\b(" ORDOVAN_NUMBER ")\\s+(" ORDOVAN_WEEKDAY ")s\\s+ago\\b",
        "gi"},
       [](const Match& m, const Reference& ref) {
         const auto n = numberOf(m.group(1));
         const int w = weekdayIndex(m.group(2));
         if (!n || *n < 1 || *n > 999 || w < 0) return none();
         return fixed(text::addDays(weekdayBefore(ref, w), -7 * (*n - 1)));
       },
       true,
       false,
       kAgo,
       0},
      // "this coming Friday".
      {{"spokenDates.comingWeekday", "\\b(?:this\\s+)?coming\\s+(" ORDOVAN_WEEKDAY ")\\b", "gi"},
       [](const Match& m, const Reference& ref) {
         const int w = weekdayIndex(m.group(1));
         return w < 0 ? none() : fixed(weekdayAfter(ref, w));
       },
       true,
       false,
       kWeekday,
       0},
      // "last week Tuesday", "next week on Monday".
      {{"spokenDates.weekThenWeekday",
        "\\b(last|this|next)\\s+week\\s+(?:on\\s+)?(" ORDOVAN_WEEKDAY ")\\b", "gi"},
       [](const Match& m, const Reference& ref) {
         return weekRelative(ref, text::toLower(m.group(1)), weekdayIndex(m.group(2)));
       },
       true,
       false,
       kWeekday,
       0},
      // "Tuesday of last week", "on Monday next week".
      {{"spokenDates.weekdayThenWeek",
        "\\b(?:on\\s+)?(" ORDOVAN_WEEKDAY ")\\s+(?:of\\s+)?(last|this|next)\\s+week\\b", "gi"},
       [](const Match& m, const Reference& ref) {
         return weekRelative(ref, text::toLower(m.group(2)), weekdayIndex(m.group(1)));
       },
       true,
       false,
       kWeekday,
       0},
      // "the Monday before last", "Friday after next".
      {{"spokenDates.weekdayBeyond",
        "\\b(?:the\\s+)?(" ORDOVAN_WEEKDAY ")\\s+(before\\s+last|after\\s+next)\\b", "gi"},
       [](const Match& m, const Reference& ref) {
         const int w = weekdayIndex(m.group(1));
         if (w < 0) return none();
         const bool back = text::toLower(m.group(2)).rfind("before", 0) == 0;
         return fixed(back ? text::addDays(weekdayBefore(ref, w), -7)
                           : text::addDays(weekdayAfter(ref, w), 7));
       },
       true,
       false,
       kWeekday,
       0},
      // "the second Tuesday of June", "the last Friday in May", "the first Monday of next month".
      {{"spokenDates.weekdayOfMonth",
        "\\b(?:the\\s+)?(first|second|third|fourth|fifth|last|1st|2nd|3rd|4th|5th)\\s+"
        "(" ORDOVAN_WEEKDAY ")\\s+(?:of|in)\\s+(?:(" ORDOVAN_MONTH
        ")\\b|(this|last|next|the)\\s+month\\b)",
        "gi"},
       [](const Match& m, const Reference& ref) {
         const std::string nthSaid = text::toLower(m.group(1));
         const int nth = nthSaid == "last" ? 0 : dayOf(nthSaid).value_or(-1);
         const int w = weekdayIndex(m.group(2));
         if (nth < 0 || nth > 5 || w < 0) return none();
         if (!m.group(3).empty()) {
           const auto month = lookup(monthTable(), m.group(3));
           if (!month) return none();
           return yearly(ref,
                         [&](long long y) { return text::nthWeekdayOfMonth(y, *month, w, nth); });
         }
         const auto ym = relativeMonth(ref, text::toLower(m.group(4)));
         const MonthDay dayIn = [&](long long y, int mo) {
           return text::nthWeekdayOfMonth(y, mo, w, nth);
         };
         if (ym) return fixed(realOrNone(dayIn(ym->first, ym->second)));
         return monthly(ref, dayIn);
       },
       true,
       true,
       kWeekday,
       0},
      // "Tuesday the 15th": the 15th that falls on a Tuesday, the way of the date's kind.
      {{"spokenDates.weekdayAndDay",
        "\\b(?:on\\s+)?(" ORDOVAN_WEEKDAY "),?\\s+the\\s+(" ORDOVAN_ORDINAL ")\\b", "gi"},
       [](const Match& m, const Reference& ref) {
         const int w = weekdayIndex(m.group(1));
         const auto day = dayOf(m.group(2));
         if (w < 0 || !day || *day < 1 || *day > 31) return none();
         return monthly(ref, [&](long long y, int mo) {
           const std::string d = text::makeDate(y, mo, *day);
           return text::isRealDate(d) && text::weekdayOf(d) == w ? d : std::string();
         });
       },
       true,
       false,
       kWeekday,
       0},
      // "the first of March", "fifteenth of June".
      {{"spokenDates.ordinalOfMonth",
        "\\b(?:the\\s+)?(" ORDOVAN_ORDINAL ")\\s+of\\s+(" ORDOVAN_MONTH ")\\b", "gi"},
       [](const Match& m, const Reference& ref) {
         return dayOfNamedMonth(ref, m.group(2), m.group(1));
       },
       true,
       true,
       kMonth,
       0},
      // "March the first", "June the 15th".
      {{"spokenDates.monthTheDay",
        "\\b(" ORDOVAN_MONTH ")\\.?\\s+the\\s+(" ORDOVAN_ORDINAL "|\\d{1,2})\\b", "gi"},
       [](const Match& m, const Reference& ref) {
         return dayOfNamedMonth(ref, m.group(1), m.group(2));
       },
       true,
       true,
       kMonth,
       0},
      // "the first of the month", "the 15th of next month".
      {{"spokenDates.dayOfRelativeMonth",
        "\\b(?:the\\s+)?(" ORDOVAN_ORDINAL ")\\s+of\\s+(the|this|last|next)\\s+month\\b", "gi"},
       [](const Match& m, const Reference& ref) {
         const auto day = dayOf(m.group(1));
         if (!day || *day < 1 || *day > 31) return none();
         const MonthDay dayIn = [&](long long y, int mo) { return text::makeDate(y, mo, *day); };
         if (const auto ym = relativeMonth(ref, text::toLower(m.group(2))))
           return fixed(realOrNone(dayIn(ym->first, ym->second)));
         return monthly(ref, dayIn);
       },
       true,
       false,
       kUnit,
       0},
      // "on the 15th", "the third": a day of the month alone, when no word follows that would
      // make it something else ("the third car", "the 15th floor", "the 15th or 16th").
      {{"spokenDates.dayAlone",
        "\\b(?:on\\s+)?the\\s+(" ORDOVAN_ORDINAL ")\\b(?=\\s*(?:$|[^\\w\\s'\u2019\u02bc-]|(?:at|"
        "around|about|in\\s+the|and\\s+i|when|i|we|he|she|they|it|my|so|then|that|because|but|"
        "right|morning|night|evening|afternoon)\\b))",
        "gi"},
       [](const Match& m, const Reference& ref) {
         const auto day = dayOf(m.group(1));
         if (!day || *day < 1 || *day > 31) return none();
         return monthly(ref, [&](long long y, int mo) { return text::makeDate(y, mo, *day); });
       },
       true,
       false,
       kDigit | kOrdinalWord,
       0},
      // Holidays by name, with "last", "this past", "next", "this", "the day before/after"; one
      // said with "before", "around", "over"... or as a "weekend", "week" or "season" names no
      // day.
      {{"spokenDates.holiday",
        "\\b(?:(the\\s+day\\s+before|the\\s+day\\s+after|day\\s+before|day\\s+after)\\s+|(before|"
        "after|around|over|during|since|until|till|by|near|through|(?:the\\s+)?(?:week|weekend|"
        "days|night)\\s+(?:of|before|after))\\s+|(last|this\\s+past|this|"
        "next)\\s+)?(?:the\\s+)?" +
            holidayAlternation() +
            "(?:\\s+(weekend|week|break|holidays?|season|time|vacation|eve))?\\b",
        "gi"},
       [](const Match& m, const Reference& ref) {
         if (!m.group(2).empty() || !m.group(4 + kHolidayCount).empty()) return none();
         const text::Holiday* h = nullptr;
         for (std::size_t i = 0; i < kHolidayCount && h == nullptr; ++i)
           if (!m.group(4 + i).empty()) h = text::findHoliday(kHolidayWords[i].key);
         if (h == nullptr) return none();
         const std::string beside = text::toLower(m.group(1));
         const int shift = beside.empty() ? 0 : beside.find("before") != std::string::npos ? -1 : 1;
         const std::string q = text::toLower(m.group(3));
         const Occurrence occ = q.empty()     ? Occurrence::byDirection
                                : q == "next" ? Occurrence::after
                                : q == "this" ? Occurrence::thisYear
                                              : Occurrence::before;
         return yearly(
             ref,
             [h, shift](long long y) {
               const std::string d = text::holidayDate(*h, y);
               return shift == 0 ? d : text::addDays(d, shift);
             },
             occ);
       },
       true,
       true,
       kHolidayWord,
       0},
      // "thirty-one days ago", "forty five weeks ago": counts in words up to ninety-nine.
      {{"spokenDates.numberAgo", "\\b(" ORDOVAN_NUMBER ")\\s+(day|week|month|year)s?\\s+ago\\b",
        "gi"},
       [](const Match& m, const Reference& ref) {
         const auto n = numberOf(m.group(1));
         if (!n) return none();
         return fixed(countBack(ref, *n, m.group(2)));
       },
       true,
       false,
       kAgo,
       0},
      // "in twenty-one days", "in eleven weeks".
      {{"spokenDates.numberAhead", "\\bin\\s+(" ORDOVAN_NUMBER ")\\s+(day|week)s?\\b", "gi"},
       [](const Match& m, const Reference& ref) {
         const auto n = numberOf(m.group(1));
         if (!n) return none();
         return fixed(countAhead(ref, *n, m.group(2)));
       },
       true,
       false,
       kIn,
       kUnit},
      // "2024-03-05", "2024/3/5": year first.
      {{"spokenDates.yearFirst", "\\b(\\d{4})[-\\/](\\d{1,2})[-\\/](\\d{1,2})\\b", "g"},
       [](const Match& m, const Reference&) {
         const long long y = digits(m.group(1)).value_or(0);
         const long long mo = digits(m.group(2)).value_or(0);
         const long long d = digits(m.group(3)).value_or(0);
         if (mo < 1 || mo > 12 || d < 1 || d > 31) return none();
         return fixed(text::makeDate(y, static_cast<int>(mo), static_cast<int>(d)));
       },
       true,
       false,
       kDigit,
       0},

      // Phrases that name no single day, matched only so that no shorter form reads a day inside
      // them: "a few days ago", "two or three weeks ago", "2-3 days ago", "1 1/2 weeks ago",
      // "three weeks and two days ago", "a hundred and two days ago", "two years ago this month",
      // "in a week or two", "by Friday", "after the 15th", "the 3rd or the 4th", "every Monday",
      // "Monday through Friday", "the following Tuesday", "the Monday after", "Super Bowl
      // Sunday".
      {{"spokenDates.vagueAgo",
        "\\b(?:a\\s+few|several|\\d+\\s*[-\u2013]\\s*\\d+|(?:\\d+\\s+)?\\d+\\/\\d+|" ORDOVAN_NUMBER
        "\\s+(?:or|to)\\s+" ORDOVAN_NUMBER "|(?:hundred|thousand)(?:\\s+and)?\\s+" ORDOVAN_NUMBER
        ")\\s+" ORDOVAN_UNIT "\\s+ago\\b",
        "gi"},
       [](const Match&, const Reference&) { return none(); },
       true,
       false,
       kAgo,
       0},
      {{"spokenDates.compoundAgo",
        "\\b" ORDOVAN_NUMBER "\\s+" ORDOVAN_UNIT "\\s+(?:and\\s+(?:a\\s+half|" ORDOVAN_NUMBER
        "\\s+" ORDOVAN_UNIT ")\\s+ago|ago\\s+(?:this|last|next|in\\s+the)\\s+(?:week|month|year|"
        "spring|summer|fall|autumn|winter))\\b",
        "gi"},
       [](const Match&, const Reference&) { return none(); },
       true,
       false,
       kAgo,
       0},
      {{"spokenDates.vagueAhead",
        "\\bin\\s+(?:(?:a\\s+few|several|\\d+\\s*[-\u2013]\\s*\\d+|" ORDOVAN_NUMBER
        "\\s+(?:or|to)\\s+" ORDOVAN_NUMBER ")\\s+(?:day|week)s?|" ORDOVAN_NUMBER
        "\\s+(?:day|week)s?\\s+or\\s+(?:two|so|more|less))\\b",
        "gi"},
       [](const Match&, const Reference&) { return none(); },
       true,
       false,
       kIn,
       kUnit},
      {{"spokenDates.boundDay",
        "\\b(?:by|until|till|before|after)\\s+(?:the\\s+)?(?:" ORDOVAN_WEEKDAY "|" ORDOVAN_ORDINAL
        ")\\b",
        "gi"},
       [](const Match&, const Reference&) { return none(); },
       true,
       false,
       kWeekday | kDigit | kOrdinalWord,
       0},
      {{"spokenDates.vagueDay",
        "\\b(?:the\\s+)?" ORDOVAN_ORDINAL "\\s+or\\s+(?:the\\s+)?" ORDOVAN_ORDINAL "\\b", "gi"},
       [](const Match&, const Reference&) { return none(); },
       true,
       false,
       kDigit | kOrdinalWord,
       0},
      {{"spokenDates.vagueWeekday",
        "\\b(?:(?:every|each|most|all|the\\s+following|the\\s+previous|the\\s+preceding|the\\s+"
        "same|that|the\\s+first|the\\s+second|the\\s+third|the\\s+fourth|the|super\\s+bowl)"
        "\\s+" ORDOVAN_WEEKDAY "(?:\\s+(?:before|after)\\b)?|" ORDOVAN_WEEKDAY
        "s?\\s*(?:-|\u2013|through|thru|to|till|until|or)\\s*" ORDOVAN_WEEKDAY ")s?\\b",
        "gi"},
       [](const Match&, const Reference&) { return none(); },
       true,
       false,
       kWeekday,
       0},

      // A weekday alone ("it happened Tuesday"), the way of its date's kind; not when a date
      // follows that it only names the weekday of ("Tuesday, March 3rd", "Tuesday 3/3").
      {{"spokenDates.weekday",
        "\\b(" ORDOVAN_WEEKDAY ")\\b(?!,?\\s+(?:the\\s+)?(?:\\d|" ORDOVAN_MONTH
        "\\b|" ORDOVAN_ORDINAL_WORD "\\b))",
        "gi"},
       [](const Match& m, const Reference& ref) { return weekdayReading(m, 1, ref); },
       true,
       false,
       kWeekday,
       0},
  };
  return table;
}

// A year said after a month-named date, read from the words that follow it.
const text::PatternSource kYearTail{
    "spokenDates.yearTail",
    "^(?:,?\\s+(?:of\\s+|in\\s+)?(\\d{4})\\b|,?\\s+(?:of\\s+)?(last|this|next)\\s+year\\b)", "i"};

const text::Regex& yearTail() {
  static const text::Regex r(kYearTail.source, kYearTail.flags);
  return r;
}

const std::vector<text::Regex>& compiled() {
  static const std::vector<text::Regex> regexes = [] {
    std::vector<text::PatternSource> formsOnly;
    for (const Form& f : forms()) formsOnly.push_back(f.source);
    return text::compilePatterns(formsOnly);
  }();
  return regexes;
}

// The said year and the bytes it adds to the phrase, when words after `end` say one.
std::optional<std::pair<long long, std::size_t>> saidYearAfter(std::string_view subject,
                                                               std::size_t end,
                                                               const Reference& ref) {
  constexpr std::size_t kLook = 32;
  std::size_t stop = std::min(subject.size(), end + kLook);
  // Cut on a character boundary so that the piece stays valid UTF-8.
  while (stop > end && stop < subject.size() &&
         (static_cast<unsigned char>(subject[stop]) & 0xC0) == 0x80)
    --stop;
  const auto m = yearTail().exec(subject.substr(end, stop - end));
  if (!m) return std::nullopt;
  long long year = 0;
  if (!m->group(1).empty()) {
    year = digits(m->group(1)).value_or(0);
  } else {
    const std::string w = text::toLower(m->group(2));
    year = ref.year + (w == "last" ? -1 : w == "next" ? 1 : 0);
  }
  return std::pair<long long, std::size_t>{year, m->text.size()};
}

struct Found {
  std::size_t byteStart = 0;
  std::size_t byteEnd = 0;
  std::size_t index = 0;
  std::size_t form = 0;
  Reading reading;
};

bool namesADay(const Reading& r) {
  return r.unknown || r.past || r.future;
}

void dropUnreal(std::optional<std::string>& d) {
  // A day its month lacks (February 30) is no date at all: rolling it over would put a deadline
  // on a day the caller never named.
  if (d && !text::isRealDate(*d)) d.reset();
}

}  // namespace

const std::optional<std::string>& SpokenDateFind::dateFor(DateDirection direction) const {
  switch (direction) {
    case DateDirection::past:
      return past;
    case DateDirection::future:
      return future;
    case DateDirection::unknown:
      break;
  }
  return unknown;
}

const std::vector<text::PatternSource>& spokenDatePatterns() {
  static const std::vector<text::PatternSource> patterns = [] {
    std::vector<text::PatternSource> out;
    for (const Form& f : forms()) out.push_back(f.source);
    out.push_back(kYearTail);
    return out;
  }();
  return patterns;
}

const std::vector<std::string>& spokenDateRegexCorpus() {
  static const std::vector<std::string> corpus = {
      "It happened Tuesday, the day before yesterday, or the day after tomorrow, the night "
      "before last.",
      "A week ago Friday; two weeks from today; ten days from tomorrow; a week from next Monday.",
      "This coming Friday, last week Tuesday, Tuesday of last week, on Monday next week, the "
      "Monday before last, Thursday after next.",
      "The second Tuesday of June, the last Friday in May, the 1st Monday of next month, the "
      "fifth Monday of February.",
      "Tuesday the 15th, Friday, the thirteenth; the first of March, March the first, June the "
      "15th, the 15th of next month, first of the month.",
      "On the 15th. The third at night, the 15th floor, the 2nd, the twenty first and I, the "
      "thirty-second.",
      "New Year\u2019s Eve, New Years, New Year's Day, Dr. Martin Luther King, Jr. Day, MLK day, "
      "Presidents\u2019 Day, President\u02bcs day, Washington's Birthday.",
      "Memorial Day, Juneteenth, the Fourth of July, Independence Day, Labour Day, Columbus Day, "
      "Indigenous Peoples' Day, Veterans\u2019 Day, Veteran's Day.",
      "Black Friday, the day after Thanksgiving, Thanksgiving Day, Christmas Eve, Xmas eve, "
      "Christmas Day, xmas; last Christmas, this past Thanksgiving, next Christmas.",
      "Around Christmas, before Thanksgiving, over Labor Day weekend, Christmas 2024, Labor Day "
      "of last year.",
      "Twenty-one days ago, forty five weeks ago, ninety nine years ago, thirteen days ago, in "
      "twenty one days, in eleven weeks.",
      "A few days ago, two or three weeks ago, 2-3 days ago, 2\u20133 days ago, 1 1/2 weeks ago, "
      "a hundred and two days ago.",
      "Three weeks and two days ago, a year and a half ago, two years ago this month, in a week "
      "or two, in two to three days.",
      "Every Monday, Monday through Friday, Monday-Friday, Monday or Tuesday, the following "
      "Monday, that Monday, Mondays.",
      "Two Fridays ago, a month ago today, a year ago yesterday, by Friday, until the 15th, after "
      "Monday, the 3rd or the 4th, the Monday after Easter, Super Bowl Sunday, Good Friday.",
      "2024-03-05, 2024/3/5, March 3rd of last year, March 5th last year, the 5th of March in "
      "2024, tomorrow, this afternoon.",
  };
  return corpus;
}

std::vector<SpokenDateFind> findSpokenDates(std::string_view rawText,
                                            std::string_view referenceDate, int referenceWeekday) {
  const std::string repaired =
      text::isValidUtf8(rawText) ? std::string() : text::repairUtf8(rawText);
  const std::string_view subject = repaired.empty() ? rawText : std::string_view(repaired);

  Reference ref;
  ref.date = std::string(referenceDate);
  const text::YearMonthDay ymd = text::parseDate(referenceDate);
  ref.year = ymd.year;
  ref.month = std::clamp(ymd.month, 1, 12);
  ref.weekday = ((referenceWeekday % 7) + 7) % 7;

  std::vector<Found> found;
  const auto& regexes = compiled();
  const Cues cues = cuesOf(subject);
  std::unordered_map<std::string, Reading> readings;
  for (std::size_t i = 0; i < regexes.size(); ++i) {
    const Form& form = forms()[i];
    if ((form.needs != 0 && (cues & form.needs) == 0) ||
        (form.alsoNeeds != 0 && (cues & form.alsoNeeds) == 0))
      continue;
    for (const Match& m : regexes[i].matchAll(subject)) {
      Found f{m.byteIndex, m.byteEnd(), m.index, i, {}};
      // The first three forms carry a written year of their own in their third group.
      const bool yearWritten = i < 3 && !m.group(3).empty();
      std::optional<std::pair<long long, std::size_t>> said;
      if (form.yearly && !yearWritten) said = saidYearAfter(subject, f.byteEnd, ref);
      // A reading depends on the form, the words and the said year only, so a phrase said again
      // is not worked out again.
      std::string key = std::to_string(i) + '|' + m.text;
      if (said) {
        key += '|' + std::to_string(said->first);
        f.byteEnd += said->second;
      }
      if (const auto known = readings.find(key); known != readings.end()) {
        f.reading = known->second;
      } else {
        if (said) {
          Reference withYear = ref;
          withYear.saidYear = said->first;
          f.reading = form.resolve(m, withYear);
        } else {
          f.reading = form.resolve(m, ref);
        }
        dropUnreal(f.reading.unknown);
        dropUnreal(f.reading.past);
        dropUnreal(f.reading.future);
        readings.emplace(std::move(key), f.reading);
      }
      if (!form.claims && !namesADay(f.reading)) continue;
      found.push_back(std::move(f));
    }
  }

  // The longest phrase first; of equal ones the earlier form, then the earlier position. A
  // phrase that overlaps one already kept is dropped.
  std::vector<std::size_t> order(found.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    const std::size_t la = found[a].byteEnd - found[a].byteStart;
    const std::size_t lb = found[b].byteEnd - found[b].byteStart;
    if (la != lb) return la > lb;
    if (found[a].form != found[b].form) return found[a].form < found[b].form;
    return found[a].byteStart < found[b].byteStart;
  });
  std::map<std::size_t, std::size_t> kept;  // start → end, of the phrases kept
  std::vector<std::size_t> keptOrder;
  for (const std::size_t i : order) {
    const Found& f = found[i];
    auto next = kept.lower_bound(f.byteStart);
    if (next != kept.end() && next->first < f.byteEnd) continue;
    if (next != kept.begin() && std::prev(next)->second > f.byteStart) continue;
    kept.emplace(f.byteStart, f.byteEnd);
    keptOrder.push_back(i);
  }
  std::sort(keptOrder.begin(), keptOrder.end(),
            [&](std::size_t a, std::size_t b) { return found[a].byteStart < found[b].byteStart; });

  std::vector<SpokenDateFind> out;
  for (const std::size_t i : keptOrder) {
    Found& f = found[i];
    if (!namesADay(f.reading)) continue;
    SpokenDateFind d;
    d.spoken = std::string(text::trim(subject.substr(f.byteStart, f.byteEnd - f.byteStart)));
    d.index = f.index;
    d.unknown = std::move(f.reading.unknown);
    d.past = std::move(f.reading.past);
    d.future = std::move(f.reading.future);
    out.push_back(std::move(d));
  }
  return out;
}

std::vector<SpokenDate> extractSpokenDates(std::string_view text, std::string_view referenceDate,
                                           int referenceWeekday, DateDirection direction) {
  std::vector<SpokenDate> out;
  for (SpokenDateFind& f : findSpokenDates(text, referenceDate, referenceWeekday)) {
    const std::optional<std::string>& date = f.dateFor(direction);
    if (date) out.push_back({*date, std::move(f.spoken), f.index});
  }
  return out;
}

}  // namespace ordovan::analysis
