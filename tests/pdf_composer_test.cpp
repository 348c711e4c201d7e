/*
 * Checks the layout engine at three levels: how text is converted, measured and wrapped, where the
 * drawing operations land on a page, and what outside tools read from the finished bytes. The
 * layout tests work on a composer whose `y` starts at 728 and falls as content is placed, and they
 * inspect the recorded operations without writing a file. Expected positions are written as sums
 * of the steps that lead to them, so a changed margin, lead or gap shows up as a changed term.
 * Footers are stamped once the pages exist, because their text holds the page count.
 */
#include "deliverables/pdf_composer.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf_tools.hpp"

using namespace ordovan::pdf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// A fixed instant, so that two builds of one document can be compared byte for byte.
const char* const kNow = "2026-06-12T13:05:09.123Z";

// Keeps the drawing order and copies the operations, so the result stays usable when the composer
// adds pages later.
std::vector<TextOp> textsOf(const Page& page) {
  std::vector<TextOp> out;
  for (const DrawOp& op : page.ops) {
    if (const auto* t = std::get_if<TextOp>(&op)) out.push_back(*t);
  }
  return out;
}

// There is no newline after the last line, because wrapping turns a final newline into one more
// empty line and the count would be n + 1.
std::string repeatLines(int n) {
  std::string out;
  for (int i = 1; i <= n; ++i) {
    if (i > 1) out += '\n';
    out.append("line ").append(std::to_string(i));
  }
  return out;
}

}  // namespace

TEST(PdfSafeText, ReplacesSpellsOutOrDropsWhatTheFontsCannotShow) {
  struct Case {
    std::string in, out;
  };
  // Dropped characters leave the blanks around them: four blanks remain between "ok" and "done"
  // once three words are gone. The literals with \x01 and \xFF are split because a hex escape
  // takes in all hex digits that follow, and the next letters, b and e, are such digits.
  const Case cases[] = {
      {"Step 1 → step 2", "Step 1 -> step 2"},
      {"x ≤ 3 and y ≥ 4", "x <= 3 and y >= 4"},
      {"“I slipped,” she said. ‘Twice’", "\"I slipped,\" she said. 'Twice'"},
      {"wait…", "wait..."},
      // Greek, Cyrillic, CJK and an emoji (outside the BMP) go; the rest stays.
      {"Αθήνα ok Москва 東京 😀 done", " ok    done"},
      {"é ñ ü © ° € – — • ·", "é ñ ü © ° € – — • ·"},
      {"tab\tlf\ncr\r nbsp\u00A0end", "tab\tlf\ncr\r nbsp\u00A0end"},
      // C0 and C1 controls, the soft-hyphen's neighbours outside WinAnsi, a lone bad byte.
      {std::string("a\x01"
                   "b\u0085c\u2028d") +
           "\xFF" + "e",
       "abcde"},
      {"‚Š™ƒ", ""},  // WinAnsi has bytes for these, but the composer keeps to its list
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(pdfSafeText(c.in), c.out) << c.in;
}

// Font widths are in thousandths of the size, so size 1000 shows the raw units. The footer sample
// has 11725 units, which at 8.5 gives 99.6625. One unit at that size is 0.0085, far above the
// tolerance, so a single wrong pair is noticed.
TEST(TextWidth, AddsKerningPairsToTheCoreFontWidths) {
  struct Case {
    std::string text;
    Font font;
    double size, width;
  };
  // Expected values as the published core-font metrics give them (advance + kerning).
  const Case cases[] = {
      {"AV", Font::Serif, 1000, 1309},  // 722 + 722 - 135
      {"Powered by Tarrow · 1 of 2", Font::Sans, 8.5, 99.6625},
      {"Harbor & Vale, PLLC", Font::Sans, 9, 82.818},
      {"Wave To Yvonne", Font::Serif, 11.5, 78.039},
      {"Yes, “Tom” — café €5", Font::SerifBold, 10, 93.23},
      {"Yes, “Tom” — café €5", Font::SerifItalic, 10, 89},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(textWidth(c.text, c.font, c.size), c.width, 1e-9) << c.text;
}

TEST(WrapLines, BreaksOnKernedWidthsAndKeepsEmptyLines) {
  const double kerned = textWidth("Wave To Yvonne", Font::Serif, 11.5);
  // Unkerned the text is 81.7535 wide; a column of exactly its kerned width must hold it.
  EXPECT_THAT(wrapLines("Wave To Yvonne", Font::Serif, 11.5, kerned),
              ElementsAre("Wave To Yvonne"));
  // The limit is inclusive: 78.039 fits a column of 78.039, and a thousandth less moves the last
  // word down.
  EXPECT_THAT(wrapLines("Wave To Yvonne", Font::Serif, 11.5, kerned - 0.001),
              ElementsAre("Wave To", "Yvonne"));

  const std::string longWord(60, 'W');
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  };
  // Text of nothing but blanks still yields one empty line, so a paragraph has a line to place.
  // Runs of blanks, tabs and no-break spaces become one blank, a newline starts a line of its own,
  // and a word wider than the column stays whole on its own line.
  const Case cases[] = {
      {"", {""}},
      {"   ", {""}},
      {"  several   blanks\tand\u00A0tabs  ", {"several blanks and tabs"}},
      {"one\n\ntwo\n", {"one", "", "two", ""}},
      {"a " + longWord + " b", {"a", longWord, "b"}},
      {"“quoted” → next", {"\"quoted\" -> next"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(wrapLines(c.text, Font::Serif, 11.5, kColumnWidth), c.lines) << c.text;
  }
  // Guards the long-word case above: were the word to fit the column, that case would no longer
  // test an overlong word.
  EXPECT_GT(textWidth(longWord, Font::Serif, 11.5), kColumnWidth);
}

TEST(Composer, ParagraphLinesPerPage) {
  struct Case {
    bool header;
    int linesThatFit;
  };
  // A line takes 11.5 * 1.45 = 16.675. From 728, 39 lines end at 77.675 and a 40th would end at
  // 61, below the bottom limit of 72. After a header, 35 lines from 658 end at 74.375 and a 36th
  // would end at 57.7. The gap is 0 so that it takes no part in the sum.
  for (const Case& k : {Case{false, 39}, Case{true, 35}}) {
    for (int extra : {0, 1}) {
      Composer c = createComposer("foot", false, "t", kNow);
      if (k.header) drawHeader(c, "Firm", "Sub");
      EXPECT_DOUBLE_EQ(c.y, k.header ? 658 : 728);
      paragraph(c, repeatLines(k.linesThatFit + extra), {.gap = 0});
      ASSERT_EQ(c.doc.pages.size(), extra ? 2u : 1u) << k.linesThatFit;
      if (extra) {
        // The overflow line starts the new page at its top.
        const std::vector<TextOp> second = textsOf(c.doc.pages[1]);
        ASSERT_EQ(second.size(), 1u);
        EXPECT_DOUBLE_EQ(second[0].y, 728 - 11.5);
        EXPECT_EQ(second[0].text, "line " + std::to_string(k.linesThatFit + 1));
      }
    }
  }
}

TEST(Composer, EmptyParagraphTakesOneLineAndItsGap) {
  Composer c = createComposer("foot", false, "t", kNow);
  paragraph(c, "");
  EXPECT_DOUBLE_EQ(c.y, 728 - 11.5 * 1.45 - 6);
  // The baseline lies one font size below the current `y`, and `y` itself then falls by lead plus
  // gap. Here 705.325 gives a baseline at 683.325 and leaves `y` at 676.325. The indent is added
  // to the left margin of 64.
  paragraph(c, "x", {.size = 22, .lead = 27, .indent = 12, .gap = 2});
  EXPECT_DOUBLE_EQ(c.y, 728 - 11.5 * 1.45 - 6 - 27 - 2);
  const std::vector<TextOp> texts = textsOf(c.page());
  // The empty paragraph moved `y` but drew nothing, so the one text is "x".
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_DOUBLE_EQ(texts[0].x, 76);
  EXPECT_DOUBLE_EQ(texts[0].y, 728 - 11.5 * 1.45 - 6 - 22);
}

TEST(Composer, HeadingTakes42AndNeeds44) {
  struct Case {
    double yBefore;
    std::size_t pages;
    double yAfter;
  };
  // A heading moves `y` by 42 but asks for 44 above the limit of 72. At 116 it just fits and ends
  // at 74; at 115.99 it opens a page and is laid out from 728 instead.
  const Case cases[] = {
      {728, 1, 686},
      {72 + 44, 1, 72 + 2},
      {72 + 43.99, 2, 686},
  };
  for (const Case& k : cases) {
    Composer c = createComposer("foot", false, "t", kNow);
    c.y = k.yBefore;
    heading(c, "Parties");
    EXPECT_EQ(c.doc.pages.size(), k.pages) << k.yBefore;
    EXPECT_DOUBLE_EQ(c.y, k.yAfter) << k.yBefore;
    const Page& page = c.page();
    // On the break case these two operations are on the new page, so text and rule moved together
    // and nothing else was drawn there.
    ASSERT_EQ(page.ops.size(), 2u);
    const auto& text = std::get<TextOp>(page.ops[0]);
    const auto& rule = std::get<LineOp>(page.ops[1]);
    EXPECT_DOUBLE_EQ(text.y, (k.pages == 1 ? k.yBefore : 728) - 25);
    EXPECT_EQ(text.size, 15);
    EXPECT_DOUBLE_EQ(rule.y1, k.yAfter + 10);
    EXPECT_DOUBLE_EQ(rule.thickness, 0.6);
    EXPECT_EQ(rule.color, color::kRule);
  }
}

TEST(Composer, HeaderMarkAndRightAlignedLines) {
  Composer c = createComposer("foot", false, "t", kNow);
  drawHeader(c, "Harbor & Vale, PLLC", "Matter file · OV-2026-0019");
  const Page& page = c.page();
  ASSERT_GE(page.ops.size(), 3u);
  // `std::get` throws when the operation is of another type, so the indices also fix the order in
  // which the mark is drawn.
  const auto& bar = std::get<LineOp>(page.ops[0]);
  EXPECT_DOUBLE_EQ(bar.x1, 71.78125);
  EXPECT_DOUBLE_EQ(bar.x2, 71.78125);
  EXPECT_DOUBLE_EQ(bar.thickness, 2.953125);
  EXPECT_EQ(bar.color, color::kAccent);
  const auto& foot = std::get<LineOp>(page.ops[1]);
  // The foot of the L overlaps the bar by half a thickness on each side.
  EXPECT_DOUBLE_EQ(foot.x1, bar.x1 - bar.thickness / 2);
  EXPECT_DOUBLE_EQ(foot.y1, bar.y2 + bar.thickness / 2);
  const auto& square = std::get<RectOp>(page.ops[2]);
  EXPECT_DOUBLE_EQ(square.y, bar.y2);
  EXPECT_DOUBLE_EQ(square.width, bar.thickness);

  for (const TextOp& t : textsOf(page)) {
    if (t.font != Font::Sans) continue;
    // Right alignment is checked through the measured width, kerning included: start plus width
    // must reach the right margin at 548 whatever the text.
    EXPECT_NEAR(t.x + textWidth(t.text, t.font, t.size), 548, 1e-9) << t.text;
  }
  EXPECT_DOUBLE_EQ(c.y, 658);
}

TEST(Composer, FootersNumberEveryPageAndMarkSyntheticRecords) {
  for (bool synthetic : {false, true}) {
    Composer c = createComposer("OV-2026-0019 · Harbor & Vale, PLLC", synthetic, "t", kNow);
    // The second page must exist before the footers are stamped, or the total would read "of 1"
    // and that page would have no footer.
    newPage(c);
    stampFooters(c);
    ASSERT_EQ(c.doc.pages.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
      const std::vector<TextOp> texts = textsOf(c.doc.pages[i]);
      ASSERT_EQ(texts.size(), 2u);
      EXPECT_EQ(texts[0].text, synthetic ? "OV-2026-0019 · Harbor & Vale, PLLC · Synthetic records"
                                         : "OV-2026-0019 · Harbor & Vale, PLLC");
      EXPECT_DOUBLE_EQ(texts[0].x, 64);
      EXPECT_EQ(texts[0].opacity, 1);
      EXPECT_EQ(texts[1].text, "Powered by Tarrow · " + std::to_string(i + 1) + " of 2");
      // The number is the width measured for this footer in the TextWidth test, so the text starts
      // at 448.3375. "1 of 2" and "2 of 2" are equally wide.
      EXPECT_NEAR(texts[1].x + 99.6625, 548, 1e-9);
      EXPECT_DOUBLE_EQ(texts[1].y, 36);
      EXPECT_DOUBLE_EQ(texts[1].opacity, 0.8);
    }
  }
}

TEST(PdfWriter, FileChecksAndReadsBack) {
  Composer c = createComposer("OV-1 · Ünïcode & Co.", true, "OV-1 — Zoë’s “file” 😀", kNow);
  drawHeader(c, "Ünïcode & Co.", "Matter file · OV-1");
  heading(c, "Summary (with parentheses) and \\ backslash");
  // After header and heading `y` is 616, which leaves room for 32 lines; the other 28 go to the
  // second page.
  paragraph(c, repeatLines(60));
  // Brings in the italic face, which the font check below expects beside the other three. It also
  // puts a replaced character next to ones that the fonts can show.
  paragraph(c, "café — €5 • naïve ≤ done", {.font = Font::SerifItalic});
  const std::string bytes = finish(c);

  pdftest::TempPdf file(bytes);
  const pdftest::Run check = file.check();
  EXPECT_EQ(check.status, 0) << check.output;
  EXPECT_THAT(check.output, HasSubstr("No syntax or stream encoding errors"));

  const std::string text = file.text();
  for (const char* expected :
       {"Ordovan", "Ünïcode & Co.", "Summary (with parentheses) and \\ backslash", "line 60",
        "café — €5 • naïve <= done", "Powered by Tarrow · 1 of 2", "Powered by Tarrow · 2 of 2",
        "OV-1 · Ünïcode & Co. · Synthetic records"}) {
    EXPECT_THAT(text, HasSubstr(expected));
  }

  const std::string fonts = file.fonts();
  for (const char* name : {"Times-Roman", "Times-Bold", "Times-Italic", "Helvetica"}) {
    EXPECT_THAT(fonts, HasSubstr(name));
  }
  // Header, rule line, then one row per font: standard Type 1, WinAnsi, not embedded.
  int rows = 0;
  std::size_t at = 0;
  while ((at = fonts.find("Type 1", at)) != std::string::npos) {
    ++rows;
    // Steps past the six characters of "Type 1", so the same hit is not counted again.
    at += 6;
  }
  EXPECT_EQ(rows, 4) << fonts;
  EXPECT_THAT(fonts, ::testing::Not(HasSubstr(" yes ")));
  EXPECT_THAT(fonts, HasSubstr("WinAnsi"));

  const std::string info = file.info();
  // The title in the document information keeps its curly quotes and emoji, unlike text drawn on a
  // page, which goes through the font replacements.
  EXPECT_THAT(info, HasSubstr("OV-1 — Zoë’s “file” 😀"));
  EXPECT_THAT(info, HasSubstr("Ordovan · Powered by Tarrow"));
  EXPECT_THAT(info, HasSubstr("2026-06-12T13:05:09"));
  EXPECT_THAT(info, ::testing::ContainsRegex("PDF version: +1\\.7"));
  EXPECT_THAT(info, ::testing::ContainsRegex("Pages: +2\n"));

  // Same input, same bytes.
  Composer again = createComposer("OV-1 · Ünïcode & Co.", true, "OV-1 — Zoë’s “file” 😀", kNow);
  // The calls are repeated on a new composer, so equality covers layout as well as writing. A
  // clock reading or random identifier in the output would break it.
  drawHeader(again, "Ünïcode & Co.", "Matter file · OV-1");
  heading(again, "Summary (with parentheses) and \\ backslash");
  paragraph(again, repeatLines(60));
  paragraph(again, "café — €5 • naïve ≤ done", {.font = Font::SerifItalic});
  EXPECT_EQ(finish(again), bytes);
}

TEST(PdfWriter, DatesMustBeUtcInstants) {
  struct Case {
    std::string in;
    std::optional<std::string> out;
  };
  // Fractions of a second are dropped, but a point without digits is refused. So are a bare date
  // and a numeric offset: the instant must end in Z.
  const Case cases[] = {
      {"2026-06-12T13:05:09.123Z", "D:20260612130509Z"},
      {"2026-06-12T13:05:09Z", "D:20260612130509Z"},
      {"2026-06-12", std::nullopt},
      {"2026-06-12T13:05:09+02:00", std::nullopt},
      {"2026-06-12T13:05:09.Z", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(pdfDate(c.in), c.out) << c.in;
  // A bad instant fails when the composer is made, before any page is laid out.
  EXPECT_THROW(createComposer("f", false, "t", "yesterday"), std::invalid_argument);
}

TEST(WrapLines, EveryLineIsTheLongestThatFits) {
  // Kerning-heavy words (AV, To, Ye, y., W.) so that any slip in the measure shows at some width.
  const std::string text =
      "AVAIL To Yvette, WAVY y. Tower V.A. LTY \"Wo\" Ywy’ AT&T avowal Yes, Vow. P.O. Fly, "
      "T-Y L’Avenue FAY wavy Ty. “Yo” AW AY VA; Wyatt’s Lyle tyro Vyvyan. ";
  std::string paragraphText;
  for (int i = 0; i < 6; ++i) paragraphText += text;
  for (Font font : {Font::Serif, Font::SerifBold, Font::SerifItalic, Font::Sans}) {
    // 26 widths from 40 to 472.5 for each of four fonts, so line ends fall at many different word
    // pairs.
    for (double width = 40; width <= 484; width += 17.3) {
      const std::vector<std::string> lines = wrapLines(paragraphText, font, 11.5, width);
      for (std::size_t i = 0; i < lines.size(); ++i) {
        // A word wider than the column cannot be broken, so a line of one word may exceed the
        // width.
        const bool oneWord = lines[i].find(' ') == std::string::npos;
        if (!oneWord) {
          EXPECT_LE(textWidth(lines[i], font, 11.5), width) << lines[i];
        }
        if (i + 1 < lines.size()) {
          // The text has no newlines, so each break was made for width. The next line's first word
          // must therefore be too wide to join this line; `substr` takes the whole line when it
          // has no blank.
          const std::string next = lines[i + 1].substr(0, lines[i + 1].find(' '));
          EXPECT_GT(textWidth(lines[i] + " " + next, font, 11.5), width) << lines[i];
        }
      }
    }
  }
}
