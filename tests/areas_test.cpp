#include "analysis/areas.hpp"

#include <gtest/gtest.h>

#include <string>

using ordovan::analysis::classifyArea;

namespace {

std::string repeat(const std::string& word, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += word + " ";
  return out;
}

struct AreaCase {
  std::string text;
  std::string area;
  double hits;
};

}  // namespace

TEST(ClassifyArea, WeightedCountsAndExactDoubleTies) {
  const AreaCase cases[] = {
      {"I was rear-ended on I-95 and my neck is hurt.", "personal-injury", 2},
      {"My husband wants a divorce and custody of the kids.", "family", 3 * 1.2},
      // "ice" is an immigration word, whatever the caller meant.
      {"I slipped on ice at the store.", "immigration", 1.3},
      {"I will need help with my landlord, he wants to evict me", "real-estate", 2 * 0.9},
      {"I was injured at work and my boss fired me", "employment", 2},
      // Equal scores: the earlier row keeps the lead.
      {repeat("arrested", 10) + repeat("crash", 11), "personal-injury", 11},
      {repeat("divorce", 5) + repeat("crash", 6), "personal-injury", 6},
      // 3 × 1.2 = 3.5999999999999996 < 4 × 0.9 = 3.6; 4 × 1.2 = 4.8 < 6 × 0.8 = 4.800000000000001.
      {repeat("divorce", 3) + repeat("landlord", 4), "real-estate", 4 * 0.9},
      {repeat("divorce", 4) + repeat("probate", 6), "estate", 6 * 0.8},
      {"Nothing here at all.", "other", 0},
      {"", "other", 0},
      // Stems count every word that begins with them; a word merely containing a key does not.
      {"injuries, injured, injury", "personal-injury", 3},
      {"discrimination, discriminated and foreclosures", "employment", 2},
      {"iceberg willow titles", "other", 0},
      // One match counts once whichever alternative it took, and matches do not overlap.
      {"slipped slip fall fell", "personal-injury", 4},
      {"chapter 7 and chapter 13, creditors", "bankruptcy", 3 * 1.2},
      {"CUSTODY Divorce", "family", 2 * 1.2},
  };
  for (const AreaCase& c : cases) {
    const auto got = classifyArea(c.text);
    EXPECT_EQ(got.area, c.area) << c.text;
    EXPECT_EQ(got.hits, c.hits) << c.text;  // exact: the comparison is on doubles as computed
  }
}

TEST(ClassifyArea, LargeInputsStayBounded) {
  // A megabyte without spaces, and a long run of keywords: counted, not backtracked.
  EXPECT_EQ(classifyArea(std::string(1 << 20, 'x')).area, "other");
  EXPECT_EQ(classifyArea(repeat("divorce", 20000)).hits, 20000 * 1.2);
}
