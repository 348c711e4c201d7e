// A small PDF 1.7 writer: pages that hold a list of drawing operations (text in the four standard
// Type 1 fonts with WinAnsi encoding, stroked lines, filled rectangles, fill opacity), the document
// information dictionary, and serialisation with deflated content streams and a classic
// cross-reference table. Nothing is embedded: no font programs, no images.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "deliverables/font_metrics.hpp"

namespace ordovan::pdf {

struct Rgb {
  double r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

// Text drawn with its baseline starting at (x, y). `text` is UTF-8 limited to what WinAnsi can
// show (see encodeWinAnsi); `opacity` below 1 is applied as fill opacity through a graphics state.
struct TextOp {
  double x = 0, y = 0;
  Font font = Font::Serif;
  double size = 0;
  Rgb color;
  std::string text;
  double opacity = 1;
};

// A straight stroke with butt ends.
struct LineOp {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  double thickness = 1;
  Rgb color;
};

// A filled rectangle with its lower-left corner at (x, y).
struct RectOp {
  double x = 0, y = 0, width = 0, height = 0;
  Rgb color;
};

using DrawOp = std::variant<TextOp, LineOp, RectOp>;

struct Page {
  double width = 612;
  double height = 792;
  std::vector<DrawOp> ops;  // in drawing order

  void text(TextOp op) { ops.emplace_back(std::move(op)); }
  void line(LineOp op) { ops.emplace_back(op); }
  void rect(RectOp op) { ops.emplace_back(op); }
};

// Document information. Text values are written as UTF-16BE text strings with a byte-order mark;
// the dates as PDF dates in UTC (D:YYYYMMDDHHmmSSZ).
struct DocumentInfo {
  std::string title;
  std::string producer;
  std::string creator;
  std::string creationDate;  // already in PDF date form
  std::string modDate;
};

struct Document {
  std::vector<Page> pages;
  DocumentInfo info;

  Page& addPage(double width = 612, double height = 792) {
    pages.push_back(Page{width, height, {}});
    return pages.back();
  }
};

// The file's bytes. Content streams are deflated; every page shares the four font resources.
std::string serialize(const Document& doc);

// UTF-8 text as WinAnsi bytes: characters of Latin-1 and the WinAnsi additions (en and em dash,
// bullet, euro sign, curly quotes...) map to their byte; tab, line feed and carriage return
// become blanks; anything else, and malformed UTF-8, is dropped.
std::string encodeWinAnsi(std::string_view utf8);

// Width in points of UTF-8 text (through encodeWinAnsi) with kerning.
double textWidth(std::string_view utf8, Font font, double size);

// "2026-06-12T13:05:09.123Z" (or any ISO 8601 instant in UTC) as "D:20260612130509Z"; nullopt
// when the text is not such an instant.
std::optional<std::string> pdfDate(std::string_view isoInstant);

}  // namespace ordovan::pdf
