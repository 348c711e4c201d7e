// Comparisons the conflict check runs between parties: normalised keys for person names, company
// names, phone numbers and e-mail addresses, a Jaro–Winkler similarity, and two matchers whose
// explanations are shown to attorneys word for word. Pure functions of their arguments.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/double_metaphone.hpp"
#include "text/regex.hpp"

namespace ordovan::analysis {

struct NameMatch {
  // "name", "nickname", "fuzzy", "surname" or "sounds-like" (person matcher), "company"
  std::string basis;
  double score = 0;  // 0..1, at most two decimals
  std::string why;
  bool operator==(const NameMatch&) const = default;
};

struct NicknameRow {
  std::string_view given;
  std::vector<std::string_view> forms;
};

// Lower-case words compared with normalised tokens.
const std::vector<std::string_view>& honorifics();
const std::vector<std::string_view>& nameSuffixes();
const std::vector<std::string_view>& companyStopWords();
// Given names with their short and familiar forms; a form listed twice belongs to the first row.
const std::vector<NicknameRow>& nicknames();
// Whether two given-name tokens are forms of one given name in the wider table (the public table
// of nicknames, with the rows above): some row holds both, whichever of them is its given name
// (Bill and William, Billy and Will, Liz and Beth through Elizabeth). Equal tokens always are.
bool sameGivenName(std::string_view a, std::string_view b);

// The webmail service that ignores dots in local parts: its main domain and its alias, both
// normalised to the main one.
struct DotInsensitiveMail {
  std::string_view mainDomain;
  std::string_view aliasDomain;
};
const DotInsensitiveMail& dotInsensitiveMail();

// Lower-case ASCII tokens: compatibility-decomposed, accents dropped, "&" read as "and", every
// other character outside a–z and 0–9 a separator (so O'Brien gives o and brien).
std::vector<std::string> nameTokens(std::string_view text);
// The name's tokens without honorifics and suffixes, wherever they stand.
std::vector<std::string> personTokens(std::string_view name);
// The given name a token stands for, or the token itself.
std::string canonicalGivenName(std::string_view token);
// Tokens without company stop words joined by single spaces; possibly empty.
std::string companyKey(std::string_view name);
// Digits only, a leading country code 1 of an eleven-digit number removed.
// An absent number or address gives an empty key.
std::string phoneKey(std::string_view text);
std::string phoneKey(const std::optional<std::string>& text);
inline std::string phoneKey(const std::string& text) {
  return phoneKey(std::string_view(text));
}
inline std::string phoneKey(const char* text) {
  return phoneKey(std::string_view(text));
}
std::string emailKey(std::string_view text);
std::string emailKey(const std::optional<std::string>& text);
inline std::string emailKey(const std::string& text) {
  return emailKey(std::string_view(text));
}
inline std::string emailKey(const char* text) {
  return emailKey(std::string_view(text));
}

// The given names a firm treats as one ("Names the firm treats as the same"), read from its lines
// ("Nene = María", also with commas or slashes between the names): each line a group of
// given-name keys (a name's first word, lower case, accents and apostrophes dropped). Lines of
// fewer than two names count for nothing.
struct FirmNames {
  std::vector<std::vector<std::string>> groups;
  bool empty() const { return groups.empty(); }
};
FirmNames firmNames(const std::vector<std::string>& lines);

// Scores of the rules tried when today's rules find nothing; all below the spelling rules'.
inline constexpr double kSurnameScore = 0.88;
inline constexpr double kSoundsLikeScore = 0.8;

// The least similarities of two last names and of two (canonical) given names for the fuzzy
// rule of matchPerson.
inline constexpr double kSimilarLastNames = 0.93;
inline constexpr double kSimilarGivenNames = 0.88;

// Jaro–Winkler over code points, with the prefix bonus applied at any Jaro value.
double similarity(std::string_view a, std::string_view b);

// No name's word is longer; a longer "word" (a hostile record) is compared by equality alone.
inline constexpr std::size_t kLongestWord = 64;
// The similarity of two words of names: Jaro–Winkler, whose walk is quadratic in the words'
// length, for words up to kLongestWord bytes, equality for longer ones. Every comparison of a
// name's words (the check and the lookups that choose what it compares) goes through it.
double wordSimilarity(std::string_view a, std::string_view b);

std::optional<NameMatch> matchPerson(std::string_view a, std::string_view b);
std::optional<NameMatch> matchCompany(std::string_view a, std::string_view b);

// A name's normalised forms, worked out once so that a name compared with thousands of others
// is not tokenised again for every comparison. The matchers below give exactly what the
// two-name matchers above give for the same names.
struct SurnamePart {
  std::string key;      // the part's letters, lower case, accents and apostrophes dropped
  std::string written;  // the part as the name writes it
  PhoneticKey sound;    // doubleMetaphone of key
  bool operator==(const SurnamePart&) const = default;
};
struct PreparedPerson {
  std::vector<std::string> tokens;  // personTokens
  std::string canonicalFirst;       // canonicalGivenName of the first token, or empty
  // For the rules past the spelling ones, when the name has a given name and a surname: the
  // surname's parts (Álvarez and Núñez of Álvarez-Núñez or of Álvarez Núñez; else the one
  // surname), and the given name read whole (D'Angelo gives dangelo, Mary-Kate mary) with its
  // canonical form and sound. All empty otherwise.
  std::vector<SurnamePart> surnames;
  std::string given;
  std::string givenCanonical;
  PhoneticKey givenSound;
  // The given names the firm's own list joins with this one (first token or `given`), if any.
  std::vector<std::string> firmForms;
};
struct PreparedCompany {
  std::string key;                 // companyKey
  std::vector<std::string> words;  // the key split at its single spaces
};
PreparedPerson preparePerson(std::string_view name);
// The same, with the forms the firm's list joins with the name's given name.
PreparedPerson preparePerson(std::string_view name, const FirmNames& firm);
void addFirmForms(PreparedPerson& p, const FirmNames& firm);
// Whether the firm's list joins the given names of the two (either way round).
bool firmJoins(const PreparedPerson& a, const PreparedPerson& b);
PreparedCompany prepareCompany(std::string_view name);
// The prepared forms again from what a store keeps of them: the person's tokens joined by single
// spaces (tokens never hold one) with the canonical first name, and the company key.
std::string joinedTokens(const PreparedPerson& p);
PreparedPerson preparedPerson(std::string_view name, std::string_view joinedTokens,
                              std::string canonicalFirst);
// The surname parts of a name as preparePerson finds them (none for a name of one word).
std::vector<SurnamePart> surnameParts(std::string_view name);
// Whether the given names of two prepared people may be one person's for the surname and
// sounds-like rules: equal, nicknames of one given name, sounding alike, or spelt alike as the
// fuzzy rule asks of given names.
bool givenNamesAgree(const PreparedPerson& a, const PreparedPerson& b);
// The same, against another person's `given` only (as a store keeps it).
bool givenNameAgrees(const PreparedPerson& a, std::string_view givenToken);
PreparedCompany preparedCompany(std::string key);
std::optional<NameMatch> matchPerson(std::string_view a, const PreparedPerson& pa,
                                     std::string_view b, const PreparedPerson& pb);
std::optional<NameMatch> matchCompany(std::string_view a, const PreparedCompany& ka,
                                      std::string_view b, const PreparedCompany& kb);

// The patterns of this unit, for the differential test against ECMAScript.
const std::vector<text::PatternSource>& nameMatchingPatterns();

}  // namespace ordovan::analysis
