/*
 * Turns a Document into the bytes of a PDF file, built in memory. serialize reserves object
 * numbers, collects the opacities, writes fonts and resources, then has a ContentWriter turn each
 * page's operations into a compressed stream. FileWriter notes where each object starts so that
 * its finish can write the cross-reference table, which lets objects refer to numbers whose bodies
 * come later. encodeWinAnsi serves both measuring and drawing, so the same characters are dropped
 * in both.
 */
#include "deliverables/pdf_writer.hpp"

#include <zlib.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <stdexcept>

#include "text/hex.hpp"
#include "text/utf8.hpp"

namespace ordovan::pdf {
namespace {

// The characters above U+00FF that WinAnsi has a byte for (bytes 0x80-0x9F).
struct WinAnsiExtra {
  char32_t codePoint;
  unsigned char byte;
};
constexpr std::array<WinAnsiExtra, 27> kWinAnsiExtras{{
    {0x20AC, 0x80}, {0x201A, 0x82}, {0x0192, 0x83}, {0x201E, 0x84}, {0x2026, 0x85}, {0x2020, 0x86},
    {0x2021, 0x87}, {0x02C6, 0x88}, {0x2030, 0x89}, {0x0160, 0x8A}, {0x2039, 0x8B}, {0x0152, 0x8C},
    {0x017D, 0x8E}, {0x2018, 0x91}, {0x2019, 0x92}, {0x201C, 0x93}, {0x201D, 0x94}, {0x2022, 0x95},
    {0x2013, 0x96}, {0x2014, 0x97}, {0x02DC, 0x98}, {0x2122, 0x99}, {0x0161, 0x9A}, {0x203A, 0x9B},
    {0x0153, 0x9C}, {0x017E, 0x9E}, {0x0178, 0x9F},
}};

// Resource names of the fonts, in the order of the Font enum.
constexpr std::array<const char*, 4> kFontResource{"F1", "F2", "F3", "F4"};

// Numbers in content streams: integers bare, fractions with up to six decimals.
std::string num(double v) {
  // Rounding noise is taken off first, and a negative zero loses its sign: -1e-10 comes out as 0.
  if (std::fabs(v - std::round(v)) < 1e-9) {
    const double r = std::round(v);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.0f", r == 0 ? 0.0 : r);
    return buf;
  }
  char buf[48];
  // Fixed notation, because PDF numbers have no exponent form. 8.5 prints as 8.500000 and is
  // trimmed to 8.5; 0.0000002 prints as 0.000000, is trimmed to "0." and then loses its point.
  std::snprintf(buf, sizeof buf, "%.6f", v);
  std::string s = buf;
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

std::string rgb(const Rgb& c) {
  return num(c.r) + " " + num(c.g) + " " + num(c.b);
}

// The hex form needs no escaping, whatever bytes the text holds.
std::string hexString(std::string_view bytes) {
  std::string out = "<";
  out += text::hexEncode(bytes, text::HexCase::upper);
  out += '>';
  return out;
}

// A PDF text string: UTF-16BE with a byte-order mark, written in hex.
std::string textString(std::string_view utf8) {
  const std::string valid = text::repairUtf8(utf8);
  std::string be = "\xFE\xFF";
  auto unit = [&be](unsigned u) {
    be += static_cast<char>((u >> 8) & 0xFF);
    be += static_cast<char>(u & 0xFF);
  };
  for (std::size_t i = 0; i < valid.size();) {
    const char32_t c = text::decodeAt(valid, i);
    // Characters past U+FFFF take two units: U+1F600 leaves 0xF600, whose upper bits 0x3D give
    // 0xD83D and whose lower ten bits 0x200 give 0xDE00.
    if (c >= 0x10000) {
      const unsigned v = static_cast<unsigned>(c) - 0x10000;
      unit(0xD800 + (v >> 10));
      unit(0xDC00 + (v & 0x3FF));
    } else {
      unit(static_cast<unsigned>(c));
    }
  }
  return hexString(be);
}

// A PDF literal string for plain ASCII without delimiters (the dates).
std::string literalString(std::string_view ascii) {
  std::string out = "(";
  for (char ch : ascii) {
    if (ch == '(' || ch == ')' || ch == '\\') out += '\\';
    out += ch;
  }
  out += ')';
  return out;
}

std::string deflate(const std::string& data) {
  // compressBound gives the worst case, so the buffer is large enough; compress2 then sets size to
  // the bytes used, and the resize cuts off the rest.
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::string out(size, '\0');
  const int rc = compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                           reinterpret_cast<const Bytef*>(data.data()),
                           static_cast<uLong>(data.size()), Z_BEST_COMPRESSION);
  if (rc != Z_OK) throw std::runtime_error("could not compress a PDF content stream");
  out.resize(size);
  return out;
}

// Visitor for one page's operations, appending to out. Each text opacity below 1 must already be a
// key of opacityStates, since at() throws otherwise.
struct ContentWriter {
  const std::map<double, int>& opacityStates;
  std::string out;

  void operator()(const TextOp& op) {
    const std::string bytes = encodeWinAnsi(op.text);
    // Returns before a q is written, so the q and Q operators stay paired.
    if (bytes.empty()) return;
    const bool translucent = op.opacity < 1;
    if (translucent) out += "q /GS" + std::to_string(opacityStates.at(op.opacity)) + " gs\n";
    // The colour of opaque text stays set after ET; this does not leak into later drawing because
    // each operation sets its own colour before it paints.
    out += "BT /" + std::string(kFontResource[static_cast<int>(op.font)]) + " " + num(op.size) +
           " Tf " + rgb(op.color) + " rg " + num(op.x) + " " + num(op.y) + " Td " +
           hexString(bytes) + " Tj ET\n";
    if (translucent) out += "Q\n";
  }
  void operator()(const LineOp& op) {
    out += "q " + rgb(op.color) + " RG " + num(op.thickness) + " w 0 J " + num(op.x1) + " " +
           num(op.y1) + " m " + num(op.x2) + " " + num(op.y2) + " l S Q\n";
  }
  void operator()(const RectOp& op) {
    out += "q " + rgb(op.color) + " rg " + num(op.x) + " " + num(op.y) + " " + num(op.width) + " " +
           num(op.height) + " re f Q\n";
  }
};

// Object n has its byte offset in offsets_[n - 1]. Every reserved number must be put before
// finish, or its table entry would keep the offset 0.
class FileWriter {
 public:
  // The second line is a PDF comment with bytes above 127, which marks the file as binary for
  // tools that would otherwise treat it as text.
  FileWriter() { out_ = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n"; }

  // Reserves an object number, to be written later with put().
  int reserve() {
    offsets_.push_back(0);
    return static_cast<int>(offsets_.size());
  }
  void put(int id, const std::string& body) {
    // Taken before the append, because the offset must point at the object's number.
    offsets_[static_cast<std::size_t>(id - 1)] = out_.size();
    out_ += std::to_string(id) + " 0 obj\n" + body + "\nendobj\n";
  }
  void putStream(int id, const std::string& raw) {
    const std::string packed = deflate(raw);
    put(id, "<< /Length " + std::to_string(packed.size()) + " /Filter /FlateDecode >>\nstream\n" +
                packed + "\nendstream");
  }
  std::string finish(int root, int info) {
    const std::size_t xref = out_.size();
    // One more than the reserved objects, for the free entry 0 that opens the table.
    const std::size_t count = offsets_.size() + 1;
    out_ += "xref\n0 " + std::to_string(count) + "\n0000000000 65535 f \n";
    char entry[32];
    for (std::size_t off : offsets_) {
      // Each entry has to be exactly 20 bytes, counting the blank before the line feed, because
      // readers find an entry by its position.
      std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", off);
      out_ += entry;
    }
    out_ += "trailer\n<< /Size " + std::to_string(count) + " /Root " + ref(root) + " /Info " +
            ref(info) + " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    // Moves the buffer out, so the writer is spent after this call.
    return std::move(out_);
  }
  static std::string ref(int id) { return std::to_string(id) + " 0 R"; }

 private:
  std::string out_;
  std::vector<std::size_t> offsets_;
};

}  // namespace

std::string encodeWinAnsi(std::string_view utf8) {
  const std::string valid = text::repairUtf8(utf8);
  std::string out;
  out.reserve(valid.size());
  for (std::size_t i = 0; i < valid.size();) {
    const char32_t c = text::decodeAt(valid, i);
    if (c == U'\t' || c == U'\n' || c == U'\r') {
      out += ' ';
    } else if ((c >= 0x20 && c <= 0x7E) || (c >= 0xA0 && c <= 0xFF)) {
      // In these ranges the WinAnsi byte equals the code point: U+00E9 becomes 0xE9.
      out += static_cast<char>(c);
    } else {
      for (const WinAnsiExtra& e : kWinAnsiExtras) {
        if (e.codePoint == c) {
          out += static_cast<char>(e.byte);
          break;
        }
      }
    }
  }
  return out;
}

double textWidth(std::string_view utf8, Font font, double size) {
  return winAnsiWidth(encodeWinAnsi(utf8), font, size);
}

std::optional<std::string> pdfDate(std::string_view iso) {
  // YYYY-MM-DDTHH:MM:SS, optional fraction, then Z.
  auto digits = [&iso](std::size_t at, std::size_t n) {
    if (at + n > iso.size()) return false;
    for (std::size_t k = at; k < at + n; ++k) {
      if (iso[k] < '0' || iso[k] > '9') return false;
    }
    return true;
  };
  // The length is tested first, so the fixed positions here and index 19 below exist.
  if (iso.size() < 20 || !digits(0, 4) || iso[4] != '-' || !digits(5, 2) || iso[7] != '-' ||
      !digits(8, 2) || iso[10] != 'T' || !digits(11, 2) || iso[13] != ':' || !digits(14, 2) ||
      iso[16] != ':' || !digits(17, 2)) {
    return std::nullopt;
  }
  std::size_t k = 19;
  if (iso[k] == '.') {
    // A fraction needs at least one digit and is cut off, not rounded: 09.999 stays second 09.
    ++k;
    const std::size_t start = k;
    while (k < iso.size() && iso[k] >= '0' && iso[k] <= '9') ++k;
    if (k == start) return std::nullopt;
  }
  // The length test has to come first: when the text ends right after the fraction, k equals its
  // size and iso[k] must not be read.
  if (k + 1 != iso.size() || iso[k] != 'Z') return std::nullopt;
  std::string out = "D:";
  out.append(iso.substr(0, 4)).append(iso.substr(5, 2)).append(iso.substr(8, 2));
  out.append(iso.substr(11, 2)).append(iso.substr(14, 2)).append(iso.substr(17, 2));
  out += 'Z';
  return out;
}

std::string serialize(const Document& doc) {
  FileWriter file;
  // The fixed numbers are catalog 1, page tree 2, fonts 3 to 6 and information 7. The tree is
  // reserved early because each page names it as parent, while its own body needs the numbers of
  // all pages.
  const int catalog = file.reserve();
  const int pagesRoot = file.reserve();
  std::array<int, 4> fonts{};
  for (int& f : fonts) f = file.reserve();
  const int info = file.reserve();

  // One graphics state per distinct fill opacity below 1.
  std::map<double, int> opacityStates;
  // This pass must finish before page content is written, as ContentWriter looks the opacities up.
  // The exact doubles are the keys, so equal values share one state.
  for (const Page& page : doc.pages) {
    for (const DrawOp& op : page.ops) {
      if (const auto* t = std::get_if<TextOp>(&op); t && t->opacity < 1) {
        opacityStates.emplace(t->opacity, 0);
      }
    }
  }
  std::string extGStates;
  int n = 0;
  // The map is ordered by opacity, so 0.5 and 0.8 become GS1 and GS2 whichever is drawn first.
  for (auto& [opacity, index] : opacityStates) {
    index = ++n;
    const int id = file.reserve();
    file.put(id, "<< /Type /ExtGState /ca " + num(opacity) + " >>");
    extGStates += " /GS" + std::to_string(index) + " " + FileWriter::ref(id);
  }

  for (std::size_t i = 0; i < fonts.size(); ++i) {
    // The index i is both a Font value and a position in fonts, which the loop below pairs with
    // kFontResource, so the enum and that table must keep the same order.
    file.put(fonts[i], "<< /Type /Font /Subtype /Type1 /BaseFont /" +
                           std::string(fontMetrics(static_cast<Font>(i)).baseFont) +
                           " /Encoding /WinAnsiEncoding >>");
  }
  std::string resources = "<< /Font <<";
  for (std::size_t i = 0; i < fonts.size(); ++i) {
    resources += " /" + std::string(kFontResource[i]) + " " + FileWriter::ref(fonts[i]);
  }
  resources += " >>";
  if (!extGStates.empty()) resources += " /ExtGState <<" + extGStates + " >>";
  resources += " >>";

  std::string kids;
  for (const Page& page : doc.pages) {
    const int pageId = file.reserve();
    const int contentId = file.reserve();
    ContentWriter content{opacityStates, {}};
    // content is passed as an lvalue, so the operations gather in one string in drawing order.
    for (const DrawOp& op : page.ops) std::visit(content, op);
    file.putStream(contentId, content.out);
    file.put(pageId, "<< /Type /Page /Parent " + FileWriter::ref(pagesRoot) + " /MediaBox [0 0 " +
                         num(page.width) + " " + num(page.height) + "] /Resources " + resources +
                         " /Contents " + FileWriter::ref(contentId) + " >>");
    if (!kids.empty()) kids += ' ';
    kids += FileWriter::ref(pageId);
  }
  file.put(pagesRoot, "<< /Type /Pages /Kids [" + kids + "] /Count " +
                          std::to_string(doc.pages.size()) + " >>");
  file.put(catalog, "<< /Type /Catalog /Pages " + FileWriter::ref(pagesRoot) + " >>");

  std::string infoDict = "<<";
  // Empty fields are left out of the dictionary instead of being written as empty strings.
  if (!doc.info.title.empty()) infoDict += " /Title " + textString(doc.info.title);
  if (!doc.info.producer.empty()) infoDict += " /Producer " + textString(doc.info.producer);
  if (!doc.info.creator.empty()) infoDict += " /Creator " + textString(doc.info.creator);
  if (!doc.info.creationDate.empty()) {
    infoDict += " /CreationDate " + literalString(doc.info.creationDate);
  }
  if (!doc.info.modDate.empty()) infoDict += " /ModDate " + literalString(doc.info.modDate);
  infoDict += " >>";
  file.put(info, infoDict);
  return file.finish(catalog, info);
}

}  // namespace ordovan::pdf
