// The conflict check's rules as lookups, so that a store can hand the check only the matters
// that may hold a match instead of every matter. Every rule of the check holds only between
// parties that share one of these keys, or whose stored last token or company key passes the
// tests below; a matter found by none of them cannot add a flag.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/conflicts.hpp"

namespace ordovan::analysis {

// Whether the check compares the new party's name as a person's, or as a company's (an insurer
// always as a company), and whether it compares phone numbers and e-mail addresses at all.
bool comparesAsPerson(const IndexedParty& fresh);
bool comparesAsCompany(const IndexedParty& fresh);

// A stored person's last token with which `fresh` may match that person: the same tokens, the
// same or a similar last name, first and last swapped.
bool mayMatchLastToken(const IndexedParty& fresh, std::string_view storedLast);
// The same, knowing the stored person's canonical given name too: every rule but the swap also
// needs the same or a similar given name.
bool mayMatchPerson(const IndexedParty& fresh, std::string_view storedLast,
                    std::string_view storedGiven);
// The keys a person is found by for the rules past the spelling ones (the wider nickname table,
// a part of a two-part surname, a surname's sound), each beside the given name it goes with: "p"
// and the last token (with the first token), "p" and each surname part, "s" and each code of
// each part's sound (with the given name read whole). None for a name those rules never match
// (fewer than two tokens).
struct SurnameKey {
  std::string key;
  std::string given;  // the first token beside the last token, PreparedPerson::given otherwise
  bool operator==(const SurnameKey&) const = default;
};
std::vector<SurnameKey> surnameLookupKeys(const PreparedPerson& p);
// Whether a stored person found by one of `fresh`'s keys, with the given-name token
// `storedGiven`, may match `fresh` by those rules.
bool mayMatchBySurnameKey(const IndexedParty& fresh, std::string_view key,
                          std::string_view storedGiven);
// A stored company key `fresh` may match (the same, similar, or one containing the other).
bool mayMatchCompanyKey(const IndexedParty& fresh, std::string_view storedKey);
// The phone and e-mail keys a stored party must carry to match `fresh` by them, if any.
std::optional<std::string_view> phoneLookup(const IndexedParty& fresh);
std::optional<std::string_view> emailLookup(const IndexedParty& fresh);

}  // namespace ordovan::analysis
