#include "text/utf8.hpp"

#include <gtest/gtest.h>

#include <string>

#include "text/number_text.hpp"

namespace {

using namespace ordovan::text;

const std::string R = "\xEF\xBF\xBD";  // U+FFFD

TEST(Utf8, RepairReplacesEachMaximalIllFormedSubpartOnce) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string repaired;
  };
  const Case cases[] = {
      {"valid text is untouched", "caf\xC3\xA9 \xF0\x9F\x98\x80", "caf\xC3\xA9 \xF0\x9F\x98\x80"},
      // The Unicode standard's own example: truncated sequences count once each.
      {"truncated sequences",
       "a\xF1\x80\x80\xE1\x80\xC2"
       "b\x80"
       "c\x80\xBF"
       "d",
       "a" + R + R + R + "b" + R + "c" + R + R + "d"},
      {"overlong two-byte form", "\xC0\xAF", R + R},
      {"overlong three-byte form", "\xE0\x80\xAF", R + R + R},
      {"surrogate", "\xED\xA0\x80", R + R + R},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", R + R + R + R},
      {"emoji cut at the end", "ok\xF0\x9F\x98", "ok" + R},
      {"stray continuation then lead", "\x80\xC3", R + R},
      {"invalid bytes", "\xFE\xFF", R + R},
      {"lead byte followed by ASCII", "\xE2\x82x", R + "x"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(repairUtf8(c.bytes), c.repaired) << c.name;
    EXPECT_EQ(isValidUtf8(c.bytes), c.bytes == c.repaired) << c.name;
  }
}

TEST(Utf8, TrimCutsEcmaScriptWhiteSpaceOnly) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"\xC2\xA0\xE2\x80\xA8 x y\t\xEF\xBB\xBF\xE3\x80\x80\xE2\x80\xAF", "x y"},
      {"\xE2\x80\x8A\xE1\x9A\x80"
       "a\xE2\x80\xA9\r\n",
       "a"},
      // Not white space for ECMAScript: next line, zero width space, Mongolian vowel separator.
      {"\xC2\x85"
       "a\xC2\x85",
       "\xC2\x85"
       "a\xC2\x85"},
      {"\xE2\x80\x8B"
       "a",
       "\xE2\x80\x8B"
       "a"},
      {"\xE1\xA0\x8E"
       "a",
       "\xE1\xA0\x8E"
       "a"},
      // A multi-byte letter at either end stays whole.
      {" \xC3\xA9t\xC3\xA9 ", "\xC3\xA9t\xC3\xA9"},
      {"\xE2\x80\x80", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(trim(c.in), c.out) << c.in;
  EXPECT_EQ(trimStart(" a "), "a ");
  EXPECT_EQ(trimEnd(" a\xC2\xA0"), " a");
}

TEST(Utf8, CharSliceCountsCodePoints) {
  const std::string s =
      "a\xF0\x9F\x98\x80"
      "b\xC3\xA9";  // a, emoji, b, é
  EXPECT_EQ(charCount(s), 4u);
  EXPECT_EQ(charSlice(s, 1, 1), "\xF0\x9F\x98\x80");
  EXPECT_EQ(charSlice(s, 1),
            "\xF0\x9F\x98\x80"
            "b\xC3\xA9");
  EXPECT_EQ(charSlice(s, 3, 10), "\xC3\xA9");
  EXPECT_EQ(charSlice(s, 4), "");
  EXPECT_EQ(charSlice(s, 9, 2), "");
  EXPECT_EQ(charSlice(s, 0, 0), "");
  EXPECT_EQ(byteOffsetOfChar(s, 2), 5u);
  EXPECT_EQ(byteOffsetOfChar(s, 99), s.size());
}

TEST(NumberText, WritesNumbersAsJavaScriptDoes) {
  struct Case {
    double v;
    const char* text;
  };
  const Case cases[] = {
      {0, "0"},
      {-0.0, "0"},
      {1, "1"},
      {1.5, "1.5"},
      {-2.25, "-2.25"},
      {0.1 + 0.2, "0.30000000000000004"},
      {100, "100"},
      {1e21, "1e+21"},
      {123456789012345680000.0, "123456789012345680000"},
      {1e-6, "0.000001"},
      {1.5e-7, "1.5e-7"},
      {-1e-7, "-1e-7"},
      {2.5e300, "2.5e+300"},
      {1.0 / 0.0, "Infinity"},
  };
  for (const Case& c : cases) EXPECT_EQ(numberToText(c.v), c.text) << c.text;
}

// A stored document's size on the screen and in the PDF: a size far past any integer type is
// written out, not cast (that was undefined), and what is not a number reads as nothing.
TEST(NumberText, KilobytesRoundHalfUpAndTakeAnySize) {
  struct Case {
    double bytes;
    std::string text;
  };
  const Case cases[] = {
      {0, "0"},         {511, "0"},       {512, "1"},
      {1536, "2"},      {-5, "0"},        {-1024, "-1"},
      {1.0 / 0.0, "0"}, {0.0 / 0.0, "0"}, {1024.0 * 1e20, "100000000000000000000"},
  };
  for (const Case& c : cases) EXPECT_EQ(kilobytesText(c.bytes), c.text) << c.bytes;
  EXPECT_EQ(kilobytesText(1e300).size(), 297u);
}

}  // namespace
