// The flowing-text page composer both PDF deliverables are written with: US Letter pages, one
// text column, the house header with the brand mark, headings with a hairline rule, wrapped
// paragraphs that break onto new pages, and footers stamped on every page once the text is done.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "deliverables/pdf_writer.hpp"

namespace ordovan::pdf {

// Page geometry in points, origin at the bottom left.
inline constexpr double kPageWidth = 612;
inline constexpr double kPageHeight = 792;
inline constexpr double kMargin = 64;       // left, right and top
inline constexpr double kBottomLimit = 72;  // no line advance may end below it
inline constexpr double kColumnWidth = kPageWidth - 2 * kMargin;  // 484
inline constexpr double kTopY = kPageHeight - kMargin;            // 728

namespace color {
inline constexpr Rgb kAccent{176.0 / 255, 141.0 / 255, 63.0 / 255};
inline constexpr Rgb kInk{0.08, 0.08, 0.08};
inline constexpr Rgb kMuted{0.41, 0.45, 0.43};
inline constexpr Rgb kRule{0.9, 0.88, 0.84};
}  // namespace color

inline constexpr std::string_view kFooterBrand = "Powered by Tarrow";

struct ParagraphOptions {
  Font font = Font::Serif;
  double size = 11.5;
  std::optional<double> lead{};  // line advance; size * 1.45 when absent
  double indent = 0;             // added to the left margin
  Rgb color = color::kInk;
  double gap = 6;  // space after the paragraph
};

struct Composer {
  Document doc;
  double y = kTopY;  // top of the next line on the current (last) page
  std::string foot;  // footer's left text
  bool synthetic = false;

  Page& page() { return doc.pages.back(); }
};

// A new document with its information and its first page. `now` is an ISO 8601 instant (UTC),
// written as creation and modification date; throws std::invalid_argument when it is not one.
Composer createComposer(std::string foot, bool synthetic, std::string_view title,
                        std::string_view now);
void drawHeader(Composer& c, std::string_view firmName, std::string_view subtitle);
void heading(Composer& c, std::string_view text);
void paragraph(Composer& c, std::string_view text, const ParagraphOptions& options = {});
void ensureRoom(Composer& c, double height);
void newPage(Composer& c);
void stampFooters(Composer& c);
// stampFooters, then the file's bytes.
std::string finish(Composer& c);

// The lines of a paragraph: cleaned, split at line feeds, words joined greedily while the
// kerned width stays within `width`. A word wider than the column stands alone, unbroken.
std::vector<std::string> wrapLines(std::string_view text, Font font, double size, double width);

// The text reduced to what the fonts can show: typographic quotes straightened, the ellipsis,
// arrow and comparison signs spelled out, every other character outside Latin-1 and the
// WinAnsi dashes, bullet and euro sign dropped.
std::string pdfSafeText(std::string_view text);

// The brand mark in the accent colour, lower-left corner of its 1024-unit grid at (x, y).
void drawMark(Page& page, double x, double y, double size);

}  // namespace ordovan::pdf
