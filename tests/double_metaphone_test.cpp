#include "analysis/double_metaphone.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ordovan::analysis;

namespace {

struct Coded {
  std::string word;
  std::string primary;
  std::string alternate;
};

// Codes the published rules give (uncut), one or more words for each group of rules.
const std::vector<Coded> kCodes = {
    {"smith", "SM0", "XMT"},
    {"schmidt", "XMT", "SMT"},
    {"thomas", "TMS", "TMS"},
    {"thompson", "TMSN", "TMSN"},
    {"jose", "HS", "HS"},
    {"johnson", "JNSN", "ANSN"},
    {"quiroga", "KRK", "KRK"},
    {"kiroga", "KRK", "KRK"},
    {"gonzalez", "KNSLS", "KNSLS"},
    {"stephens", "STFNS", "STFNS"},
    {"michael", "MKL", "MXL"},
    {"caesar", "SSR", "SSR"},
    {"knight", "NT", "NT"},
    {"xavier", "SF", "SFR"},
    {"campbell", "KMPL", "KMPL"},
    {"cabrillo", "KPRL", "KPR"},
    {"edge", "AJ", "AJ"},
    {"edgar", "ATKR", "ATKR"},
    {"hugh", "H", "H"},
    {"laugh", "LF", "LF"},
    {"bacci", "PX", "PX"},
    {"accident", "AKSTNT", "AKSTNT"},
    {"czerny", "SRN", "XRN"},
    {"wasserman", "ASRMN", "FSRMN"},
    {"filipowicz", "FLPTS", "FLPFX"},
    {"zhao", "J", "J"},
    {"breaux", "PR", "PR"},
    {"school", "SKL", "SKL"},
    {"schenker", "XNKR", "SKNKR"},
    {"sugar", "XKR", "SKR"},
    {"island", "ALNT", "ALNT"},
    {"rogier", "RJ", "RJR"},
    {"tagliaro", "TKLR", "TLR"},
    {"cagney", "KKN", "KKN"},
    {"nguyen", "NKN", "NKN"},
    {"", "", ""},
};

}  // namespace

TEST(DoubleMetaphone, PublishedRules) {
  for (const Coded& c : kCodes) {
    const PhoneticKey k = doubleMetaphone(c.word);
    EXPECT_EQ(k.primary, c.primary) << c.word;
    EXPECT_EQ(k.alternate, c.alternate) << c.word;
  }
}

TEST(DoubleMetaphone, ReadsAnyCaseAndSkipsWhatIsNotALetter) {
  EXPECT_EQ(doubleMetaphone("QUIROGA"), doubleMetaphone("quiroga"));
  EXPECT_EQ(doubleMetaphone("o'neill"), doubleMetaphone("oneill"));
  EXPECT_EQ(doubleMetaphone("12 \xC3\xA9"), PhoneticKey{});
  // A hostile word of many letters is bounded, not a hang.
  EXPECT_FALSE(doubleMetaphone(std::string(100000, 'c')).primary.empty());
}

TEST(DoubleMetaphone, SpellingsAPhoneCallProducesSoundAlike) {
  const std::vector<std::pair<std::string, std::string>> alike = {
      {"kiroga", "quiroga"},    {"stevens", "stephens"}, {"jonson", "johnson"},
      {"gonzales", "gonzalez"}, {"smyth", "smith"},      {"tomson", "thompson"},
      {"smith", "schmidt"},     {"jon", "john"},         {"catherine", "kathryn"},
  };
  for (const auto& [a, b] : alike)
    EXPECT_TRUE(soundAlike(doubleMetaphone(a), doubleMetaphone(b))) << a << " / " << b;
  const std::vector<std::pair<std::string, std::string>> apart = {
      {"smith", "arrowsmith"},
      {"jon", "ronjon"},
      {"roberts", "robertson"},
      {"", ""},
  };
  for (const auto& [a, b] : apart)
    EXPECT_FALSE(soundAlike(doubleMetaphone(a), doubleMetaphone(b))) << a << " / " << b;
}

// 200 distinct surnames among the commonest in the United States. Distinct families must rarely
// meet: a sounds-like flag costs an attorney a look, so at most 2 in 100 pairs may sound alike.
TEST(DoubleMetaphone, CommonSurnamesRarelySoundAlike) {
  const std::vector<std::string> surnames = {
      "smith",    "johnson",   "williams",   "brown",     "jones",      "garcia",    "miller",
      "davis",    "rodriguez", "martinez",   "hernandez", "lopez",      "gonzalez",  "wilson",
      "anderson", "thomas",    "taylor",     "moore",     "jackson",    "martin",    "lee",
      "perez",    "thompson",  "white",      "harris",    "sanchez",    "clark",     "ramirez",
      "lewis",    "robinson",  "walker",     "young",     "allen",      "king",      "wright",
      "scott",    "torres",    "nguyen",     "hill",      "flores",     "green",     "adams",
      "nelson",   "baker",     "hall",       "rivera",    "campbell",   "mitchell",  "carter",
      "roberts",  "gomez",     "phillips",   "evans",     "turner",     "diaz",      "parker",
      "cruz",     "edwards",   "collins",    "reyes",     "stewart",    "morris",    "morales",
      "murphy",   "cook",      "rogers",     "gutierrez", "ortiz",      "morgan",    "cooper",
      "peterson", "bailey",    "reed",       "kelly",     "howard",     "ramos",     "kim",
      "cox",      "ward",      "richardson", "watson",    "brooks",     "chavez",    "wood",
      "james",    "bennett",   "gray",       "mendoza",   "ruiz",       "hughes",    "price",
      "alvarez",  "castillo",  "sanders",    "patel",     "myers",      "long",      "ross",
      "foster",   "jimenez",   "powell",     "jenkins",   "perry",      "russell",   "sullivan",
      "bell",     "coleman",   "butler",     "henderson", "barnes",     "gonzales",  "fisher",
      "vasquez",  "simmons",   "romero",     "jordan",    "patterson",  "alexander", "hamilton",
      "graham",   "reynolds",  "griffin",    "wallace",   "moreno",     "west",      "cole",
      "hayes",    "bryant",    "herrera",    "gibson",    "ellis",      "tran",      "medina",
      "aguilar",  "stevens",   "murray",     "ford",      "castro",     "marshall",  "owens",
      "harrison", "fernandez", "mcdonald",   "woods",     "washington", "kennedy",   "wells",
      "vargas",   "henry",     "chen",       "freeman",   "webb",       "tucker",    "guzman",
      "burns",    "crawford",  "olson",      "simpson",   "porter",     "hunter",    "gordon",
      "mendez",   "silva",     "shaw",       "snyder",    "mason",      "dixon",     "munoz",
      "hunt",     "hicks",     "holmes",     "palmer",    "wagner",     "black",     "robertson",
      "boyd",     "rose",      "stone",      "salazar",   "fox",        "warren",    "mills",
      "meyer",    "rice",      "schmidt",    "garza",     "daniels",    "ferguson",  "nichols",
      "stephens", "soto",      "weaver",     "ryan",      "gardner",    "payne",     "grant",
      "dunn",     "kelley",    "spencer",    "hawkins",
  };
  ASSERT_EQ(surnames.size(), 200u);
  std::vector<PhoneticKey> keys;
  for (const std::string& s : surnames) keys.push_back(doubleMetaphone(s));
  std::size_t pairs = 0, alike = 0;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    for (std::size_t j = i + 1; j < keys.size(); ++j) {
      ++pairs;
      if (soundAlike(keys[i], keys[j])) ++alike;
    }
  }
  EXPECT_LE(alike * 50, pairs) << alike << " of " << pairs << " pairs sound alike";
}
