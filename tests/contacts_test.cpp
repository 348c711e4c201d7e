#include "analysis/contacts.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace ordovan::analysis;
using Strings = std::vector<std::string>;

namespace {
struct Case {
  std::string text;
  Strings want;
};
}  // namespace

TEST(SpokenDigits, WordsAndRepeatsBecomeDigits) {
  // A repeat word yields separate digits with blanks between them, so "double five five" gives
  // three fives. With no digit word after it, as in "double trouble", it stays as it is.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"three oh five double five five", "3 0 5 5 5 5"},
      {"Triple SEVEN", "7 7 7"},
      {"double oh", "0 0"},
      {"double  nine", "9 9"},
      {"Oh, someone phoned", "0, someone phoned"},  // the interjection goes too
      {"bone ones zero-one", "bone ones 0-1"},      // whole words only
      {"double trouble", "double trouble"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(spokenDigits(in), out) << in;
}

TEST(ExtractPhones, WrittenAndSpokenNumbers) {
  // A run of more than ten digits keeps its last ten: 30555501123 loses the leading 3 and gives
  // (055) 550-1123. In 1305555011 only nine digits follow the 1, so the 1 stays part of the
  // number.
  const std::vector<Case> cases = {
      {"three oh five, five five five, oh one one two", {"(305) 555-0112"}},
      {"three oh five double five five, oh one one two", {"(305) 555-0112"}},
      {"triple five one two three four five six seven", {"(555) 123-4567"}},
      {"305-555-0112, or (786) 555 0199", {"(305) 555-0112", "(786) 555-0199"}},
      {"+1 305.555.0112 and 1-305-555-0112", {"(305) 555-0112"}},
      {"(305)5550112", {"(305) 555-0112"}},
      {"it's 12345678901234", {"(567) 890-1234"}},  // no leading boundary: the last ten
      {"call 30555501123 now", {"(055) 550-1123"}},
      {"1305555011",
       {"(130) 555-5011"}},  // a leading 1 is only a country code when ten digits follow
  };
  for (const auto& c : cases) EXPECT_EQ(extractPhones(c.text), c.want) << c.text;
}

TEST(ExtractPhones, FallbackJoinsUnevenGroupsOnlyWhenNothingElseMatched) {
  // "12 345 678 901 23" has thirteen digits; the first eleven are 12345678901, and their last ten
  // give (234) 567-8901.
  const std::vector<Case> cases = {
      {"305 5550 112", {"(305) 555-0112"}},
      {"13055550112x", {"(305) 555-0112"}},  // x blocks the closing boundary; the run still counts
      {"my number 305 555 01 12", {"(305) 555-0112"}},
      {"12 345 678 901 23", {"(234) 567-8901"}},  // eleven digits taken, last ten kept
      {"3055 5501 1234 5", {"(055) 550-1123"}},   // a longer run: its first eleven
      {"12345 and 67", {}},
      {"305555011", {}},                                      // nine digits
      {"305 555 0112 and 786 5550 199", {"(305) 555-0112"}},  // a pattern hit blocks the fallback
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(extractPhones(c.text), c.want) << c.text;
}

TEST(ExtractEmails, WrittenAddresses) {
  const std::vector<Case> cases = {
      {"Write to Jo.Lee@Example.COM.", {"jo.lee@example.com"}},
      {"dup a@b.cc A@B.CC", {"a@b.cc"}},
      {"x@y.zz+q@r.ss", {"x@y.zz", "+q@r.ss"}},  // the next search starts where a match ended
      {"a@b.coma@b.com", {"a@b.coma"}},
      {"me@host and x@y.c", {}},
      {"A@b.co and jo at x dot com", {"a@b.co"}},  // written ones shadow spelled-out ones
  };
  for (const auto& c : cases) EXPECT_EQ(extractEmails(c.text), c.want) << c.text;
}

TEST(ExtractEmails, SpelledOutAddresses) {
  // "jo at home" has no spoken dot after the "at", yet that failed start must not stop the search
  // from reaching "ann at x dot com".
  const std::vector<Case> cases = {
      {"jo dot lee at example dot com", {"jo.lee@example.com"}},
      {"jo underscore lee dash x at mail dot co dot uk please", {"jo_lee-x@mail.co.uk"}},
      {"JO AT GMAIL DOT COM", {"jo@gmail.com"}},
      {"it is jo at home", {}},  // the domain needs a spoken dot
      {"my email is jo at home and ann at x dot com", {"ann@x.com"}},
      {"email:jo dot lee at x dot com", {"jo.lee@x.com"}},
      {"it's r2d2 at mail dot example dot org.", {"r2d2@mail.example.org"}},
  };
  for (const auto& c : cases) EXPECT_EQ(extractEmails(c.text), c.want) << c.text;
}

TEST(Contacts, HostileTextsGiveAResult) {
  const std::string letters(1 << 20, 'a');
  EXPECT_TRUE(extractEmails(letters).empty());
  EXPECT_TRUE(extractEmails(letters + "@").empty());
  EXPECT_EQ(extractEmails(letters + "@x.io"), Strings{letters + "@x.io"});
  EXPECT_TRUE(extractPhones(letters).empty());
  EXPECT_EQ(extractPhones(std::string(1 << 20, '7')), Strings{"(777) 777-7777"});
  std::string chain;
  // This builds a local part of 20,000 pieces that leads to no address, since "at home" lacks the
  // dot.
  for (int i = 0; i < 20000; ++i) chain += "a dot ";
  EXPECT_TRUE(extractEmails(chain + "at home").empty());
  std::string spaced = "1" + std::string(1 << 20, ' ') + "-";
  EXPECT_TRUE(extractPhones(spaced).empty());
}

// A line of tens of thousands of addresses or numbers, each written twice: every one is found,
// in order, once (the finders once compared each new one with every one before it).
TEST(Contacts, ALineOfManyAddressesAndNumbersGivesEachOnceInOrder) {
  constexpr int kCount = 60000;
  std::string emails;
  std::string phones;
  Strings wantEmails;
  Strings wantPhones;
  for (int i = 0; i < kCount; ++i) {
    const std::string address = "User" + std::to_string(i) + "@Example.com";
    emails += address + " " + address + ", ";
    wantEmails.push_back("user" + std::to_string(i) + "@example.com");
    char number[24];
    std::snprintf(number, sizeof number, "(%03d) 555-%04d", 200 + i / 10000, i % 10000);
    phones += std::string(number) + " or " + number + "; ";
    wantPhones.push_back(number);
  }
  EXPECT_EQ(extractEmails(emails), wantEmails);
  EXPECT_EQ(extractPhones(phones), wantPhones);
}
