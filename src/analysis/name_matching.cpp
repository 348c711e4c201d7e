/*
 * Decides whether two written names may belong to the same person or the same company, and gives a
 * match a kind, a score and a sentence explaining it. Text is first cut into lower-case ASCII
 * tokens by nameTokens; the prepared forms built from these tokens hold the keys, sounds and
 * surname parts that matchPerson and matchCompany compare, so a name met many times need be parsed
 * only once. Both matchers try their rules in a fixed order and return the first that holds, so
 * moving a rule changes the kind and score reported. The word lists, lookups and compiled patterns
 * are function-local statics, built on first use and only read afterwards.
 */
#include "analysis/name_matching.hpp"

#include <utf8proc.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>

#include "analysis/nickname_table.hpp"
#include "text/compiled_patterns.hpp"
#include "text/join.hpp"
#include "text/utf8.hpp"

namespace ordovan::analysis {

// Entries are compared with finished tokens or word keys, so they must be lower-case and without
// dots: "Dr." arrives here as dr.
const std::vector<std::string_view>& honorifics() {
  static const std::vector<std::string_view> words = {"mr",   "mrs",     "ms",    "miss", "dr",
                                                      "prof", "sir",     "madam", "mx",   "rev",
                                                      "hon",  "officer", "sgt",   "det"};
  return words;
}

// personTokens and spokenForms drop these wherever they stand in a name, not only at its end.
const std::vector<std::string_view>& nameSuffixes() {
  static const std::vector<std::string_view> words = {"jr", "sr",  "ii", "iii",
                                                      "iv", "esq", "md", "phd"};
  return words;
}

// Since nameTokens turns "&" into the token and, "Baker & Sons" and "Baker and Sons" both give the
// key "baker sons". A name made only of these words is left with an empty key, which matchCompany
// refuses to match.
const std::vector<std::string_view>& companyStopWords() {
  static const std::vector<std::string_view> words = {
      "inc",     "incorporated", "llc",         "llp",      "lp",      "ltd",
      "limited", "corp",         "corporation", "co",       "company", "pa",
      "pllc",    "plc",          "group",       "holdings", "the",     "of",
      "and",     "services",     "enterprises", "usa",      "us",      "na"};
  return words;
}

// Row order matters to canonicalGivenName: a form listed in several rows counts there for the
// first, so jerry stands for gerald and not jerome. sameGivenName looks at all the rows of a form
// instead.
const std::vector<NicknameRow>& nicknames() {
  static const std::vector<NicknameRow> rows = {
      {"robert", {"bob", "bobby", "rob", "robbie", "bert"}},
      {"william", {"bill", "billy", "will", "willie", "liam"}},
      {"richard", {"rick", "ricky", "dick", "rich", "richie"}},
      {"michael", {"mike", "mikey", "mick"}},
      {"james", {"jim", "jimmy", "jamie"}},
      {"john", {"jack", "johnny", "jon"}},
      {"joseph", {"joe", "joey"}},
      {"thomas", {"tom", "tommy"}},
      {"charles", {"charlie", "chuck", "chas"}},
      {"christopher", {"chris", "topher"}},
      {"daniel", {"dan", "danny"}},
      {"matthew", {"matt"}},
      {"anthony", {"tony"}},
      {"andrew", {"andy", "drew"}},
      {"edward", {"ed", "eddie", "ted", "ned"}},
      {"steven", {"steve"}},
      {"stephen", {"steve"}},
      {"kenneth", {"ken", "kenny"}},
      {"curtis", {"curt", "curtie"}},
      {"nicholas", {"nick", "nicky"}},
      {"alexander", {"alex", "xander"}},
      {"benjamin", {"ben", "benny"}},
      {"samuel", {"sam", "sammy"}},
      {"timothy", {"tim", "timmy"}},
      {"jonathan", {"jon", "johnny"}},
      {"gregory", {"greg"}},
      {"raymond", {"ray"}},
      {"lawrence", {"larry"}},
      {"gerald", {"jerry"}},
      {"jerome", {"jerry"}},
      {"patrick", {"pat", "paddy"}},
      {"elizabeth", {"liz", "beth", "betty", "lizzie", "eliza"}},
      {"katherine", {"kate", "kathy", "katie", "kat"}},
      {"catherine", {"cathy", "cat", "kate"}},
      {"margaret", {"maggie", "meg", "peggy"}},
      {"jennifer", {"jen", "jenny"}},
      {"patricia", {"pat", "patty", "trish"}},
      {"rebecca", {"becky", "becca"}},
      {"deborah", {"deb", "debbie"}},
      {"susan", {"sue", "susie"}},
      {"victoria", {"vicky", "tori"}},
      {"alexandra", {"alex", "sasha", "lexi"}},
      {"jessica", {"jess", "jessie"}},
      {"samantha", {"sam", "sammie"}},
      {"christina", {"chris", "tina"}},
      {"francisco", {"paco", "frank", "cisco"}},
      {"guillermo", {"memo", "willie"}},
      {"jose", {"pepe"}},
      {"manuel", {"manny"}},
      {"alejandro", {"alex", "ale"}},
      {"roberto", {"beto", "rob"}},
      {"ricardo", {"ricky", "rick"}},
      {"renata", {"rena", "nata"}},
      {"danielle", {"dani", "elle"}},
      {"antonio", {"tony", "toni"}},
      {"marcus", {"marc"}},
  };
  return rows;
}

// emailKey writes both domains as the main one and ignores dots in front of them, so the two
// spellings of one mailbox share a key.
const DotInsensitiveMail& dotInsensitiveMail() {
  static const DotInsensitiveMail domains{"gmail.com", "googlemail.com"};
  return domains;
}

namespace {

// Company-form abbreviations written with dots or spaces ("L.L.C.", "l l c", "Inc.") are made
// whole words before tokenising so that the stop-word list catches them.
struct CompanyFormRow {
  std::string_view name;
  std::string_view pattern;
  // The spaces on both sides keep the word apart from its neighbours once the dots are gone;
  // nameTokens ignores any extra ones.
  std::string_view replacement;
};

const std::vector<CompanyFormRow>& companyForms() {
  static const std::vector<CompanyFormRow> rows = {
      {"nameMatching.llc", R"(\bl\.?\s?l\.?\s?c\.?)", " llc "},
      {"nameMatching.inc", R"(\bi\.?n\.?c\.?)", " inc "},
  };
  return rows;
}

// Holds one regex per row of companyForms, in the same order, because nameMatchingPatterns is
// built from those rows. companyKey pairs regex and replacement by index and depends on this.
const std::vector<text::Regex>& companyFormRegexes() {
  static const std::vector<text::Regex> regexes = text::compilePatterns(nameMatchingPatterns());
  return regexes;
}

bool contains(const std::vector<std::string_view>& words, std::string_view w) {
  return std::find(words.begin(), words.end(), w) != words.end();
}

// Maps a form to one given name. Keys and values are views into the static rows of nicknames(), so
// they stay valid as long as the lookup does.
const std::unordered_map<std::string_view, std::string_view>& givenNameLookup() {
  static const std::unordered_map<std::string_view, std::string_view> lookup = [] {
    std::unordered_map<std::string_view, std::string_view> m;
    // Given names go in before any form, so a name that heads a row stands for itself even if
    // another row lists it as a nickname.
    for (const NicknameRow& row : nicknames()) m.emplace(row.given, row.given);
    // emplace keeps the first entry, so a form listed twice stays with its first given name.
    for (const NicknameRow& row : nicknames())
      for (std::string_view form : row.forms) m.emplace(form, row.given);
    return m;
  }();
  return lookup;
}

// Every form of the wider table with the rows that hold it, in increasing order: the generated
// rows of the public table first, then the rows of nicknames().
const std::unordered_map<std::string_view, std::vector<std::uint32_t>>& rowsOfForm() {
  static const std::unordered_map<std::string_view, std::vector<std::uint32_t>> lookup = [] {
    std::unordered_map<std::string_view, std::vector<std::uint32_t>> m;
    const auto names = nicknameTableNames();
    const auto rows = nicknameTableRows();
    std::uint32_t row = 0;
    // A row of the flat table is the index of a given name, a count n, then n indices of forms, so
    // the next row begins n + 2 entries further on. The row number is declared outside the loop
    // because the numbering goes on below.
    for (std::size_t i = 0; i < rows.size(); ++row) {
      m[names[rows[i]]].push_back(row);
      const std::size_t n = rows[i + 1];
      for (std::size_t k = 0; k < n; ++k) m[names[rows[i + 2 + k]]].push_back(row);
      i += 2 + n;
    }
    // Numbers continue after the last generated row, so a row of this table cannot be mistaken for
    // one of the generated ones.
    for (const NicknameRow& r : nicknames()) {
      m[r.given].push_back(row);
      for (std::string_view f : r.forms) m[f].push_back(row);
      ++row;
    }
    // Row numbers were appended in increasing order, so a repeat within one row sits next to its
    // twin and unique needs no sort before it. sameGivenName relies on the lists being ascending.
    for (auto& [form, held] : m) held.erase(std::unique(held.begin(), held.end()), held.end());
    return m;
  }();
  return lookup;
}

// Lower-case words that join a surname without being part of it (de la Vega, van Brandt).
bool isParticle(std::string_view key) {
  // The entries are plain ASCII because they are compared with the output of wordKey, which has
  // already removed accents and case.
  static constexpr std::string_view kParticles[] = {"de",  "del", "la",  "las", "los", "da",
                                                    "das", "do",  "dos", "di",  "van", "von",
                                                    "der", "den", "le",  "y",   "e",   "st"};
  return std::find(std::begin(kParticles), std::end(kParticles), key) != std::end(kParticles);
}

// Compares with fixed characters, so the result does not depend on the locale, and a byte of a
// multi-byte UTF-8 letter is not taken for a space.
bool isAsciiSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// A written word or part without the punctuation around it ("Jr.", "Smith,").
std::string_view bare(std::string_view w) {
  // Only the ends are trimmed, so hyphens and apostrophes inside a word survive for spokenForms to
  // split on or wordKey to drop. The result is a view into the same text, and is empty for a word
  // made only of these marks.
  while (!w.empty() && (w.front() == ',' || w.front() == '.' || w.front() == ';' ||
                        w.front() == '(' || w.front() == '"'))
    w.remove_prefix(1);
  while (!w.empty() && (w.back() == ',' || w.back() == '.' || w.back() == ';' || w.back() == ')' ||
                        w.back() == '"'))
    w.remove_suffix(1);
  return w;
}

// The letters of a word as one key: O'Neill gives oneill, Núñez nunez. Letters that have no
// decomposition but are plainly a Latin letter with a stroke (Đặng, Łukasz, Søren, Strauß) are
// read as that letter.
std::string wordKey(std::string_view word) {
  // Without this step nameTokens would treat such a letter as a separator and lose it: Đặng would
  // give ang instead of dang.
  static constexpr std::pair<std::string_view, std::string_view> kStroked[] = {
      {"\u0110", "D"}, {"\u0111", "d"}, {"\u0141", "L"}, {"\u0142", "l"},
      {"\u00d8", "O"}, {"\u00f8", "o"}, {"\u00df", "ss"}};
  std::string plain(word);
  for (const auto& [from, to] : kStroked) {
    // The search resumes at the replaced position; it ends because no replacement contains a
    // letter from the left column.
    for (std::size_t at = plain.find(from); at != std::string::npos; at = plain.find(from, at))
      plain.replace(at, from.size(), to);
  }
  std::string key;
  // Joining the tokens is what closes the gap left by an apostrophe: O'Neill is split into o and
  // neill, then becomes oneill.
  for (const std::string& t : nameTokens(plain)) key += t;
  return key;
}

// The result views either the static table or the caller's own token, so an unknown token must
// outlive it. Places that keep the result copy it into a string.
std::string_view canonicalView(std::string_view token) {
  const auto& lookup = givenNameLookup();
  const auto it = lookup.find(token);
  return it == lookup.end() ? token : it->second;
}

// The flag open says whether the last token may still grow. feed clears it at a separator, so the
// next letter starts a new token and a run of separators leaves no empty ones.
void appendTokenChar(std::vector<std::string>& tokens, bool& open, char c) {
  if (!open) {
    tokens.emplace_back();
    open = true;
  }
  tokens.back().push_back(c);
}

// One decomposed, lower-cased code point into the token list.
void feed(std::vector<std::string>& tokens, bool& open, utf8proc_int32_t cp) {
  if (cp >= 0x300 && cp <= 0x36F) return;  // combining diacritical marks vanish
  cp = utf8proc_tolower(cp);
  if ((cp >= 'a' && cp <= 'z') || (cp >= '0' && cp <= '9')) {
    appendTokenChar(tokens, open, static_cast<char>(cp));
  } else if (cp == '&') {
    // The token is complete at once, so open is cleared: in "Smith&Sons" the letters after the
    // sign must start sons and not extend and.
    tokens.emplace_back("and");
    open = false;
  } else {
    open = false;
  }
}

std::string capitalised(std::string s) {
  if (!s.empty() && s[0] >= 'a' && s[0] <= 'z') s[0] = static_cast<char>(s[0] - 'a' + 'A');
  return s;
}

// Math.round on a non-negative value: halves go up.
double roundHalfUp(double v) {
  return std::floor(v + 0.5);
}
double twoDecimals(double v) {
  return roundHalfUp(v * 100) / 100;
}
// Rounds the same way as twoDecimals, so the percentage in a message agrees with the score beside
// it: 0.936 gives "94" and 0.94.
std::string percent(double v) {
  return std::to_string(static_cast<long long>(roundHalfUp(v * 100)));
}

// Jaro-Winkler similarity, from 0 to 1, over bytes or code points. For martha and marhta the
// window is 2, all 6 letters match and 2 stand out of order, so jaro is (1 + 1 + 5/6) / 3 = 0.944;
// the shared prefix of 3 lifts it to 0.944 + 0.3 * 0.056 = 0.961.
template <class C>
double jaroWinkler(const C* a, std::size_t la, const C* b, std::size_t lb) {
  const std::size_t longest = std::max(la, lb);
  // How far apart two equal characters may stand and still match. The test keeps the unsigned
  // subtraction from wrapping when the longer text has a single character; a width of 0 compares
  // equal positions only.
  const std::size_t w = longest / 2 >= 1 ? longest / 2 - 1 : 0;
  // Names are short; longer texts take the heap. Only the marks in use are cleared: this runs
  // for every pair of names the conflict check compares.
  std::array<unsigned char, 256> fixedA, fixedB;
  std::vector<unsigned char> heapA, heapB;
  unsigned char* matchedA = fixedA.data();
  unsigned char* matchedB = fixedB.data();
  if (la > fixedA.size() || lb > fixedB.size()) {
    heapA.resize(la);
    heapB.resize(lb);
    matchedA = heapA.data();
    matchedB = heapB.data();
  }
  std::fill_n(matchedA, la, 0);
  std::fill_n(matchedB, lb, 0);
  std::size_t m = 0;
  for (std::size_t i = 0; i < la; ++i) {
    const std::size_t lo = i > w ? i - w : 0;
    const std::size_t hi = std::min(lb - 1, i + w);
    // The j < lb test matters when lb is 0: lb - 1 then wraps to the largest value, and hi alone
    // would not stop the loop from reading b.
    for (std::size_t j = lo; j <= hi && j < lb; ++j) {
      if (!matchedB[j] && b[j] == a[i]) {
        matchedA[i] = 1;
        matchedB[j] = 1;
        ++m;
        break;
      }
    }
  }
  // With no match md would be 0 and the formula below would divide by it.
  if (m == 0) return 0;
  std::size_t t = 0;
  std::size_t j = 0;
  // Walks the matched characters of both texts in step and counts places where they differ. Both
  // sides hold m marks, so the inner search for the next mark in b always finds one. A swapped
  // pair is counted twice, which is why t is halved below.
  for (std::size_t i = 0; i < la; ++i) {
    if (!matchedA[i]) continue;
    while (!matchedB[j]) ++j;
    if (a[i] != b[j]) ++t;
    ++j;
  }
  const double md = static_cast<double>(m);
  const double jaro = (md / static_cast<double>(la) + md / static_cast<double>(lb) +
                       (md - static_cast<double>(t) / 2) / md) /
                      3;
  // The common prefix counts up to 4 characters, so it closes at most 40% of the distance between
  // jaro and 1 and the result cannot pass 1.
  std::size_t p = 0;
  while (p < 4 && p < la && p < lb && a[p] == b[p]) ++p;
  return jaro + static_cast<double>(p) * 0.1 * (1 - jaro);
}

bool isAscii(std::string_view s) {
  return std::all_of(s.begin(), s.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// decodeAt moves i past the code point it reads, which is why the loop has no step of its own.
// similarity repairs invalid UTF-8 before calling this.
std::u32string codePoints(std::string_view s) {
  std::u32string out;
  for (std::size_t i = 0; i < s.size();) out.push_back(text::decodeAt(s, i));
  return out;
}

// Ignores word order and repeats, and is true for an empty list; matchCompany has ruled out empty
// keys before it asks.
bool allWordsIn(const std::vector<std::string>& words, const std::vector<std::string>& other) {
  return std::all_of(words.begin(), words.end(), [&](const std::string& w) {
    return std::find(other.begin(), other.end(), w) != other.end();
  });
}

// Returns at least one piece: an empty text gives one empty view, which is why preparedPerson
// tests for empty text first. The pieces are views into s.
std::vector<std::string_view> splitSpaces(std::string_view s) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  while (true) {
    const std::size_t sp = s.find(' ', start);
    out.push_back(s.substr(start, sp == std::string_view::npos ? sp : sp - start));
    if (sp == std::string_view::npos) break;
    start = sp + 1;
  }
  return out;
}

std::string quotedPair(std::string_view a, std::string_view sep, std::string_view b) {
  return "(\"" + std::string(a) + "\"" + std::string(sep) + "\"" + std::string(b) + "\")";
}

}  // namespace

// Gives runs of a-z and 0-9 after compatibility decomposition and lower-casing: "José Núñez-Smith"
// becomes jose, nunez, smith. A letter that does not reduce to these characters acts as a
// separator, so a name in another script can give no tokens at all.
std::vector<std::string> nameTokens(std::string_view input) {
  std::vector<std::string> tokens;
  bool open = false;
  if (isAscii(input)) {  // NFKD leaves ASCII as it is
    for (const char c : input) feed(tokens, open, static_cast<unsigned char>(c));
    return tokens;
  }
  // Declared outside the branch because input is pointed at it and is read until the end of the
  // function.
  std::string repaired;
  if (!text::isValidUtf8(input)) {
    repaired = text::repairUtf8(input);
    input = repaired;
  }
  constexpr auto options = static_cast<utf8proc_option_t>(UTF8PROC_DECOMPOSE | UTF8PROC_COMPAT);
  std::array<utf8proc_int32_t, 32> buf{};  // the longest compatibility decomposition is 18
  for (std::size_t i = 0; i < input.size();) {
    const char32_t cp = text::decodeAt(input, i);
    int last = 0;
    const utf8proc_ssize_t n =
        utf8proc_decompose_char(static_cast<utf8proc_int32_t>(cp), buf.data(),
                                static_cast<utf8proc_ssize_t>(buf.size()), options, &last);
    // A negative count is an error and a count above the buffer size means the result did not fit.
    // In both cases buf holds nothing usable, so the code point is fed as it stands.
    if (n < 0 || n > static_cast<utf8proc_ssize_t>(buf.size())) {
      feed(tokens, open, static_cast<utf8proc_int32_t>(cp));
      continue;
    }
    for (utf8proc_ssize_t k = 0; k < n; ++k) feed(tokens, open, buf[static_cast<std::size_t>(k)]);
  }
  return tokens;
}

// "Dr. Robert Smith Jr." gives robert, smith. The result is empty when the name holds nothing but
// titles and suffixes, and callers have to allow for that.
std::vector<std::string> personTokens(std::string_view name) {
  std::vector<std::string> tokens = nameTokens(name);
  std::erase_if(tokens, [](const std::string& t) {
    return contains(honorifics(), t) || contains(nameSuffixes(), t);
  });
  return tokens;
}

std::string canonicalGivenName(std::string_view token) {
  return std::string(canonicalView(token));
}

// True for equal names or two names that share a row, found by walking both ascending row lists in
// step. Jerry agrees with both Gerald and Jerome this way, so agreement does not carry over from
// one pair to the next. Both names must be lower-case keys; a name absent from the table agrees
// only with itself.
bool sameGivenName(std::string_view a, std::string_view b) {
  if (a == b) return true;
  const auto& lookup = rowsOfForm();
  const auto ia = lookup.find(a);
  if (ia == lookup.end()) return false;
  const auto ib = lookup.find(b);
  if (ib == lookup.end()) return false;
  const std::vector<std::uint32_t>& ra = ia->second;
  const std::vector<std::uint32_t>& rb = ib->second;
  for (std::size_t i = 0, j = 0; i < ra.size() && j < rb.size();) {
    if (ra[i] == rb[j]) return true;
    if (ra[i] < rb[j])
      ++i;
    else
      ++j;
  }
  return false;
}

namespace {

// Words that stand between a given name and a surname without being either: the Vietnamese
// middle name Thị of women (Văn of men is a particle already).
bool isMiddleWord(std::string_view key) {
  return key == "thi";
}

// Both members stay empty for a name of fewer than two usable words, since a single word does not
// tell whether it is a given name or a surname.
struct SpokenForms {
  std::string given;  // the first word's first part, as a key
  std::vector<SurnamePart> surnames;
};

// Splits the name at spaces, drops titles, suffixes and joining words, then takes the given name
// from the front and one or more surnames from the back. "Dr. María de la Vega Ortiz" keeps María,
// Vega and Ortiz, which gives maria with the surnames vega and ortiz. In a plain three-word name
// the middle word counts as a surname part too.
SpokenForms spokenForms(std::string_view name) {
  struct Word {
    // A view into name, good only during this call; the surname parts returned hold their own
    // copy.
    std::string_view written;
    std::string key;
  };
  std::vector<Word> words;
  for (std::size_t i = 0; i < name.size();) {
    while (i < name.size() && isAsciiSpace(name[i])) ++i;
    std::size_t end = i;
    while (end < name.size() && !isAsciiSpace(name[end])) ++end;
    const std::string_view w = bare(name.substr(i, end - i));
    i = end;
    std::string key = wordKey(w);
    // The key covers the whole written word, so "Ph.D." is phd here and is dropped as a suffix,
    // where nameTokens would give ph and d. An empty key means the word was punctuation or had no
    // usable letter.
    if (key.empty() || contains(honorifics(), key) || contains(nameSuffixes(), key)) continue;
    words.push_back({w, std::move(key)});
  }
  // A particle joins the word after it (de la Vega); a last word is a surname whatever it is
  // (Lê, Đỗ).
  std::vector<Word> kept;
  for (std::size_t i = 0; i < words.size(); ++i)
    if (i + 1 == words.size() || (!isParticle(words[i].key) && !isMiddleWord(words[i].key)))
      kept.push_back(std::move(words[i]));
  SpokenForms out;
  if (kept.size() < 2) return out;
  const std::string_view first = kept.front().written;
  // Only the part before a hyphen is used, so Jean-Paul and Jean share the given name jean.
  // Without a hyphen find returns npos and substr takes the whole word.
  out.given = wordKey(first.substr(0, first.find('-')));
  std::vector<SurnamePart>& parts = out.surnames;
  const auto add = [&](std::string_view written) {
    std::string key = wordKey(written);
    if (key.empty()) return;
    // The sound has to be computed before the next line moves key away.
    PhoneticKey sound = doubleMetaphone(key);
    parts.push_back({std::move(key), std::string(written), std::move(sound)});
  };
  // A hyphenated last word is the two-part surname; else the last two words after the given
  // name, when there are two.
  const std::string_view last = kept.back().written;
  if (last.find('-') != std::string_view::npos) {
    // No surname has more parts than this; a run of hyphens in a hostile record stops here.
    constexpr std::size_t kMostParts = 4;
    // The bound includes last.size() so that the part after the final hyphen is visited; dash is
    // then the end of the word and i steps past it, which ends the loop.
    for (std::size_t i = 0; i <= last.size() && parts.size() < kMostParts;) {
      const std::size_t dash = std::min(last.find('-', i), last.size());
      add(bare(last.substr(i, dash - i)));
      i = dash + 1;
    }
    // One part or none means the hyphen did not join two names, as in "Smith-". The list is
    // cleared so that the word is then handled like one without a hyphen and is not added twice.
    if (parts.size() > 1) return out;
    parts.clear();
  }
  if (kept.size() >= 3) add(kept[kept.size() - 2].written);
  add(last);
  return out;
}

// Codes keep no vowel after the first letter, so short codes meet too often: John, Jane, Joan
// and June all give JN, Ruiz, Ríos and Reyes RS, Vũ and Võ F. A code of fewer than three sounds
// says two names sound alike only when their spellings are close as well (Luis and Luiz, Le and
// Lee, Pham and Fam once ph is read as f).
constexpr std::size_t kShortCode = 3;
// Luis and Luiz score about 0.88 and pass; John and Jane score 0.70 and do not.
constexpr double kSimilarShortGivenNames = 0.85;
// Le and Lee score about 0.91 and pass; Ruiz and Reyes score about 0.54 and do not.
constexpr double kSimilarShortSurnames = 0.75;
// Given names spelt alike, without sounding alike or being nicknames: stricter than the fuzzy
// rule's, which a similar surname backs up.
constexpr double kSimilarGivenNamesAlone = 0.93;

// Expects a lower-case key, and changes only ph: stephen becomes stefen. The result is used for
// comparing spellings and is not stored.
std::string asHeard(std::string_view key) {
  std::string out;
  for (std::size_t i = 0; i < key.size(); ++i) {
    if (key[i] == 'p' && i + 1 < key.size() && key[i + 1] == 'h') {
      out.push_back('f');
      ++i;
    } else {
      out.push_back(key[i]);
    }
  }
  return out;
}

// Either code of one name may equal either code of the other. A shared code of kShortCode sounds
// or more is enough; a shorter one also needs the spellings to reach shortSimilarity.
bool codesMeet(const PhoneticKey& a, const PhoneticKey& b, std::string_view keyA,
               std::string_view keyB, double shortSimilarity) {
  for (const std::string* c : {&a.primary, &a.alternate}) {
    // Empty codes are skipped, since two names without a code would otherwise count as sounding
    // alike.
    if (c->empty() || (*c != b.primary && *c != b.alternate)) continue;
    if (c->size() >= kShortCode || wordSimilarity(asHeard(keyA), asHeard(keyB)) >= shortSimilarity)
      return true;
  }
  return false;
}

bool surnamesSoundAlike(const SurnamePart& x, const SurnamePart& y) {
  return codesMeet(x.sound, y.sound, x.key, y.key, kSimilarShortSurnames);
}

// Any one of the five tests is enough. Two empty names would pass the first, so both callers
// refuse empty given names beforehand.
bool givenAgrees(std::string_view a, std::string_view canonicalA, const PhoneticKey& soundA,
                 std::string_view b, std::string_view canonicalB, const PhoneticKey& soundB) {
  return a == b || canonicalA == canonicalB || sameGivenName(a, b) ||
         codesMeet(soundA, soundB, a, b, kSimilarShortGivenNames) ||
         wordSimilarity(canonicalA, canonicalB) >= kSimilarGivenNamesAlone;
}

}  // namespace

// Empty when the name has fewer than two words after titles, suffixes and joining words are
// dropped.
std::vector<SurnamePart> surnameParts(std::string_view name) {
  return spokenForms(name).surnames;
}

// Turns a line of equivalent given names into one group of keys: "Bob = Robert, Rob" gives bob,
// robert, rob. Only the first word of each entry is used, so "Peggy Ann = Margaret" gives peggy,
// margaret.
FirmNames firmNames(const std::vector<std::string>& lines) {
  FirmNames out;
  for (const std::string& line : lines) {
    std::vector<std::string> group;
    std::size_t start = 0;
    // The index runs one past the last character so that the end of the line closes the last entry
    // just as a separator would.
    for (std::size_t i = 0; i <= line.size(); ++i) {
      if (i < line.size() && line[i] != '=' && line[i] != ',' && line[i] != '/') continue;
      const std::string_view side = text::trim(std::string_view(line).substr(start, i - start));
      start = i + 1;
      std::size_t end = 0;
      while (end < side.size() && !isAsciiSpace(side[end])) ++end;
      std::string key = wordKey(side.substr(0, end));
      if (!key.empty() && std::find(group.begin(), group.end(), key) == group.end())
        group.push_back(std::move(key));
    }
    // A group of one joins nothing. Repeats were left out above, so "Bob = bob" ends here as well.
    if (group.size() >= 2) out.groups.push_back(std::move(group));
  }
  return out;
}

// Needs tokens and given filled in already, because they select the groups. Forms of several
// groups are merged without repeats, but a form gained from one group does not pull in another
// group that holds it.
void addFirmForms(PreparedPerson& p, const FirmNames& firm) {
  if (p.tokens.empty()) return;
  for (const std::vector<std::string>& group : firm.groups) {
    const bool holds =
        std::find(group.begin(), group.end(), p.tokens.front()) != group.end() ||
        (!p.given.empty() && std::find(group.begin(), group.end(), p.given) != group.end());
    if (!holds) continue;
    for (const std::string& form : group)
      if (std::find(p.firmForms.begin(), p.firmForms.end(), form) == p.firmForms.end())
        p.firmForms.push_back(form);
  }
}

namespace {

// A one-word name has an empty given, and the first test keeps that from being looked up as a
// form.
bool firmHolds(const PreparedPerson& a, std::string_view form) {
  return !form.empty() &&
         std::find(a.firmForms.begin(), a.firmForms.end(), form) != a.firmForms.end();
}

}  // namespace

// Asks in both directions, so it is enough that one of the two was prepared with the firm's names.
// Both the first token and the given name are tried because they can differ: D'Angelo has the
// first token d but the given name dangelo.
bool firmJoins(const PreparedPerson& a, const PreparedPerson& b) {
  if (a.tokens.empty() || b.tokens.empty()) return false;
  return firmHolds(a, b.tokens.front()) || firmHolds(a, b.given) ||
         firmHolds(b, a.tokens.front()) || firmHolds(b, a.given);
}

// Here b must already be a lower-case key, as wordKey writes it; it is looked up in the tables
// without further cleaning.
bool givenNameAgrees(const PreparedPerson& a, std::string_view b) {
  if (a.given.empty() || b.empty()) return false;
  return firmHolds(a, b) || givenAgrees(a.given, a.givenCanonical, a.givenSound, b,
                                        canonicalView(b), doubleMetaphone(b));
}

// A name without a given part agrees with nothing, not even with another such name. The firm's own
// list is asked before the general rules.
bool givenNamesAgree(const PreparedPerson& a, const PreparedPerson& b) {
  if (a.given.empty() || b.given.empty()) return false;
  return firmJoins(a, b) || givenAgrees(a.given, a.givenCanonical, a.givenSound, b.given,
                                        b.givenCanonical, b.givenSound);
}

// "The Acme Group, L.L.C." becomes "acme". The patterns run on the raw text because tokenising
// first would break the abbreviation into l, l and c, which the stop-word list does not hold.
std::string companyKey(std::string_view name) {
  std::string s(name);
  const auto& rows = companyForms();
  const auto& regexes = companyFormRegexes();
  for (std::size_t i = 0; i < rows.size(); ++i) s = regexes[i].replace(s, rows[i].replacement);
  std::vector<std::string> tokens = nameTokens(s);
  std::erase_if(tokens, [](const std::string& t) { return contains(companyStopWords(), t); });
  return text::join(tokens, " ");
}

// The leading 1 is removed only from an 11-digit number, so a North American number gives the same
// key with or without its country code. Digits of any other length are kept as they are, and text
// without digits gives an empty key, just like a missing number.
std::string phoneKey(std::string_view textIn) {
  std::string digits;
  for (const char c : textIn) {
    if (c >= '0' && c <= '9') digits.push_back(c);
  }
  if (digits.size() == 11 && digits[0] == '1') digits.erase(0, 1);
  return digits;
}

std::string phoneKey(const std::optional<std::string>& textIn) {
  return textIn ? phoneKey(*textIn) : std::string();
}

// At the main or alias domain a local part "J.Doe+news" becomes jdoe; at any other domain it
// becomes j.doe, since the plus tag is dropped everywhere but dots are dropped only there. Text
// without an @ is returned trimmed and in lower case.
std::string emailKey(std::string_view textIn) {
  const std::string s = text::toLower(text::trim(textIn));
  const std::size_t at = s.find('@');
  if (at == std::string::npos) return s;
  std::string local = s.substr(0, at);
  const std::size_t nextAt = s.find('@', at + 1);
  // Takes the text up to a second @ if there is one. Otherwise the count is npos and substr takes
  // the rest.
  std::string domain = s.substr(at + 1, nextAt == std::string::npos ? nextAt : nextAt - at - 1);
  const std::size_t plus = local.find('+');
  if (plus != std::string::npos) local.erase(plus);
  const DotInsensitiveMail& mail = dotInsensitiveMail();
  if (domain == mail.mainDomain || domain == mail.aliasDomain) {
    std::erase(local, '.');
    domain = std::string(mail.mainDomain);
  }
  return local + "@" + domain;
}

std::string emailKey(const std::optional<std::string>& textIn) {
  return textIn ? emailKey(*textIn) : std::string();
}

// Words over the limit, measured in bytes, match only when identical. This bounds the cost of
// jaroWinkler, whose work grows with the length of both words.
double wordSimilarity(std::string_view a, std::string_view b) {
  if (a.size() > kLongestWord || b.size() > kLongestWord) return a == b ? 1 : 0;
  return similarity(a, b);
}

// ASCII text is compared byte by byte without a copy. Other text is compared by code points, so
// that an accented letter counts as one character and not as two or more.
double similarity(std::string_view a, std::string_view b) {
  if (a == b) return 1;
  if (a.empty() || b.empty()) return 0;
  if (isAscii(a) && isAscii(b)) return jaroWinkler(a.data(), a.size(), b.data(), b.size());
  const std::u32string ca = codePoints(text::isValidUtf8(a) ? std::string(a) : text::repairUtf8(a));
  const std::u32string cb = codePoints(text::isValidUtf8(b) ? std::string(b) : text::repairUtf8(b));
  // Texts with different bytes can become equal once invalid sequences have been repaired, so
  // equality is tested again.
  if (ca == cb) return 1;
  return jaroWinkler(ca.data(), ca.size(), cb.data(), cb.size());
}

namespace {

// Needs p.tokens to be set, and leaves the given name and surnames empty for a name of one token.
// p.given is filled before its canonical form and sound because both are computed from it.
void addSpokenForms(PreparedPerson& p, std::string_view name) {
  if (p.tokens.size() < 2) return;
  SpokenForms forms = spokenForms(name);
  if (forms.surnames.empty()) return;
  p.surnames = std::move(forms.surnames);
  p.given = std::move(forms.given);
  p.givenCanonical = std::string(canonicalView(p.given));
  p.givenSound = doubleMetaphone(p.given);
}

}  // namespace

PreparedPerson preparePerson(std::string_view name) {
  PreparedPerson p;
  p.tokens = personTokens(name);
  if (!p.tokens.empty()) p.canonicalFirst = std::string(canonicalView(p.tokens.front()));
  addSpokenForms(p, name);
  return p;
}

// The firm's forms come last because addFirmForms selects them by the tokens and given name set in
// the first step.
PreparedPerson preparePerson(std::string_view name, const FirmNames& firm) {
  PreparedPerson p = preparePerson(name);
  addFirmForms(p, firm);
  return p;
}

// An empty key leaves one empty word in words; matchCompany returns on the empty key before it
// looks at them.
PreparedCompany prepareCompany(std::string_view name) {
  PreparedCompany c;
  c.key = companyKey(name);
  for (std::string_view w : splitSpaces(c.key)) c.words.emplace_back(w);
  return c;
}

// Tokens contain no spaces, so preparedPerson can split this text back into the same list.
std::string joinedTokens(const PreparedPerson& p) {
  return text::join(p.tokens, " ");
}

// Rebuilds a person from joinedTokens output and a canonical first name, both taken as given. The
// written name is still needed, because the surname parts cannot be recovered from the tokens.
// Firm forms are left empty and have to be added with addFirmForms.
PreparedPerson preparedPerson(std::string_view name, std::string_view joined,
                              std::string canonicalFirst) {
  PreparedPerson p;
  // Splitting an empty text would give one empty token, and a person without tokens would no
  // longer be recognised as such.
  if (!joined.empty())
    for (std::string_view t : splitSpaces(joined)) p.tokens.emplace_back(t);
  p.canonicalFirst = std::move(canonicalFirst);
  addSpokenForms(p, name);
  return p;
}

// The key must be one made by companyKey; it is split but not normalised again.
PreparedCompany preparedCompany(std::string key) {
  PreparedCompany c;
  c.key = std::move(key);
  for (std::string_view w : splitSpaces(c.key)) c.words.emplace_back(w);
  return c;
}

// Prepares both names without the firm's list, so the firm rule cannot apply through this
// overload.
std::optional<NameMatch> matchPerson(std::string_view a, std::string_view b) {
  return matchPerson(a, preparePerson(a), b, preparePerson(b));
}

std::optional<NameMatch> matchPerson(std::string_view a, const PreparedPerson& pa,
                                     std::string_view b, const PreparedPerson& pb) {
  const std::vector<std::string>& ta = pa.tokens;
  const std::vector<std::string>& tb = pb.tokens;
  if (ta.empty() || tb.empty()) return std::nullopt;
  // The only rule that can match a name of one token; the next test stops such names before the
  // rules that need a first and a last.
  if (ta == tb)
    return NameMatch{"name", 1, "Same name after normalizing " + quotedPair(a, " = ", b)};
  if (ta.size() < 2 || tb.size() < 2) return std::nullopt;

  const std::string& firstA = ta.front();
  const std::string& lastA = ta.back();
  const std::string& firstB = tb.front();
  const std::string& lastB = tb.back();
  // Tokens between the first and the last are ignored, so John A. Smith and John Smith match here.
  if (lastA == lastB && firstA == firstB)
    return NameMatch{"name", 0.97, "Same first and last name " + quotedPair(a, " / ", b)};
  const std::string& givenA = pa.canonicalFirst;
  const std::string& givenB = pb.canonicalFirst;
  if (lastA == lastB && givenA == givenB) {
    return NameMatch{"nickname", 0.92,
                     "\"" + capitalised(firstA) + "\" and \"" + capitalised(firstB) +
                         "\" are the same given name; same surname"};
  }
  // Limited to two tokens on each side, where a swap is unambiguous: "Smith, John" and "John
  // Smith".
  if (ta.size() == 2 && tb.size() == 2 && ta[0] == tb[1] && ta[1] == tb[0])
    return NameMatch{"name", 0.9, "Same name with first and last swapped"};

  const double sLast = wordSimilarity(lastA, lastB);
  if (sLast >= kSimilarLastNames) {  // the fuzzy rule needs both similarities high
    const double sFirst = wordSimilarity(givenA, givenB);
    // The surname weighs more. Smith and Smyth score about 0.893, so with equal given names the
    // result is 0.6 * 0.893 + 0.4 = 0.936, above the 0.92 asked for below.
    const double combined = 0.6 * sLast + 0.4 * sFirst;
    if (sFirst >= kSimilarGivenNames && combined >= 0.92) {
      return NameMatch{"fuzzy", twoDecimals(combined),
                       "Spelling is " + percent(combined) + "% similar " + quotedPair(a, " / ", b) +
                           " \xE2\x80\x94 check it is not the same person"};
    }
  }

  // The rules past the spelling ones: each only adds a match where those found none.
  if (lastA == lastB && sameGivenName(firstA, firstB)) {
    // Reached by pairs such as Jerry and Jerome: the canonical form of jerry is gerald, so the
    // earlier nickname rule misses them, but the two share a row.
    return NameMatch{"nickname", 0.92,
                     "\"" + capitalised(firstA) + "\" and \"" + capitalised(firstB) +
                         "\" are the same given name; same surname"};
  }
  if (lastA == lastB && firmJoins(pa, pb)) {
    return NameMatch{"nickname", 0.92,
                     "\"" + capitalised(firstA) + "\" and \"" + capitalised(firstB) +
                         "\" are the same given name to the firm; same surname"};
  }
  // These point into the surname lists of pa and pb and mark the first pair with equal keys. The
  // search covers all pairs, as the shared surname may stand first in one name and last in the
  // other.
  const SurnamePart* sharedA = nullptr;
  const SurnamePart* sharedB = nullptr;
  bool soundsAlike = false;
  for (const SurnamePart& x : pa.surnames) {
    for (const SurnamePart& y : pb.surnames) {
      if (!sharedA && x.key == y.key) {
        sharedA = &x;
        sharedB = &y;
      }
      soundsAlike = soundsAlike || surnamesSoundAlike(x, y);
    }
  }
  if (!sharedA && !soundsAlike) return std::nullopt;
  if (!givenNamesAgree(pa, pb)) return std::nullopt;
  // An equal surname is reported as such only if one side has several; with a single surname each,
  // the pair matched on how the given names agree and is reported as sounding alike.
  if (sharedA && (pa.surnames.size() > 1 || pb.surnames.size() > 1)) {
    // The sentence names the person who has two surnames, and a when both do. For Ana Lopez Ruiz
    // and Ana Lopez it reads "Lopez is one of the surnames of Ana Lopez Ruiz".
    const bool aHasTwo = pa.surnames.size() > 1;
    return NameMatch{"surname", kSurnameScore,
                     (aHasTwo ? sharedA : sharedB)->written + " is one of the surnames of " +
                         std::string(aHasTwo ? a : b)};
  }
  return NameMatch{"sounds-like", kSoundsLikeScore,
                   "Names sound alike " + quotedPair(a, " / ", b) +
                       " \xE2\x80\x94 check it is not the same person"};
}

std::optional<NameMatch> matchCompany(std::string_view a, std::string_view b) {
  return matchCompany(a, prepareCompany(a), b, prepareCompany(b));
}

std::optional<NameMatch> matchCompany(std::string_view a, const PreparedCompany& pa,
                                      std::string_view b, const PreparedCompany& pb) {
  const std::string& ka = pa.key;
  const std::string& kb = pb.key;
  // Two names made only of stop words both have an empty key and would otherwise pass as equal.
  if (ka.empty() || kb.empty()) return std::nullopt;
  if (ka == kb)
    return NameMatch{"company", 1, "Same company after normalizing " + quotedPair(a, " = ", b)};
  // Compares the whole keys, spaces included, and not word by word, so the length limit of
  // wordSimilarity does not apply.
  const double s = similarity(ka, kb);
  if (s >= 0.94) {
    return NameMatch{"company", twoDecimals(s),
                     "Company names are " + percent(s) + "% similar " + quotedPair(a, " / ", b)};
  }
  // The shorter key needs 5 bytes, so that a short word does not match whatever contains it:
  // "Baker" matches "Baker Tools", but "Acme" does not match "Acme Tools". Word order plays no
  // part.
  if (std::min(ka.size(), kb.size()) >= 5 &&
      (allWordsIn(pa.words, pb.words) || allWordsIn(pb.words, pa.words)))
    return NameMatch{"company", 0.85,
                     "One company name contains the other " + quotedPair(a, " / ", b)};
  return std::nullopt;
}

const std::vector<text::PatternSource>& nameMatchingPatterns() {
  static const std::vector<text::PatternSource> sources = [] {
    std::vector<text::PatternSource> out;
    // The order of the rows must be kept, as companyKey pairs the compiled patterns with
    // companyForms by index. The patterns ignore case because they run before the text is
    // lower-cased.
    for (const CompanyFormRow& row : companyForms())
      out.push_back({std::string(row.name), std::string(row.pattern), "gi"});
    return out;
  }();
  return sources;
}

}  // namespace ordovan::analysis
