// Metrics of the four standard Type 1 fonts the PDFs are set in (Times-Roman, Times-Bold,
// Times-Italic, Helvetica): advance widths and kerning pairs by WinAnsi byte, used to measure
// text for wrapping and right alignment. The table itself is generated (font_metrics_data.cpp).
#pragma once

#include <cstddef>
#include <string_view>

namespace ordovan::pdf {

// The composer's four faces, named for their role; the PDF references them by standard name.
enum class Font { Serif = 0, SerifBold = 1, SerifItalic = 2, Sans = 3 };

struct KernPair {
  unsigned short pair;  // left byte * 256 + right byte
  short amount;         // 1/1000 em, negative brings the pair closer
};

struct FontMetrics {
  std::string_view baseFont;     // "Times-Roman" ...
  const unsigned short* widths;  // 256 advance widths by WinAnsi byte, 1/1000 em
  const KernPair* kerns;         // sorted by pair
  std::size_t kernCount;
};

const FontMetrics& fontMetrics(Font font);

// Kerning adjustment of two adjacent WinAnsi bytes, 1/1000 em (0 when the font has no pair).
int kerning(Font font, unsigned char left, unsigned char right);

// Width of WinAnsi-encoded bytes in 1/1000 em: advance widths plus the kerning of each adjacent
// pair. Additive: units(a + b) = units(a) + units(b) + kerning(last of a, first of b).
long winAnsiUnits(std::string_view bytes, Font font);

// Width in points of WinAnsi-encoded bytes at a size: advance widths plus the kerning of each
// adjacent pair, times size / 1000.
double winAnsiWidth(std::string_view bytes, Font font, double size);

}  // namespace ordovan::pdf
