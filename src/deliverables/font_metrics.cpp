/*
 * Measures WinAnsi text in thousandths of an em by adding each byte's advance and its kerning with
 * the next byte, then scales the sum to points.
 */
#include "deliverables/font_metrics.hpp"

#include <algorithm>

namespace ordovan::pdf {

int kerning(Font font, unsigned char left, unsigned char right) {
  const FontMetrics& m = fontMetrics(font);
  const unsigned key = static_cast<unsigned>(left) * 256u + right;
  const KernPair* end = m.kerns + m.kernCount;
  // The search stops at the first key not below the wanted one, so a missing pair lands on a
  // larger key or on end.
  const KernPair* it =
      std::lower_bound(m.kerns, end, key, [](const KernPair& p, unsigned k) { return p.pair < k; });
  return it != end && it->pair == key ? it->amount : 0;
}

long winAnsiUnits(std::string_view bytes, Font font) {
  const FontMetrics& m = fontMetrics(font);
  long units = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    units += m.widths[c];
    if (i + 1 < bytes.size()) units += kerning(font, c, static_cast<unsigned char>(bytes[i + 1]));
  }
  return units;
}

double winAnsiWidth(std::string_view bytes, Font font, double size) {
  return static_cast<double>(winAnsiUnits(bytes, font)) * size / 1000.0;
}

}  // namespace ordovan::pdf
