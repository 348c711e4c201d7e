#include "analysis/names.hpp"

#include <algorithm>
#include <cstddef>
#include <span>
#include <string_view>
#include <unordered_set>

#include "text/compiled_patterns.hpp"
#include "text/join.hpp"
#include "text/utf8.hpp"

namespace ordovan::analysis {

namespace {

using text::PatternSource;
using text::Regex;

enum Row : std::size_t { kPerson, kOrganisationWord, kBusiness, kCarrier, kSpace, kRowCount };

// Capitals and lower-case letters are Unicode's (callers are named Ibáñez and Ångström), so the
// patterns carry the u flag, and their word edges are written out against letters of any script
// rather than as \b, which knows only ASCII letters. The typographic apostrophes (U+2019, U+02BC)
// count as the straight one.
//
// The person pattern reads "\s+(?:particle\s*)?" where one might write "\s+(?:particle)?\s*":
// both accept the same texts in the same order, but the second lets the engine re-split every
// long run of white space between \s+ and \s*. Business and carrier words are capped at 64
// characters so that a long unbroken token is not rescanned from each capital inside it.
const std::vector<PatternSource>& sources() {
  static const std::vector<PatternSource> rows = [] {
    const std::string wordChar = R"([\p{L}\p{M}\d_])";
    // Every name begins with a capital: A-Z, or a letter from U+00C0 on. Saying so before the
    // look-behind lets the engine skip straight to such characters instead of trying each one.
    const std::string noWordBefore = "(?<!" + wordChar + ")";
    const std::string wordStart = R"((?=[^\x00-@\[-\xbf]))" + noWordBefore;
    const std::string wordEnd = "(?!" + wordChar + ")";
    const std::string wordEdge =
        "(?:(?<=" + wordChar + ")" + wordEnd + "|" + noWordBefore + "(?=" + wordChar + "))";
    const std::string apostrophes = "'\\u2019\\u02bc";
    // A name word is one or more parts joined by hyphens (Mary-Kate, Álvarez-Núñez); a part may
    // open with one of the prefixes that carry an inner capital (O'Neill, McDonald, DiMaggio,
    // VanDyke), and otherwise has its one capital first.
    const std::string part = R"((?:(?:Mc|Mac|Da|De|Di|La|Le|Van|Von|[OD][)" + apostrophes +
                             R"(])(?=\p{Lu}))?\p{Lu}[\p{Ll}\p{M})" + apostrophes + "]+";
    const std::string capitalised = part + "(?:-" + part + ")*";
    const std::string letters = R"(\p{Lu}\p{Ll}\p{M})";
    return std::vector<PatternSource>{
        {"names.person",
         wordStart + "(" + capitalised +
             R"((?:\s+\p{Lu}\.?)?(?:\s+(?:(?:de la|de|del|van|von|da|di|le|la|mc|st\.)\s*)?)" +
             capitalised + R"(){1,3}(?:\s+(?:Jr|Sr|II|III|IV))?))" + wordEdge,
         "gu"},
        {"names.organisationWord",
         R"(\b(Insurance|Mutual|Casualty|Freight|Logistics|LLC|Inc|Company|Corp|Market|Hospital|Center|Patrol|Department|County|Police|Group)\b)",
         ""},
        {"names.business",
         wordStart + R"(((?:\p{Lu}[)" + letters + "&" + apostrophes +
             R"(.-]{0,63}\s+){0,4}(?:LLC|L\.L\.C\.|Inc\.?|Corp\.?|Corporation|Company|Co\.|Logistics|Freight|Trucking|Transport|Transportation|Group|Holdings|Services|Supermarket|Market|Stores?|Hospital|Medical Center|Clinic|Construction|Properties|Management|Apartments|Motors|Rentals?)(?:,?\s+(?:LLC|Inc\.?))?)(?=[\s,.;!?]|$))",
         "gu"},
        {"names.carrier",
         wordStart + R"(((?:\p{Lu}[)" + letters + "&" + apostrophes +
             R"(-]{0,63}\s+){1,3}(?:Insurance|Mutual|Casualty|Assurance|Indemnity|Underwriters)(?:\s+(?:Company|Group|Insurance))?))" +
             wordEnd + "|" + wordStart +
             "(GEICO|Geico|Progressive|State Farm|Allstate|USAA|Liberty "
             "Mutual|Nationwide|Travelers)" +
             wordEnd,
         "gu"},
        {"names.space", R"(\s+)", "g"},
    };
  }();
  return rows;
}

const Regex& rx(Row row) {
  static const std::vector<text::Regex> compiled = text::compilePatterns(sources());
  return compiled[row];
}

std::vector<std::string> words(std::string_view s) {
  std::vector<std::string> out;
  for (auto& w : rx(kSpace).split(text::trim(s)))
    if (!w.empty()) out.push_back(std::move(w));
  return out;
}

bool isStopWordIgnoringPoints(std::string_view word) {
  std::string bare;
  for (char c : word)
    if (c != '.' && c != ',') bare.push_back(c);
  return isNameStopWord(bare);
}

}  // namespace

const std::vector<std::string>& nameStopWords() {
  static const std::vector<std::string> list = {
      "I",         "I'm",      "It's",     "It",         "This",      "That",      "My",
      "The",       "Yes",      "Yeah",     "No",         "Um",        "Uh",        "Well",
      "So",        "And",      "But",      "Hi",         "Hello",     "Okay",      "OK",
      "Sure",      "Thank",    "Thanks",   "Monday",     "Tuesday",   "Wednesday", "Thursday",
      "Friday",    "Saturday", "Sunday",   "January",    "February",  "March",     "April",
      "May",       "June",     "July",     "August",     "September", "October",   "November",
      "December",  "He",       "She",      "They",       "We",        "His",       "Her",
      "Their",     "Our",      "Mr",       "Mrs",        "Ms",        "Dr",        "Miami",
      "Florida",   "Highway",  "Patrol",   "Interstate", "Street",    "Avenue",    "Road",
      "Boulevard", "Exit",     "Last",     "Just",       "There",     "Then",      "When",
      "Where",     "What",     "Who",      "Oh",         "One",       "Two",       "A",
      "An",        "In",       "On",       "At",         "He's",      "She's",     "They're",
      "Not",       "Maybe",    "Probably", "Honestly",   "Actually",  "Right",     "Correct",
      "God",       "Please",   "Sorry",    "ER",         "Insurance", "Mutual",    "LLC",
      "Inc",
  };
  return list;
}

std::string withStraightApostrophes(std::string_view word) {
  static constexpr std::string_view kTypographic[] = {"\u2019", "\u02bc"};
  std::string out;
  out.reserve(word.size());
  for (std::size_t i = 0; i < word.size();) {
    bool replaced = false;
    for (std::string_view t : kTypographic) {
      if (word.substr(i, t.size()) == t) {
        out.push_back('\'');
        i += t.size();
        replaced = true;
        break;
      }
    }
    if (!replaced) out.push_back(word[i++]);
  }
  return out;
}

bool isNameStopWord(std::string_view word) {
  static const std::unordered_set<std::string_view> set(nameStopWords().begin(),
                                                        nameStopWords().end());
  if (word.find('\xE2') == std::string_view::npos && word.find('\xCA') == std::string_view::npos)
    return set.contains(word);
  return set.contains(withStraightApostrophes(word));
}

const std::vector<text::PatternSource>& namePatterns() {
  return sources();
}

std::vector<NameHit> extractPersonNames(std::string_view text) {
  std::vector<NameHit> out;
  for (const auto& m : rx(kPerson).matchAll(text)) {
    auto ws = words(m.text);
    std::size_t first = 0;
    while (first < ws.size() && isStopWordIgnoringPoints(ws[first])) ++first;
    while (ws.size() > first && isStopWordIgnoringPoints(ws.back())) ws.pop_back();
    if (ws.size() - first < 2) continue;
    std::string name = text::join(std::span(ws).subspan(first), " ");
    if (rx(kOrganisationWord).test(name)) continue;
    const std::size_t at = m.text.find(ws[first]);
    out.push_back(
        {std::move(name), m.index + text::charCount(std::string_view(m.text).substr(0, at))});
  }
  return out;
}

std::vector<NameHit> extractCompanies(std::string_view text) {
  std::vector<NameHit> out;
  for (const auto& m : rx(kBusiness).matchAll(text)) {
    std::string_view group = text::trim(m.group(1));
    if (!group.empty() && (group.back() == ',' || group.back() == '.')) group.remove_suffix(1);
    const auto ws = words(group);
    std::size_t first = 0;
    while (ws.size() - first > 1 && isNameStopWord(ws[first])) ++first;
    if (ws.size() - first < 2) continue;
    std::string name = text::join(std::span(ws).subspan(first), " ");
    if (name.find("Insurance") != std::string::npos || name.find("Mutual") != std::string::npos ||
        name.find("Casualty") != std::string::npos)
      continue;
    out.push_back({std::move(name), m.index});
  }
  return out;
}

std::vector<NameHit> extractInsurers(std::string_view text) {
  std::vector<NameHit> out;
  for (const auto& m : rx(kCarrier).matchAll(text)) {
    const auto ws = words(m.groups[0] ? m.group(1) : m.group(2));
    std::size_t first = 0;
    while (ws.size() - first > 1 && isNameStopWord(ws[first])) ++first;
    out.push_back({text::join(std::span(ws).subspan(first), " "), m.index});
  }
  return out;
}

const std::vector<std::string>& nameRegexCorpus() {
  static const std::vector<std::string> corpus = {
      "The other driver was Owen Tillery and his wife Tessa Ann Marlowe.",
      "Rafael de la Vega, Ines del Campo, Hugo van Brandt, Mary st. Clair and Pat mcDonald",
      "My name is Owen R. Tillery; Dr. Nora Whitcombe; Joe O'Keefe-Hart; Tom O\u2019Brien",
      "Jean-Luc Ferrand and McAllister Brown met \u00c9mile Zola and Ann  Lee  Smith Jones",
      "a truck from Blue Heron Trucking, Inc. on the highway; A Gull Point Co. van",
      "The  Sunrise   Rentals  office, Larkspur Foods, Inc. and Acme L.L.C. and Acme LLC, Inc",
      "One Two Three Four Five Six Holdings; Acme Group's truck; Coral Way Medical Center",
      "The Crane Point Casualty Insurance adjuster and Brisk Mutual Services",
      "My insurance is State Farm Insurance Company and theirs is Geico GEICO USAA.",
      "I\u2019m Mar\u00eda Jos\u00e9 Ib\u00e1\u00f1ez; the driver was Jos\u00e9 Pe\u00f1a Ruiz, "
      "with Zo\u00eb \u00c5ngstr\u00f6m",
      "Um, Owen R. Tillery Jr. and Tessa Ann Marlowe III; Ana Lee IVy, Rafael de la Vega Sr",
      "Pe\u00f1a \u00c1lvarez Market, Se\u00f1or Pollo LLC and N\u00fa\u00f1ez Mutual; "
      "xJos\u00e9 Pe\u00f1a and Jose\u0301 Pen\u0303a; Ren\u00e9e O\u02bcHara Smith",
      "Mary-Kate O'Neill, D'Angelo Price, Dara O\u02bcBrien, Jean-Luc Moreau, Sean McDonald",
      "Ian MacArthur, Joe DiMaggio, Ana DaSilva, Luis DeLeon, Dick VanDyke, Erik VonTrapp, O' X",
      "Ren\u00e9e \u00c1lvarez-N\u00fa\u00f1ez; Mar\u00eda Jos\u00e9 \u00c1lvarez N\u00fa\u00f1ez "
      "Soto; Ann Lee-smith; Ann Lee- Smith; Joe SmiTh Jones; O''Neill Mc; D\u2019-Angelo Ruiz",
  };
  return corpus;
}

}  // namespace ordovan::analysis
