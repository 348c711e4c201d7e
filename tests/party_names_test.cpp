// The party-name index against the rule it stands for, applied by comparing with every earlier
// party: many short names over a few letters, so that names contain one another often.
#include "analysis/party_names.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

// One earlier party as the plain list keeps it. Its place in the vector is the number that the
// index must give back.
struct Named {
  std::string name, kind;
};

// The slow model of the rule. It scans from the front, so the lowest position wins when several
// parties match.
std::optional<std::size_t> firstByComparingEach(const std::vector<Named>& parties,
                                                const std::string& name, const std::string& kind) {
  for (std::size_t i = 0; i < parties.size(); ++i) {
    const Named& q = parties[i];
    // Equal names match across kinds, while containment in either direction counts only within one
    // kind. An empty name is contained in every name, so it matches the first party of its own
    // kind.
    if (q.name == name || (q.kind == kind && (q.name.find(name) != std::string::npos ||
                                              name.find(q.name) != std::string::npos)))
      return i;
  }
  return std::nullopt;
}

TEST(PartyNameIndex, FindsTheFirstPartyTheMergeRuleNames) {
  const char* pieces[] = {"a", "b", "ab", " ", "\xC3\xA9"};
  const char* kinds[] = {"person", "company"};
  for (unsigned seed = 1; seed <= 20; ++seed) {
    std::mt19937 random(seed);
    ordovan::analysis::PartyNameIndex index;
    std::vector<Named> parties;
    for (int step = 0; step < 400; ++step) {
      Named p;
      const int length = static_cast<int>(random() % 7);
      for (int k = 0; k < length; ++k) p.name += pieces[random() % std::size(pieces)];
      p.kind = kinds[random() % 2];
      const auto want = firstByComparingEach(parties, p.name, p.kind);
      // Ask before adding, or the name would find itself.
      ASSERT_EQ(index.firstMatch(p.name, p.kind), want)
          << "seed " << seed << " step " << step << " name \"" << p.name << "\"";
      if (!want) {
        index.add(p.name, p.kind, parties.size());
        parties.push_back(p);
      }
    }
  }
}

}  // namespace
