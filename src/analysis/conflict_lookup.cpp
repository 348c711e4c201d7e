#include "analysis/conflict_lookup.hpp"

#include <algorithm>
#include <string>

#include "analysis/name_matching.hpp"

namespace ordovan::analysis {

// These mirror the branches of the check's comparison (conflicts.cpp): an insurer is compared
// only by company name, with the firm's company clients; anyone else by name of the same kind,
// then by phone and e-mail.
bool comparesAsPerson(const IndexedParty& fresh) {
  return !fresh.insurer && !fresh.company;
}
bool comparesAsCompany(const IndexedParty& fresh) {
  return fresh.insurer || fresh.company;
}

bool mayMatchLastToken(const IndexedParty& fresh, std::string_view storedLast) {
  const std::vector<std::string>& tokens = fresh.personName.tokens;
  if (tokens.empty() || storedLast.empty()) return false;
  return storedLast == tokens.back() || storedLast == tokens.front() ||
         wordSimilarity(tokens.back(), storedLast) >= kSimilarLastNames;
}

bool mayMatchPerson(const IndexedParty& fresh, std::string_view storedLast,
                    std::string_view storedGiven) {
  const std::vector<std::string>& tokens = fresh.personName.tokens;
  if (tokens.empty() || storedLast.empty()) return false;
  if (storedLast == tokens.front()) return true;
  const bool lastAlike =
      storedLast == tokens.back() || wordSimilarity(tokens.back(), storedLast) >= kSimilarLastNames;
  const std::string& given = fresh.personName.canonicalFirst;
  return lastAlike &&
         (storedGiven == given || wordSimilarity(given, storedGiven) >= kSimilarGivenNames);
}

std::vector<SurnameKey> surnameLookupKeys(const PreparedPerson& p) {
  std::vector<SurnameKey> keys;
  if (p.tokens.size() < 2 || p.surnames.empty()) return keys;
  const auto add = [&](char kind, std::string_view text, const std::string& given) {
    if (text.empty() || given.empty()) return;
    SurnameKey key{kind + std::string(text), given};
    if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(std::move(key));
  };
  // The last token goes with the first token (the wider nickname rule compares those), the
  // parts and their sounds with the given name read whole; for most names both are one row.
  add('p', p.tokens.back(), p.tokens.front());
  for (const SurnamePart& part : p.surnames) {
    add('p', part.key, p.given);
    add('s', part.sound.primary, p.given);
    add('s', part.sound.alternate, p.given);
  }
  return keys;
}

bool mayMatchBySurnameKey(const IndexedParty& fresh, std::string_view key,
                          std::string_view storedGiven) {
  const PreparedPerson& p = fresh.personName;
  if (p.tokens.size() < 2 || p.surnames.empty() || key.empty()) return false;
  return sameGivenName(p.tokens.front(), storedGiven) || givenNameAgrees(p, storedGiven);
}

bool mayMatchCompanyKey(const IndexedParty& fresh, std::string_view storedKey) {
  return matchCompany(fresh.name, fresh.companyName, storedKey,
                      preparedCompany(std::string(storedKey)))
      .has_value();
}

std::optional<std::string_view> phoneLookup(const IndexedParty& fresh) {
  if (fresh.insurer || !fresh.phone || fresh.phoneKey.size() < kShortestMatchedPhone)
    return std::nullopt;
  return fresh.phoneKey;
}

std::optional<std::string_view> emailLookup(const IndexedParty& fresh) {
  if (fresh.insurer || !fresh.email) return std::nullopt;
  return fresh.emailKey;
}

}  // namespace ordovan::analysis
