// Writing the ZIP form described in zip.hpp (APPNOTE 6.3: local file header 4.3.7, central
// directory header 4.3.12, end of central directory record 4.3.16).

#include "deliverables/zip.hpp"

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace ordovan::deliverables {
namespace {

constexpr std::uint32_t kLocalHeaderSig = 0x04034b50;
constexpr std::uint32_t kCentralHeaderSig = 0x02014b50;
constexpr std::uint32_t kEndOfCentralSig = 0x06054b50;
constexpr std::uint16_t kVersion20 = 20;          // needed to extract: 2.0 (deflate)
constexpr std::uint16_t kMadeByMsDos20 = 20;      // high byte 0 = MS-DOS, low byte 20 = 2.0
constexpr std::uint16_t kFlagUtf8 = 1u << 11;     // language encoding flag (EFS)
constexpr std::uint16_t kMethodDeflate = 8;
constexpr int kDeflateLevel = 6;

void put16(std::string& out, std::uint32_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void put32(std::string& out, std::uint64_t v) {
  put16(out, static_cast<std::uint32_t>(v & 0xFFFF));
  put16(out, static_cast<std::uint32_t>((v >> 16) & 0xFFFF));
}

bool isAscii(std::string_view s) {
  return std::none_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

std::uint32_t crc32Of(std::string_view bytes) {
  return static_cast<std::uint32_t>(
      crc32_z(0L, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size()));
}

// Raw deflate (no zlib header), level 6, appended to `out`.
void deflateInto(std::string_view in, std::string& out) {
  z_stream z{};
  if (deflateInit2(&z, kDeflateLevel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw ZipError("deflate could not be started");
  const std::size_t start = out.size();
  out.resize(start + deflateBound(&z, static_cast<uLong>(in.size())));
  // uInt is 32 bits: feed and drain in pieces that fit.
  constexpr std::size_t kChunk = std::numeric_limits<uInt>::max() / 2;
  const auto* next = reinterpret_cast<const Bytef*>(in.data());
  std::size_t leftIn = in.size();
  std::size_t written = start;
  int rc = Z_OK;
  while (rc != Z_STREAM_END) {
    const std::size_t takeIn = std::min(leftIn, kChunk);
    z.next_in = const_cast<Bytef*>(next);
    z.avail_in = static_cast<uInt>(takeIn);
    if (out.size() - written < 64) out.resize(out.size() + 64 * 1024);
    const std::size_t room = std::min(out.size() - written, kChunk);
    z.next_out = reinterpret_cast<Bytef*>(out.data() + written);
    z.avail_out = static_cast<uInt>(room);
    rc = deflate(&z, leftIn == takeIn ? Z_FINISH : Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) {
      deflateEnd(&z);
      throw ZipError("deflate failed");
    }
    const std::size_t consumed = takeIn - z.avail_in;
    next += consumed;
    leftIn -= consumed;
    written += room - z.avail_out;
  }
  deflateEnd(&z);
  out.resize(written);
}

struct CentralRecord {
  std::uint16_t flags;
  std::uint32_t crc;
  std::uint64_t compressed;
  std::uint64_t size;
  std::uint64_t offset;
};

}  // namespace

std::uint16_t dosDate(const LocalDateTime& t) {
  if (t.year < kZipFirstYear || t.year > kZipLastYear)
    throw ZipError("the modification year " + std::to_string(t.year) +
                   " cannot be stored in a ZIP file (1980 to 2099 only)");
  return static_cast<std::uint16_t>(((t.year - 1980) << 9) | (t.month << 5) | t.day);
}

std::uint16_t dosTime(const LocalDateTime& t) {
  return static_cast<std::uint16_t>((t.hour << 11) | (t.minute << 5) | (t.second / 2));
}

std::string writeZip(const std::vector<ZipEntry>& entries, const LocalDateTime& modified) {
  const std::uint16_t date = dosDate(modified);
  const std::uint16_t time = dosTime(modified);
  if (entries.size() > kZipMaxEntries)
    throw ZipError("a ZIP file holds at most " + std::to_string(kZipMaxEntries) + " entries");
  // Refuse what cannot be written before spending time on compression.
  for (const ZipEntry& e : entries) {
    if (e.name.size() > kZipMaxNameBytes)
      throw ZipError("the entry name is longer than a ZIP file allows: " + e.name.substr(0, 80) + "…");
    if (e.bytes.size() > kZipMaxSize)
      throw ZipError("the file " + e.name + " is too large for a ZIP file (4 GiB or more)");
  }

  std::string out;
  std::vector<CentralRecord> central;
  central.reserve(entries.size());
  for (const ZipEntry& e : entries) {
    const std::uint64_t offset = out.size();
    if (offset > kZipMaxSize) throw ZipError("the bundle is too large for a ZIP file (4 GiB or more)");
    const CentralRecord rec{isAscii(e.name) ? std::uint16_t{0} : kFlagUtf8, crc32Of(e.bytes), 0,
                            e.bytes.size(), offset};
    put32(out, kLocalHeaderSig);
    put16(out, kVersion20);
    put16(out, rec.flags);
    put16(out, kMethodDeflate);
    put16(out, time);
    put16(out, date);
    put32(out, rec.crc);
    const std::size_t compressedAt = out.size();
    put32(out, 0);  // compressed size, filled in below
    put32(out, rec.size);
    put16(out, static_cast<std::uint32_t>(e.name.size()));
    put16(out, 0);  // no extra field
    out += e.name;
    const std::size_t dataAt = out.size();
    deflateInto(e.bytes, out);
    const std::uint64_t compressed = out.size() - dataAt;
    if (compressed > kZipMaxSize)
      throw ZipError("the file " + e.name + " is too large for a ZIP file once compressed");
    std::string patch;
    put32(patch, compressed);
    out.replace(compressedAt, 4, patch);
    central.push_back(rec);
    central.back().compressed = compressed;
  }

  const std::uint64_t centralOffset = out.size();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const CentralRecord& r = central[i];
    put32(out, kCentralHeaderSig);
    put16(out, kMadeByMsDos20);
    put16(out, kVersion20);
    put16(out, r.flags);
    put16(out, kMethodDeflate);
    put16(out, time);
    put16(out, date);
    put32(out, r.crc);
    put32(out, r.compressed);
    put32(out, r.size);
    put16(out, static_cast<std::uint32_t>(entries[i].name.size()));
    put16(out, 0);  // extra field length
    put16(out, 0);  // comment length
    put16(out, 0);  // disk number start
    put16(out, 0);  // internal attributes
    put32(out, 0);  // external attributes
    put32(out, r.offset);
    out += entries[i].name;
  }
  const std::uint64_t centralSize = out.size() - centralOffset;
  if (centralOffset > kZipMaxSize || centralSize > kZipMaxSize)
    throw ZipError("the bundle is too large for a ZIP file (4 GiB or more)");
  put32(out, kEndOfCentralSig);
  put16(out, 0);  // this disk
  put16(out, 0);  // disk with the central directory
  put16(out, static_cast<std::uint32_t>(entries.size()));
  put16(out, static_cast<std::uint32_t>(entries.size()));
  put32(out, centralSize);
  put32(out, centralOffset);
  put16(out, 0);  // comment length
  return out;
}

}  // namespace ordovan::deliverables
