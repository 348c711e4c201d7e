// Double Metaphone: a phonetic key of a name, so that spellings a phone call produces (Kiroga and
// Quiroga, Stevens and Stephens, Jonson and Johnson) meet. Lawrence Philips's algorithm, with its
// rules for Germanic, Slavic, Spanish, Italian and French spellings; each name gets a primary code
// and an alternate one where the spelling can be said two ways.
#pragma once

#include <string>
#include <string_view>

namespace ordovan::analysis {

struct PhoneticKey {
  std::string primary;
  std::string alternate;  // equal to primary when the spelling has one reading
  bool operator==(const PhoneticKey&) const = default;
};

// The codes of one word, of letters a-z in either case (anything else is skipped). The codes are
// not cut to four characters as the published version's are: names of different lengths
// (Roberts, Robertson) must not meet. One deviation, for names: a p between m and s or t is
// silent (Thompson, Sampson), as it is when spoken.
PhoneticKey doubleMetaphone(std::string_view word);

// Whether two keys share a code (primary or alternate, either way round). Empty codes never do.
bool soundAlike(const PhoneticKey& a, const PhoneticKey& b);

}  // namespace ordovan::analysis
