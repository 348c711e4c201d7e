/*
 * Lays text out from the top of a page downwards and records it as drawing operations in a
 * Document. The flowing calls share the composer's y, which each block lowers by the height it
 * used; ensureRoom compares it with the bottom limit and opens a page when the next piece does not
 * fit. createComposer has to come first, because it adds the page that page() returns. finish
 * comes last, since the footers print the total number of pages.
 */
#include "deliverables/pdf_composer.hpp"

#include <stdexcept>

#include "text/utf8.hpp"

namespace ordovan::pdf {
namespace {

// Spelled-out replacements for the typographic characters the fonts cannot show but whose
// meaning must survive. Applied before the filter below.
struct Replacement {
  char32_t from;
  std::string_view to;
};
constexpr Replacement kReplacements[] = {
    {0x2018, "'"},   {0x2019, "'"},  {0x201C, "\""}, {0x201D, "\""},
    {0x2026, "..."}, {0x2192, "->"}, {0x2264, "<="}, {0x2265, ">="},
};

bool fontCanShow(char32_t c) {
  return c == U'\t' || c == U'\n' || c == U'\r' || (c >= 0x20 && c <= 0x7E) ||
         (c >= 0xA0 && c <= 0xFF) || c == 0x2013 || c == 0x2014 || c == 0x2022 || c == 0x20AC;
}

// What separates words once a text is clean: blank, tab, carriage return, no-break space.
// (The other Unicode spaces cannot survive pdfSafeText.)
bool isWordSpace(char ch) {
  return ch == ' ' || ch == '\t' || ch == '\r';
}

// Runs of separators collapse, because an empty word is not stored. The no-break space is two
// bytes in UTF-8, so it is matched as a pair; it separates words like a blank, and a line may
// break there.
std::vector<std::string> wordsOf(std::string_view piece) {
  static const std::string_view kNbsp = "\xC2\xA0";
  std::vector<std::string> words;
  std::string current;
  for (std::size_t i = 0; i < piece.size();) {
    const bool nbsp = piece.substr(i, 2) == kNbsp;
    if (nbsp || isWordSpace(piece[i])) {
      if (!current.empty()) words.push_back(std::move(current));
      current.clear();
      i += nbsp ? 2 : 1;
    } else {
      current += piece[i++];
    }
  }
  if (!current.empty()) words.push_back(std::move(current));
  return words;
}

void drawText(Page& page, double x, double y, Font font, double size, Rgb color, std::string text,
              double opacity = 1) {
  page.text(TextOp{x, y, font, size, color, std::move(text), opacity});
}

}  // namespace

std::string pdfSafeText(std::string_view input) {
  const std::string valid = text::repairUtf8(input);
  std::string out;
  out.reserve(valid.size());
  for (std::size_t i = 0; i < valid.size();) {
    const char32_t c = text::decodeAt(valid, i);
    bool replaced = false;
    for (const Replacement& r : kReplacements) {
      if (r.from == c) {
        out += r.to;
        replaced = true;
        break;
      }
    }
    if (!replaced && fontCanShow(c)) text::appendUtf8(out, c);
  }
  return out;
}

std::vector<std::string> wrapLines(std::string_view text, Font font, double size, double width) {
  const std::string clean = pdfSafeText(text);
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = clean.find('\n', start);
    const std::string_view piece = std::string_view(clean).substr(
        start, end == std::string::npos ? std::string::npos : end - start);
    // Widths are kept in font units and grown by the joint's kerning, which gives exactly the
    // width of the joined text without measuring each candidate line from its start.
    std::string current;
    long currentUnits = 0;
    char currentLast = 0;
    for (std::string& word : wordsOf(piece)) {
      const std::string bytes = encodeWinAnsi(word);
      const long wordUnits = winAnsiUnits(bytes, font);
      if (current.empty()) {
        current = std::move(word);
        currentUnits = wordUnits;
        currentLast = bytes.empty() ? 0 : bytes.back();
        continue;
      }
      // The blank is kerned against the last byte of the line so far and the first byte of the new
      // word, so currentLast has to follow each word taken.
      long candidateUnits = currentUnits + winAnsiUnits(" ", font) + wordUnits +
                            kerning(font, static_cast<unsigned char>(currentLast), ' ');
      if (!bytes.empty())
        candidateUnits += kerning(font, ' ', static_cast<unsigned char>(bytes[0]));
      // Units are thousandths of the font size: at 11.5 points and a width of 484, a candidate of
      // 42086 units measures 483.989 and stays, while 42087 measures 484.0005 and starts a new
      // line.
      if (static_cast<double>(candidateUnits) * size / 1000.0 > width) {
        lines.push_back(std::move(current));
        current = std::move(word);
        currentUnits = wordUnits;
      } else {
        current += ' ';
        current += word;
        currentUnits = candidateUnits;
      }
      if (!bytes.empty()) currentLast = bytes.back();
    }
    // Stored even when empty, so blank lines keep their place: "a\n\nb" gives "a", "" and "b", and
    // an empty text gives one empty line.
    lines.push_back(std::move(current));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

Composer createComposer(std::string foot, bool synthetic, std::string_view title,
                        std::string_view now) {
  const std::optional<std::string> date = pdfDate(now);
  if (!date) throw std::invalid_argument("not an ISO 8601 instant in UTC: " + std::string(now));
  Composer c;
  c.foot = std::move(foot);
  c.synthetic = synthetic;
  c.doc.info.title = std::string(title);
  c.doc.info.producer = "Ordovan · Powered by Tarrow";
  c.doc.info.creator = "Ordovan";
  c.doc.info.creationDate = *date;
  c.doc.info.modDate = *date;
  newPage(c);
  return c;
}

// A Page reference taken earlier may dangle after this call, because growing the vector can move
// the pages.
void newPage(Composer& c) {
  c.doc.addPage(kPageWidth, kPageHeight);
  c.y = kTopY;
}

void ensureRoom(Composer& c, double height) {
  // The comparison is strict, so a piece ending exactly at 72 stays on the page.
  if (c.y - height < kBottomLimit) newPage(c);
}

void paragraph(Composer& c, std::string_view text, const ParagraphOptions& o) {
  const double lead = o.lead.value_or(o.size * 1.45);
  const double x = kMargin + o.indent;
  for (std::string& line : wrapLines(text, o.font, o.size, kPageWidth - kMargin - x)) {
    // Checked line by line, so a paragraph may split across pages. With the default lead of
    // 16.675, 39 lines take y from 728 to 77.675, and the fortieth opens a page.
    ensureRoom(c, lead);
    if (!line.empty())
      drawText(c.page(), x, c.y - o.size, o.font, o.size, o.color, std::move(line));
    c.y -= lead;
  }
  c.y -= o.gap;
}

void heading(Composer& c, std::string_view text) {
  // The steps below use 42 of these points: 10 above, 22 down to the rule and 10 after it.
  ensureRoom(c, 44);
  c.y -= 10;
  drawText(c.page(), kMargin, c.y - 15, Font::Serif, 15, color::kInk, pdfSafeText(text));
  c.y -= 22;
  c.page().line(LineOp{kMargin, c.y, kPageWidth - kMargin, c.y, 0.6, color::kRule});
  c.y -= 10;
}

void drawMark(Page& page, double x, double y, double size) {
  const double u = size / 1024;
  page.line(LineOp{x + 392 * u, y + 800 * u, x + 392 * u, y + 182 * u, 84 * u, color::kAccent});
  // This stroke is 84 units thick and centred on 224, so it covers 182 to 266: its lower edge is
  // level with the foot of the upright, and it starts at the upright's left edge, 392 - 42 = 350.
  page.line(LineOp{x + 350 * u, y + 224 * u, x + 688 * u, y + 224 * u, 84 * u, color::kAccent});
  page.rect(RectOp{x + 716 * u, y + 182 * u, 84 * u, 84 * u, color::kAccent});
}

// The positions are fixed and ignore y, so this belongs on a fresh page before flowing text; it
// leaves y at 658, 26 points below the rule.
void drawHeader(Composer& c, std::string_view firmName, std::string_view subtitle) {
  Page& page = c.page();
  drawMark(page, kMargin - 6, kPageHeight - kMargin - 30, 36);
  drawText(page, 94, 710, Font::Serif, 15, color::kInk, "Ordovan");
  const double right = kPageWidth - kMargin;
  std::string firm = pdfSafeText(firmName);
  // Measured in its own statement because the next call moves the string, and C++ does not fix the
  // order in which arguments are evaluated.
  const double firmX = right - textWidth(firm, Font::Sans, 9);
  drawText(page, firmX, 718, Font::Sans, 9, color::kMuted, std::move(firm));
  std::string sub = pdfSafeText(subtitle);
  const double subX = right - textWidth(sub, Font::Sans, 9);
  drawText(page, subX, 705, Font::Sans, 9, color::kMuted, std::move(sub));
  c.y = 684;
  page.line(LineOp{kMargin, 684, right, 684, 0.8, color::kAccent});
  c.y = 658;
}

// Each call adds another set of footers and finish makes one itself, so a caller of finish should
// not call this too.
void stampFooters(Composer& c) {
  const std::size_t n = c.doc.pages.size();
  std::string left = pdfSafeText(c.foot);
  if (c.synthetic) left += " · Synthetic records";
  const double right = kPageWidth - kMargin;
  for (std::size_t i = 0; i < n; ++i) {
    Page& page = c.doc.pages[i];
    page.line(LineOp{kMargin, 50, right, 50, 0.5, color::kRule});
    drawText(page, kMargin, 36, Font::Sans, 8.5, color::kMuted, left);
    std::string brand =
        std::string(kFooterBrand) + " · " + std::to_string(i + 1) + " of " + std::to_string(n);
    const double x = right - textWidth(brand, Font::Sans, 8.5);
    drawText(page, x, 36, Font::Sans, 8.5, color::kMuted, std::move(brand), 0.8);
  }
}

std::string finish(Composer& c) {
  stampFooters(c);
  return serialize(c.doc);
}

}  // namespace ordovan::pdf
