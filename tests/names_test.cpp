#include "analysis/names.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ordovan::analysis;
using Hits = std::vector<NameHit>;

namespace {
struct Case {
  std::string text;
  Hits want;
};
}  // namespace

TEST(NameStopWords, AreCaseSensitiveAndTakeEveryApostrophe) {
  EXPECT_TRUE(isNameStopWord("Monday"));
  EXPECT_TRUE(isNameStopWord("They're"));
  EXPECT_TRUE(isNameStopWord("They\u2019re"));
  EXPECT_TRUE(isNameStopWord("I\u02bcm"));
  EXPECT_TRUE(isNameStopWord("ER"));
  EXPECT_FALSE(isNameStopWord("monday"));
  EXPECT_FALSE(isNameStopWord("They\u2018re"));  // an opening quote is not an apostrophe
  EXPECT_FALSE(isNameStopWord("Officer"));
  EXPECT_FALSE(isNameStopWord("Dr."));  // the finders strip points before asking
}

TEST(ExtractPersonNames, ShapesParticlesAndInitials) {
  const std::vector<Case> cases = {
      {"The other driver was Owen Tillery and his wife Tessa Ann Marlowe.",
       {{"Owen Tillery", 21}, {"Tessa Ann Marlowe", 47}}},
      {"Rafael de la Vega", {{"Rafael de la Vega", 0}}},
      {"Ines del Campo", {{"Ines del Campo", 0}}},
      {"Hugo van Brandt", {{"Hugo van Brandt", 0}}},
      {"Mary st. Clair", {{"Mary st. Clair", 0}}},
      {"Ana da Silva", {{"Ana da Silva", 0}}},
      {"Pat mcDonald", {{"Pat mcDonald", 0}}},
      {"Hugo Van Brandt", {{"Hugo Van Brandt", 0}}},  // a capitalised particle is a word
      {"My name is Owen R. Tillery", {{"Owen R. Tillery", 11}}},
      {"Owen R Tillery Monday", {{"Owen R Tillery", 0}}},
      {"Ann  Lee  Smith Jones", {{"Ann Lee Smith Jones", 0}}},      // blanks collapse
      {"Ann Lee Smith Jones Brown", {{"Ann Lee Smith Jones", 0}}},  // at most four words
      {"Ann Lee, Bob Ray.", {{"Ann Lee", 0}, {"Bob Ray", 9}}},
  };
  for (const auto& c : cases) EXPECT_EQ(extractPersonNames(c.text), c.want) << c.text;
}

TEST(ExtractPersonNames, StopWordsAndOrganisationWords) {
  const std::vector<Case> cases = {
      {"Dr. Nora Whitcombe", {{"Nora Whitcombe", 4}}},
      {"Hi Owen Tillery.", {{"Owen Tillery", 3}}},  // index moves to the first kept word
      {"Then Sarah Lindqvist Monday", {{"Sarah Lindqvist", 5}}},
      {"Officer Lena Dorsey", {{"Officer Lena Dorsey", 0}}},
      {"Hi Mr. Owen", {}},  // one word left
      {"The Corp Group Smith", {}},
      {"County Road Johnson", {}},
      // The index is where the kept word's text first appears in the match, even inside a
      // dropped word.
      {"Sure Su Lin", {{"Su Lin", 0}}},
  };
  for (const auto& c : cases) EXPECT_EQ(extractPersonNames(c.text), c.want) << c.text;
}

// Hyphens join parts of one word; the prefixes O', D', Mc, Mac, Da, De, Di, La, Le, Van and
// Von may carry an inner capital, with any of the three apostrophes.
TEST(ExtractPersonNames, HyphensPrefixesAndApostrophesReadWhole) {
  const std::vector<Case> cases = {
      {"Joe O'Keefe-Hart", {{"Joe O'Keefe-Hart", 0}}},
      {"Tom O\u2019Brien", {{"Tom O\u2019Brien", 0}}},
      {"Dara O\u02bcBrien called", {{"Dara O\u02bcBrien", 0}}},
      {"The other driver was Mary-Kate O'Neill.", {{"Mary-Kate O'Neill", 21}}},
      {"Jean-Luc Ferrand", {{"Jean-Luc Ferrand", 0}}},
      {"Jean-Luc Moreau and D'Angelo Price", {{"Jean-Luc Moreau", 0}, {"D'Angelo Price", 20}}},
      {"Sean McDonald, Ian MacArthur", {{"Sean McDonald", 0}, {"Ian MacArthur", 15}}},
      {"McAllister Brown", {{"McAllister Brown", 0}}},
      {"Joe DiMaggio, Ana DaSilva, Luis DeLeon",
       {{"Joe DiMaggio", 0}, {"Ana DaSilva", 14}, {"Luis DeLeon", 27}}},
      {"Dick VanDyke and Erik VonTrapp", {{"Dick VanDyke", 0}, {"Erik VonTrapp", 17}}},
      {"LaToya D\u2019Souza", {{"LaToya D\u2019Souza", 0}}},
      {"Ren\u00e9e \u00c1lvarez-N\u00fa\u00f1ez", {{"Ren\u00e9e \u00c1lvarez-N\u00fa\u00f1ez", 0}}},
      {"Ren\u00e9e \u00c1lvarez N\u00fa\u00f1ez", {{"Ren\u00e9e \u00c1lvarez N\u00fa\u00f1ez", 0}}},
      {"Mar\u00eda Jos\u00e9 \u00c1lvarez N\u00fa\u00f1ez",
       {{"Mar\u00eda Jos\u00e9 \u00c1lvarez N\u00fa\u00f1ez", 0}}},
      // Only the listed prefixes carry an inner capital; a hyphen needs a capital after it.
      {"Joe SmiTh Jones", {}},
      {"Ann Lee-smith", {{"Ann Lee", 0}}},
      {"Ann Lee- Smith", {{"Ann Lee", 0}}},
      {"JOHN SMITH", {}},
      {"\u00c9mile Zola met Ann Lee", {{"\u00c9mile Zola", 0}, {"Ann Lee", 15}}},  // characters
      {"I\u2019m Ann Lee", {{"Ann Lee", 4}}},  // the typographic I'm is a stop word too
  };
  for (const auto& c : cases) EXPECT_EQ(extractPersonNames(c.text), c.want) << c.text;
}

// Capitals and lower-case letters of any script; word edges against letters of any script.
TEST(ExtractPersonNames, AccentedCompoundAndSuffixedNames) {
  const std::vector<Case> cases = {
      {"She is Mar\u00eda Jos\u00e9 Ib\u00e1\u00f1ez.",
       {{"Mar\u00eda Jos\u00e9 Ib\u00e1\u00f1ez", 7}}},
      // Four words at most, the stop word among them, which is then dropped.
      {"I\u2019m Mar\u00eda Jos\u00e9 Ib\u00e1\u00f1ez.",
       {{"Mar\u00eda Jos\u00e9 Ib\u00e1\u00f1ez", 4}}},
      {"The driver was Jos\u00e9 Pe\u00f1a Ruiz.", {{"Jos\u00e9 Pe\u00f1a Ruiz", 15}}},
      {"with Zo\u00eb \u00c5ngstr\u00f6m", {{"Zo\u00eb \u00c5ngstr\u00f6m", 5}}},
      {"Ren\u00e9e O\u02bcHara", {{"Ren\u00e9e O\u02bcHara", 0}}},
      {"Jose\u0301 Pen\u0303a", {{"Jose\u0301 Pen\u0303a", 0}}},  // decomposed accents
      {"Rafael de la Vega y Pe\u00f1a", {{"Rafael de la Vega", 0}}},
      {"\u00c1ngel \u00d1u\u00f1ez", {{"\u00c1ngel \u00d1u\u00f1ez", 0}}},
      {"xJos\u00e9 Pe\u00f1a", {}},      // no word begins at the capital
      {"Jos\u00e9P\u00e9rez Ruiz", {}},  // an inner capital after no prefix
      {"JOS\u00c9 PE\u00d1A", {}},
      // Generational suffixes stay in the name, also past the third word.
      {"Um, Owen R. Tillery Jr.", {{"Owen R. Tillery Jr", 4}}},
      {"Tessa Ann Marlowe III was there", {{"Tessa Ann Marlowe III", 0}}},
      {"Owen Tillery IV.", {{"Owen Tillery IV", 0}}},
      {"Owen Tillery IVy", {{"Owen Tillery", 0}}},
  };
  for (const auto& c : cases) EXPECT_EQ(extractPersonNames(c.text), c.want) << c.text;
}

TEST(ExtractCompanies, SuffixWordsAndTheirLimits) {
  const std::vector<Case> cases = {
      {"a truck from Blue Heron Trucking, Inc. on the highway", {{"Blue Heron Trucking, Inc", 13}}},
      {"A Gull Point Co. van", {{"Gull Point Co", 0}}},  // the dropped A keeps the index
      {"The  Sunrise   Rentals  office", {{"Sunrise Rentals", 0}}},
      {"Larkspur Foods, Inc.", {}},
      {"The Market.", {}},
      {"State Farm Insurance Company", {}},
      {"Brisk Mutual Services", {}},
      {"One Two Three Four Five Six Holdings", {{"Three Four Five Six Holdings", 8}}},
      {"Acme L.L.C.", {{"Acme L.L.C", 0}}},
      {"Acme LLC, Inc", {{"Acme LLC, Inc", 0}}},
      {"Jackson Memorial Hospital;", {{"Jackson Memorial Hospital", 0}}},
      {"Coral Way Medical Center", {{"Coral Way Medical Center", 0}}},
      {"Acme Group's truck", {}},  // the suffix must be followed by a blank or a stop
      {"Acme Storesx", {}},
      {"acme Group", {}},
      {"I work at Publix Supermarket", {{"Publix Supermarket", 10}}},
      {"Pe\u00f1a \u00c1lvarez Market", {{"Pe\u00f1a \u00c1lvarez Market", 0}}},
      {"a van from Se\u00f1or Pollo LLC.", {{"Se\u00f1or Pollo LLC", 11}}},
      {"D\u2019Amico Brothers Construction", {{"D\u2019Amico Brothers Construction", 0}}},
      {"Pe\u00f1aMarket", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(extractCompanies(c.text), c.want) << c.text;
}

TEST(ExtractInsurers, InsurerWordsAndBrands) {
  const std::vector<Case> cases = {
      {"My insurance is State Farm and theirs is Geico.", {{"State Farm", 16}, {"Geico", 41}}},
      {"The Crane Point Casualty Insurance adjuster", {{"Crane Point Casualty Insurance", 0}}},
      {"Liberty Mutual", {{"Liberty Mutual", 0}}},
      {"Progressive Insurance", {{"Progressive Insurance", 0}}},
      {"State Farm Insurance Company", {{"State Farm Insurance Company", 0}}},
      {"Brisk Mutual Services", {{"Brisk Mutual", 0}}},
      {"I have The Hartford Insurance Group here", {{"Hartford Insurance Group", 7}}},
      {"My Insurance", {{"Insurance", 0}}},  // the last word is never dropped
      {"Geico GEICO USAA.", {{"Geico", 0}, {"GEICO", 6}, {"USAA", 12}}},
      {"Progressives and Statefarm", {}},
      {"Their carrier is N\u00fa\u00f1ez Mutual.", {{"N\u00fa\u00f1ez Mutual", 17}}},
      {"\u00c9lan Assurance", {{"\u00c9lan Assurance", 0}}},
      {"Geico\u00e9 and \u00e9Geico", {}},  // a brand name is a whole word
  };
  for (const auto& c : cases) EXPECT_EQ(extractInsurers(c.text), c.want) << c.text;
}

TEST(NameFinders, HostileTextsGiveAResult) {
  std::string capitals;
  for (int i = 0; i < 10000; ++i) capitals += "Abc ";
  EXPECT_EQ(extractPersonNames(capitals).size(), 2500u);  // four words a name
  EXPECT_TRUE(extractCompanies(capitals).empty());
  EXPECT_TRUE(extractInsurers(capitals).empty());

  std::string dotted;
  for (int i = 0; i < 200000; ++i) dotted += "A.";
  const std::string runs[] = {std::string(1 << 20, 'A'), dotted, dotted + " Holdings",
                              "Abc" + std::string(1 << 20, ' ') + "x", std::string(1 << 20, '-')};
  for (const auto& text : runs) {
    EXPECT_TRUE(extractPersonNames(text).empty());
    EXPECT_TRUE(extractInsurers(text).empty());
    (void)extractCompanies(text);
  }
}
