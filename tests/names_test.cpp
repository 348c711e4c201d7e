#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/names.hpp"

using namespace ordovan::analysis;
using Hits = std::vector<NameHit>;

namespace {
struct Case {
  std::string text;
  Hits want;
};
}  // namespace

TEST(NameStopWords, AreCaseSensitiveAndUseStraightApostrophes) {
  EXPECT_TRUE(isNameStopWord("Monday"));
  EXPECT_TRUE(isNameStopWord("They're"));
  EXPECT_TRUE(isNameStopWord("ER"));
  EXPECT_FALSE(isNameStopWord("monday"));
  EXPECT_FALSE(isNameStopWord("They\u2019re"));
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
      {"Ann  Lee  Smith Jones", {{"Ann Lee Smith", 0}}},  // at most three words; blanks collapse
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

TEST(ExtractPersonNames, CapitalsAndApostrophesCutWhereThePatternStops) {
  const std::vector<Case> cases = {
      {"Joe O'Keefe-Hart", {{"Joe O'", 0}}},
      {"Tom O\u2019Brien", {{"Tom O\u2019", 0}}},
      {"Jean-Luc Ferrand", {{"Luc Ferrand", 5}}},
      {"McAllister Brown", {}},
      {"JOHN SMITH", {}},
      {"I saw Jos\u00e9 N\u00fa\u00f1ez", {}},  // letters outside A-Z break a word
      {"\u00c9mile Zola met Ann Lee", {{"Ann Lee", 15}}},  // indices count characters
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
  };
  for (const auto& c : cases) EXPECT_EQ(extractInsurers(c.text), c.want) << c.text;
}

TEST(NameFinders, HostileTextsGiveAResult) {
  std::string capitals;
  for (int i = 0; i < 10000; ++i) capitals += "Abc ";
  EXPECT_EQ(extractPersonNames(capitals).size(), 3333u);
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
