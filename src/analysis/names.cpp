#include "analysis/names.hpp"

#include <algorithm>
#include <cstddef>
#include <span>
#include <string_view>

#include "text/compiled_patterns.hpp"
#include "text/join.hpp"
#include "text/utf8.hpp"

namespace ordovan::analysis {

namespace {

using text::PatternSource;
using text::Regex;

enum Row : std::size_t { kPerson, kOrganisationWord, kBusiness, kCarrier, kSpace, kRowCount };

// The person pattern reads "\s+(?:particle\s*)?" where one might write "\s+(?:particle)?\s*":
// both accept the same texts in the same order, but the second lets the engine re-split every
// long run of white space between \s+ and \s*. Business and carrier words are capped at 64
// characters so that a long unbroken token is not rescanned from each capital inside it.
const std::vector<PatternSource>& sources() {
  static const std::vector<PatternSource> rows = {
      {"names.person",
       R"(\b([A-Z][a-z'’-]+(?:\s+[A-Z]\.?)?(?:\s+(?:(?:de la|de|del|van|von|da|di|le|la|mc|st\.)\s*)?[A-Z][a-z'’-]+){1,2})\b)",
       "g"},
      {"names.organisationWord",
       R"(\b(Insurance|Mutual|Casualty|Freight|Logistics|LLC|Inc|Company|Corp|Market|Hospital|Center|Patrol|Department|County|Police|Group)\b)",
       ""},
      {"names.business",
       R"(\b((?:[A-Z][A-Za-z&'’.-]{0,63}\s+){0,4}(?:LLC|L\.L\.C\.|Inc\.?|Corp\.?|Corporation|Company|Co\.|Logistics|Freight|Trucking|Transport|Transportation|Group|Holdings|Services|Supermarket|Market|Stores?|Hospital|Medical Center|Clinic|Construction|Properties|Management|Apartments|Motors|Rentals?)(?:,?\s+(?:LLC|Inc\.?))?)(?=[\s,.;!?]|$))",
       "g"},
      {"names.carrier",
       R"(\b((?:[A-Z][A-Za-z&'’-]{0,63}\s+){1,3}(?:Insurance|Mutual|Casualty|Assurance|Indemnity|Underwriters)(?:\s+(?:Company|Group|Insurance))?)\b|\b(GEICO|Geico|Progressive|State Farm|Allstate|USAA|Liberty Mutual|Nationwide|Travelers)\b)",
       "g"},
      {"names.space", R"(\s+)", "g"},
  };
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
      "I",        "I'm",       "It's",    "It",       "This",      "That",     "My",       "The",
      "Yes",      "Yeah",      "No",      "Um",       "Uh",        "Well",     "So",       "And",
      "But",      "Hi",        "Hello",   "Okay",     "OK",        "Sure",     "Thank",    "Thanks",
      "Monday",   "Tuesday",   "Wednesday", "Thursday", "Friday",  "Saturday", "Sunday",   "January",
      "February", "March",     "April",   "May",      "June",      "July",     "August",   "September",
      "October",  "November",  "December", "He",      "She",       "They",     "We",       "His",
      "Her",      "Their",     "Our",     "Mr",       "Mrs",       "Ms",       "Dr",       "Miami",
      "Florida",  "Highway",   "Patrol",  "Interstate", "Street",  "Avenue",   "Road",     "Boulevard",
      "Exit",     "Last",      "Just",    "There",    "Then",      "When",     "Where",    "What",
      "Who",      "Oh",        "One",     "Two",      "A",         "An",       "In",       "On",
      "At",       "He's",      "She's",   "They're",  "Not",       "Maybe",    "Probably", "Honestly",
      "Actually", "Right",     "Correct", "God",      "Please",    "Sorry",    "ER",       "Insurance",
      "Mutual",   "LLC",       "Inc",
  };
  return list;
}

bool isNameStopWord(std::string_view word) {
  const auto& list = nameStopWords();
  return std::find(list.begin(), list.end(), word) != list.end();
}

const std::vector<text::PatternSource>& namePatterns() { return sources(); }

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
    out.push_back({std::move(name), m.index + text::charCount(std::string_view(m.text).substr(0, at))});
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
  };
  return corpus;
}

}  // namespace ordovan::analysis
