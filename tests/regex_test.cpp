#include "text/regex.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "text/utf8.hpp"

using ordovan::text::Regex;

TEST(Regex, UnicodeSpacesAndCharacterIndices) {
  Regex r("\\s+(\\w+)", "g");
  const auto ms = r.matchAll(
      "caf\xC3\xA9\xC2\xA0"
      "bar\xE2\x80\xAF"
      "baz");
  ASSERT_EQ(ms.size(), 2u);
  EXPECT_EQ(ms[0].index, 4u);
  EXPECT_EQ(ms[0].group(1), "bar");
  EXPECT_EQ(ms[1].index, 8u);
}

TEST(Regex, EmptyMatchesAdvanceOneCharacter) {
  Regex r("x*", "g");
  EXPECT_EQ(r.matchAll("\xC3\xA9"
                       "x")
                .size(),
            3u);
  EXPECT_EQ(r.replace("ab", "-"), "-a-b-");
}

TEST(Regex, DollarIsEndOnlyAndDotRefusesLineTerminators) {
  EXPECT_FALSE(Regex("a$").test("a\n"));
  EXPECT_FALSE(Regex("a.b").test("a\rb"));
  EXPECT_TRUE(
      Regex("a.b").test("a\xC3\xA9"
                        "b"));
}

TEST(Regex, SplitAndReplaceFollowEcmaScript) {
  const auto parts = Regex("(,)\\s*").split("a, b,c");
  EXPECT_EQ(parts, (std::vector<std::string>{"a", ",", "b", ",", "c"}));
  EXPECT_EQ(Regex("(\\w+) (\\w+)").replace("ann lee", "$2 $1 $$ $&"), "lee ann $ ann lee");
}

TEST(Regex, InvalidUtf8IsRepairedNotRefused) {
  EXPECT_TRUE(Regex("a\\uFFFDb")
                  .test("a\xFF"
                        "b"));
  EXPECT_EQ(ordovan::text::repairUtf8("\xE2\x82"), "\xEF\xBF\xBD");
}

TEST(Regex, PropertyEscapesOnlyUnderTheUFlag) {
  const Regex letters("\\p{Lu}[\\p{Ll}\\p{M}]+", "gu");
  const auto ms = letters.matchAll(
      "\xC3\x81ngel N\xC3\xBA\xC3\xB1"
      "ez Jose\xCC\x81");
  ASSERT_EQ(ms.size(), 3u);
  EXPECT_EQ(ms[1].text,
            "N\xC3\xBA\xC3\xB1"
            "ez");
  EXPECT_EQ(ms[2].index, 12u);
  EXPECT_FALSE(Regex("\\P{L}", "u").test("\xC3\x89t\xC3\xA9"));
  EXPECT_TRUE(Regex("\\p{Lu}").test("p{Lu}"));  // without u, \p is the letter p
  EXPECT_FALSE(Regex("\\p{Lu}").test("\xC3\x89"));
  EXPECT_THROW(Regex("\\p{Lu}", "iu"), std::invalid_argument);
}

// Matching from threads that start and end while others match (as a server's worker threads do),
// and a replacement whose callback matches again while its own match is under way: each match
// has resources of its own, and a thread's end frees nothing that another match still uses.
TEST(Regex, ThreadsThatEndAndNestedMatchesShareNothing) {
  const Regex word("(\\w+)", "g");
  const Regex vowel("[aeiou]", "g");
  auto upperVowels = [&](const std::string& s) {
    return word.replace(s, [&](const ordovan::text::Match& m) {
      return vowel.replace(m.group(1), [](const ordovan::text::Match& v) {
        return std::string(1, static_cast<char>(v.text[0] - 'a' + 'A'));
      });
    });
  };
  EXPECT_EQ(upperVowels("cafe au lait"), "cAfE AU lAIt");
  std::vector<std::string> seen(8);
  for (int round = 0; round < 3; ++round) {
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < seen.size(); ++t)
      threads.emplace_back([&, t] { seen[t] = upperVowels("intake " + std::to_string(t)); });
    for (std::thread& th : threads) th.join();
    for (std::size_t t = 0; t < seen.size(); ++t) EXPECT_EQ(seen[t], "IntAkE " + std::to_string(t));
  }
}
