// Writing the ZIP form described in zip.hpp (APPNOTE 6.3: local file header 4.3.7, central
// directory header 4.3.12, ZIP64 extra field 4.5.3, ZIP64 end of central directory record and
// locator 4.3.14-4.3.15, end of central directory record 4.3.16).

#include "deliverables/zip.hpp"

#include <zlib.h>

#include <algorithm>
#include <limits>

#include "deliverables/spill.hpp"
#include "deliverables/zip_format.hpp"

namespace ordovan::deliverables {
namespace {

using namespace zip_format;

constexpr std::uint16_t kVersion20 = 20;       // needed to extract: 2.0 (deflate)
constexpr std::uint16_t kVersion45 = 45;       // needed to extract: 4.5 (ZIP64)
constexpr std::uint16_t kFlagUtf8 = 1u << 11;  // language encoding flag (EFS)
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
void put64(std::string& out, std::uint64_t v) {
  put32(out, v & 0xFFFFFFFFull);
  put32(out, v >> 32);
}

bool over32(std::uint64_t v) {
  return v > kZip32MaxSize;
}
// A ZIP32 field's content: the value, or the marker that sends the reader to the ZIP64 field.
std::uint64_t field32(std::uint64_t v) {
  return over32(v) ? kMarker32 : v;
}

bool isAscii(std::string_view s) {
  return std::none_of(s.begin(), s.end(),
                      [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

std::uint32_t crc32Of(std::string_view bytes) {
  // crc32_z takes a size_t length, so no piecing is needed.
  return static_cast<std::uint32_t>(
      crc32_z(0L, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size()));
}

// Raw deflate (no zlib header), level 6, into `out` (replacing what it held).
void deflateInto(std::string_view in, std::string& out) {
  z_stream z{};
  if (deflateInit2(&z, kDeflateLevel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw ZipError("deflate could not be started");
  out.resize(deflateBound(
      &z, static_cast<uLong>(std::min<std::size_t>(in.size(), std::numeric_limits<uLong>::max()))));
  // uInt is 32 bits: feed and drain in pieces that fit.
  constexpr std::size_t kChunk = std::numeric_limits<uInt>::max() / 2;
  const auto* next = reinterpret_cast<const Bytef*>(in.data());
  std::size_t leftIn = in.size();
  std::size_t written = 0;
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

std::string localHeader(const ZipRecord& r, std::uint16_t date, std::uint16_t time) {
  // A local header carries both sizes or neither in its ZIP64 field.
  const bool zip64 = over32(r.size) || over32(r.compressed);
  std::string out;
  put32(out, kLocalHeaderSig);
  put16(out, zip64 ? kVersion45 : kVersion20);
  put16(out, r.flags);
  put16(out, kMethodDeflate);
  put16(out, time);
  put16(out, date);
  put32(out, r.crc);
  put32(out, zip64 ? kMarker32 : r.compressed);
  put32(out, zip64 ? kMarker32 : r.size);
  put16(out, static_cast<std::uint32_t>(r.name.size()));
  put16(out, zip64 ? 20 : 0);
  out += r.name;
  if (zip64) {
    put16(out, kZip64ExtraId);
    put16(out, 16);
    put64(out, r.size);
    put64(out, r.compressed);
  }
  return out;
}

std::string centralHeader(const ZipRecord& r, std::uint16_t date, std::uint16_t time) {
  std::string extra;
  for (const std::uint64_t v : {r.size, r.compressed, r.offset})
    if (over32(v)) put64(extra, v);
  const std::uint16_t version = extra.empty() ? kVersion20 : kVersion45;
  std::string out;
  put32(out, kCentralHeaderSig);
  put16(out, version);  // made by: high byte 0 = MS-DOS
  put16(out, version);  // needed to extract
  put16(out, r.flags);
  put16(out, kMethodDeflate);
  put16(out, time);
  put16(out, date);
  put32(out, r.crc);
  put32(out, field32(r.compressed));
  put32(out, field32(r.size));
  put16(out, static_cast<std::uint32_t>(r.name.size()));
  put16(out, extra.empty() ? 0 : static_cast<std::uint32_t>(4 + extra.size()));
  put16(out, 0);  // comment length
  put16(out, 0);  // disk number start
  put16(out, 0);  // internal attributes
  put32(out, 0);  // external attributes
  put32(out, field32(r.offset));
  out += r.name;
  if (!extra.empty()) {
    put16(out, kZip64ExtraId);
    put16(out, static_cast<std::uint32_t>(extra.size()));
    out += extra;
  }
  return out;
}

std::string endRecords(std::uint64_t count, std::uint64_t size, std::uint64_t offset) {
  const bool zip64 = count > kZip32MaxEntries || over32(size) || over32(offset);
  std::string out;
  if (zip64) {
    const std::uint64_t recordAt = offset + size;
    put32(out, kZip64EndSig);
    put64(out, 44);  // size of the rest of this record
    put16(out, kVersion45);
    put16(out, kVersion45);
    put32(out, 0);  // this disk
    put32(out, 0);  // disk with the central directory
    put64(out, count);
    put64(out, count);
    put64(out, size);
    put64(out, offset);
    put32(out, kZip64LocatorSig);
    put32(out, 0);  // disk with the ZIP64 end record
    put64(out, recordAt);
    put32(out, 1);  // total number of disks
  }
  const std::uint32_t count16 =
      count > kZip32MaxEntries ? kMarker16 : static_cast<std::uint32_t>(count);
  put32(out, kEndOfCentralSig);
  put16(out, 0);  // this disk
  put16(out, 0);  // disk with the central directory
  put16(out, count16);
  put16(out, count16);
  put32(out, field32(size));
  put32(out, field32(offset));
  put16(out, 0);  // comment length
  return out;
}

ZipWriter::ZipWriter(ByteSink sink, const LocalDateTime& modified)
    : sink_(std::move(sink)),
      date_(dosDate(modified)),
      time_(dosTime(modified)),
      central_(std::make_unique<Spill>()) {}

ZipWriter::~ZipWriter() = default;

void ZipWriter::emit(std::string_view bytes) {
  if (bytes.empty()) return;
  sink_(bytes);
  written_ += bytes.size();
}

ZipRecord ZipWriter::record(std::string_view name) const {
  if (finished_) throw ZipError("the archive is already finished");
  if (name.empty()) throw ZipError("an entry of the archive has no name");
  if (name.size() > kZipMaxNameBytes)
    throw ZipError("the entry name is longer than a ZIP file allows: " +
                   std::string(name.substr(0, 80)) + "…");
  ZipRecord r;
  r.name.assign(name);
  r.flags = isAscii(name) ? std::uint16_t{0} : kFlagUtf8;
  r.offset = written_;
  return r;
}

void ZipWriter::keep(const ZipRecord& r) {
  central_->append(centralHeader(r, date_, time_));
  ++entries_;
}

void ZipWriter::add(std::string_view name, std::string_view bytes) {
  ZipRecord r = record(name);
  r.crc = crc32Of(bytes);
  r.size = bytes.size();
  deflateInto(bytes, scratch_);
  r.compressed = scratch_.size();
  emit(localHeader(r, date_, time_));
  emit(scratch_);
  // A large entry's buffer is not kept for the small ones after it.
  if (scratch_.capacity() > (1u << 20)) std::string().swap(scratch_);
  keep(r);
}

void ZipWriter::addStreamed(std::string_view name, const EntryWriter& write) {
  ZipRecord r = record(name);
  z_stream z{};
  if (deflateInit2(&z, kDeflateLevel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw ZipError("deflate could not be started");
  struct End {
    z_stream& z;
    ~End() { deflateEnd(&z); }
  } end{z};
  Spill compressed;
  std::string out(64 * 1024, '\0');
  std::uint32_t crc = 0;
  // uInt is 32 bits: input is fed in pieces that fit.
  constexpr std::size_t kFeed = std::size_t{1} << 30;
  const auto feed = [&](std::string_view piece, int flush) {
    // zlib answers a null buffer with the CRC's initial value, so an empty piece is left out.
    if (!piece.empty())
      crc = static_cast<std::uint32_t>(
          crc32_z(crc, reinterpret_cast<const Bytef*>(piece.data()), piece.size()));
    r.size += piece.size();
    do {
      const std::size_t take = std::min(piece.size(), kFeed);
      const int mode = take == piece.size() ? flush : Z_NO_FLUSH;
      z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.data()));
      z.avail_in = static_cast<uInt>(take);
      int rc = Z_OK;
      do {
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = static_cast<uInt>(out.size());
        rc = deflate(&z, mode);
        if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) throw ZipError("deflate failed");
        compressed.append(std::string_view(out.data(), out.size() - z.avail_out));
      } while (z.avail_out == 0 || (mode == Z_FINISH && rc != Z_STREAM_END));
      piece.remove_prefix(take - z.avail_in);
    } while (!piece.empty());
  };
  write([&](std::string_view piece) {
    if (!piece.empty()) feed(piece, Z_NO_FLUSH);
  });
  feed({}, Z_FINISH);
  r.crc = crc;
  r.compressed = compressed.size();
  emit(localHeader(r, date_, time_));
  compressed.replay([&](std::string_view piece) { emit(piece); });
  keep(r);
}

void ZipWriter::finish() {
  if (finished_) throw ZipError("the archive is already finished");
  finished_ = true;
  const std::uint64_t centralOffset = written_;
  central_->replay([&](std::string_view piece) { emit(piece); });
  const std::uint64_t centralSize = written_ - centralOffset;
  emit(endRecords(entries_, centralSize, centralOffset));
  central_.reset();
}

std::string writeZip(const std::vector<ZipEntry>& entries, const LocalDateTime& modified) {
  std::string out;
  ZipWriter zip([&out](std::string_view piece) { out.append(piece); }, modified);
  for (const ZipEntry& e : entries) zip.add(e.name, e.bytes);
  zip.finish();
  return out;
}

}  // namespace ordovan::deliverables
