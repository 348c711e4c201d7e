// Reading ZIP files that may come from anywhere. Every field is checked against the bytes that
// are really there before it is used; what the writer never produces (encryption, several
// disks, methods other than stored and deflate) is refused with a plain message. ZIP64 is read
// wherever a ZIP32 field holds its all-ones marker, and only there.

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "deliverables/zip.hpp"
#include "deliverables/zip_format.hpp"
#include "text/file_calls.hpp"

namespace ordovan::deliverables {
namespace {

using namespace zip_format;

constexpr std::size_t kEndOfCentralSize = 22;
constexpr std::size_t kZip64EndSize = 56;
constexpr std::size_t kZip64LocatorSize = 20;
constexpr std::size_t kCentralHeaderSize = 46;
constexpr std::size_t kLocalHeaderSize = 30;
constexpr std::size_t kMaxCommentSize = 0xFFFF;
// How much of the central directory, or of an entry's data, is read at a time.
constexpr std::size_t kPiece = std::size_t{1} << 20;

std::uint32_t get16(std::string_view s, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(s[at])) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 1])) << 8;
}
std::uint32_t get32(std::string_view s, std::size_t at) {
  return get16(s, at) | get16(s, at + 2) << 16;
}
std::uint64_t get64(std::string_view s, std::size_t at) {
  return get32(s, at) | static_cast<std::uint64_t>(get32(s, at + 4)) << 32;
}

// Whether [at, at + length) lies inside a buffer of `size` bytes, without overflow.
bool inside(std::uint64_t at, std::uint64_t length, std::uint64_t size) {
  return at <= size && length <= size - at;
}

class MemorySource final : public ZipSource {
 public:
  explicit MemorySource(std::string_view bytes) : bytes_(bytes) {}
  std::uint64_t size() const override { return bytes_.size(); }
  std::string_view read(std::uint64_t at, std::size_t length, std::string&) const override {
    return bytes_.substr(static_cast<std::size_t>(at), length);
  }

 private:
  std::string_view bytes_;
};

class FileSource final : public ZipSource {
 public:
  FileSource(text::file_calls::Handle fd, std::uint64_t size) : fd_(fd), size_(size) {}
  ~FileSource() override { text::file_calls::close(fd_); }
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;
  std::uint64_t size() const override { return size_; }
  std::string_view read(std::uint64_t at, std::size_t length, std::string& buffer) const override {
    buffer.resize(length);
    std::size_t got = 0;
    while (got < length) {
      int error = 0;
      const long long n =
          text::file_calls::readAt(fd_, at + got, buffer.data() + got, length - got, error);
      if (n < 0) throw ZipError(std::string("the archive cannot be read: ") + std::strerror(error));
      if (n == 0) throw ZipError("the archive ends before its recorded size (truncated?)");
      got += static_cast<std::size_t>(n);
    }
    return buffer;
  }

 private:
  text::file_calls::Handle fd_;
  std::uint64_t size_;
};

// The end record's offset: it stands in the last 64 KiB and 22 bytes, read at once.
std::uint64_t findEndOfCentral(const ZipSource& src) {
  const std::uint64_t size = src.size();
  if (size < kEndOfCentralSize) throw ZipError("not a ZIP file (too short)");
  const std::uint64_t start =
      size > kEndOfCentralSize + kMaxCommentSize ? size - kEndOfCentralSize - kMaxCommentSize : 0;
  std::string buffer;
  const std::string_view a = src.read(start, static_cast<std::size_t>(size - start), buffer);
  const std::size_t last = a.size() - kEndOfCentralSize;
  for (std::size_t at = last + 1; at-- > 0;) {
    if (get32(a, at) == kEndOfCentralSig && at + kEndOfCentralSize + get16(a, at + 20) <= a.size())
      return start + at;
  }
  throw ZipError("not a ZIP file (no end of central directory record)");
}

// The bytes [at, at + length) of a stretch of the archive read a window at a time, in order.
class Window {
 public:
  Window(const ZipSource& src, std::uint64_t end) : src_(src), end_(end) {}
  // The view starts at `at`; false when the stretch ends before `length` more bytes.
  bool get(std::uint64_t at, std::size_t length, std::string_view& out) {
    if (!inside(at, length, end_)) return false;
    if (at < from_ || at + length > from_ + held_.size()) {
      const std::size_t take =
          static_cast<std::size_t>(std::min<std::uint64_t>(std::max(length, kPiece), end_ - at));
      held_ = src_.read(at, take, buffer_);
      from_ = at;
    }
    out = held_.substr(static_cast<std::size_t>(at - from_), length);
    return true;
  }

 private:
  const ZipSource& src_;
  std::uint64_t end_;
  std::uint64_t from_ = 0;
  std::string_view held_;
  std::string buffer_;
};

std::string shown(std::string_view name) {
  std::string out;
  for (char c : name.substr(0, 120)) out.push_back(static_cast<unsigned char>(c) < 0x20 ? '?' : c);
  return out;
}

// Where the central directory is, from the end records.
struct Directory {
  std::uint64_t count = 0;
  std::uint64_t size = 0;
  std::uint64_t offset = 0;
  std::uint64_t end = 0;  // the first byte after the entries' data and the directory
};

Directory findDirectory(const ZipSource& src) {
  const std::uint64_t eocd = findEndOfCentral(src);
  std::string buffer;
  const std::string_view e = src.read(eocd, kEndOfCentralSize, buffer);
  Directory d;
  std::uint64_t disk = get16(e, 4);
  std::uint64_t centralDisk = get16(e, 6);
  std::uint64_t countHere = get16(e, 8);
  d.count = get16(e, 10);
  d.size = get32(e, 12);
  d.offset = get32(e, 16);
  d.end = eocd;
  if (countHere == kMarker16 || d.count == kMarker16 || d.size == kMarker32 ||
      d.offset == kMarker32) {
    // ZIP64: the locator stands right before the ZIP32 end record and points at the ZIP64 one.
    std::string locatorBuffer;
    const std::string_view l =
        eocd < kZip64LocatorSize
            ? std::string_view()
            : src.read(eocd - kZip64LocatorSize, kZip64LocatorSize, locatorBuffer);
    if (l.size() < kZip64LocatorSize || get32(l, 0) != kZip64LocatorSig)
      throw ZipError("the ZIP64 end of central directory locator is missing");
    const std::uint64_t locator = eocd - kZip64LocatorSize;
    if (get32(l, 4) != 0 || get32(l, 16) != 1)
      throw ZipError("archives split over several files are not supported");
    const std::uint64_t record = get64(l, 8);
    std::string recordBuffer;
    if (!inside(record, kZip64EndSize, locator))
      throw ZipError("the ZIP64 end of central directory record is missing or damaged");
    const std::string_view r = src.read(record, kZip64EndSize, recordBuffer);
    if (get32(r, 0) != kZip64EndSig)
      throw ZipError("the ZIP64 end of central directory record is missing or damaged");
    disk = get32(r, 16);
    centralDisk = get32(r, 20);
    countHere = get64(r, 24);
    d.count = get64(r, 32);
    d.size = get64(r, 40);
    d.offset = get64(r, 48);
    d.end = record;
  }
  if (disk != 0 || centralDisk != 0 || countHere != d.count)
    throw ZipError("archives split over several files are not supported");
  if (!inside(d.offset, d.size, d.end))
    throw ZipError("the central directory lies outside the file (truncated?)");
  return d;
}

// Replaces the all-ones fields of a central directory header with their values from its ZIP64
// extra field, which holds them in this order: size, compressed size, offset.
void readZip64Extra(std::string_view extra, ZipEntryInfo& e, const std::string& label) {
  std::uint64_t* wanted[] = {&e.size, &e.compressedSize, &e.localHeaderOffset};
  std::size_t at = 0;
  while (at + 4 <= extra.size()) {
    const std::uint32_t id = get16(extra, at);
    const std::size_t length = get16(extra, at + 2);
    if (length > extra.size() - at - 4) break;
    if (id == kZip64ExtraId) {
      std::size_t field = at + 4;
      for (std::uint64_t* v : wanted) {
        if (*v != kMarker32) continue;
        if (field + 8 > at + 4 + length) throw ZipError(label + ": its ZIP64 field is too short");
        *v = get64(extra, field);
        field += 8;
      }
      return;
    }
    at += 4 + length;
  }
  throw ZipError(label + " needs a ZIP64 field it does not have");
}

}  // namespace

std::unique_ptr<ZipSource> zipFile(const std::string& path) {
  // Without waiting: a FIFO given as the bundle is refused below instead of waiting for a writer.
  std::uint64_t size = 0;
  int error = 0;
  const text::file_calls::Handle fd = text::file_calls::openRegularFile(path, size, error);
  if (fd == text::file_calls::kNoHandle && error != 0)
    throw ZipError("cannot read " + path + ": " + std::strerror(error));
  if (fd == text::file_calls::kNoHandle)
    throw ZipError("cannot read " + path + ": not a regular file");
  return std::make_unique<FileSource>(fd, size);
}

std::unique_ptr<ZipSource> zipBytes(std::string_view bytes) {
  return std::make_unique<MemorySource>(bytes);
}

std::vector<ZipEntryInfo> listZip(std::string_view a, const ZipReadLimits& limits) {
  return listZip(MemorySource(a), limits);
}

std::vector<ZipEntryInfo> listZip(const ZipSource& src, const ZipReadLimits& limits) {
  const Directory dir = findDirectory(src);
  const std::uint64_t count = dir.count;
  const std::uint64_t centralOffset = dir.offset;
  if (count > limits.maxEntries) throw ZipError("the archive holds more entries than allowed");
  // Every entry needs a header of its own in the directory: a count the directory cannot hold
  // is refused before anything is reserved for it.
  if (count > dir.size / kCentralHeaderSize)
    throw ZipError("the central directory is too small for its " + std::to_string(count) +
                   " entries");

  std::vector<ZipEntryInfo> entries;
  entries.reserve(static_cast<std::size_t>(count));
  std::uint64_t total = 0;
  std::uint64_t at = centralOffset;
  const std::uint64_t centralEnd = centralOffset + dir.size;
  Window central(src, centralEnd);
  std::string localBuffer;
  for (std::uint64_t i = 0; i < count; ++i) {
    std::string_view h;
    if (!central.get(at, kCentralHeaderSize, h) || get32(h, 0) != kCentralHeaderSig)
      throw ZipError("the central directory is damaged at entry " + std::to_string(i + 1));
    ZipEntryInfo e;
    e.flags = static_cast<std::uint16_t>(get16(h, 8));
    e.method = static_cast<std::uint16_t>(get16(h, 10));
    e.modTime = static_cast<std::uint16_t>(get16(h, 12));
    e.modDate = static_cast<std::uint16_t>(get16(h, 14));
    e.crc32 = get32(h, 16);
    e.compressedSize = get32(h, 20);
    e.size = get32(h, 24);
    const std::size_t nameLength = get16(h, 28);
    const std::size_t extraLength = get16(h, 30);
    const std::size_t commentLength = get16(h, 32);
    e.localHeaderOffset = get32(h, 42);
    const std::uint32_t diskStart = get16(h, 34);
    const std::size_t recordLength = kCentralHeaderSize + nameLength + extraLength + commentLength;
    std::string_view record;
    if (!central.get(at, recordLength, record))
      throw ZipError("the central directory is damaged at entry " + std::to_string(i + 1));
    e.name.assign(record.substr(kCentralHeaderSize, nameLength));
    const std::string_view extra = record.substr(kCentralHeaderSize + nameLength, extraLength);
    at += recordLength;

    const std::string label = "entry " + std::to_string(i + 1) + " (" + shown(e.name) + ")";
    if (e.name.empty() || e.name.find('\0') != std::string::npos)
      throw ZipError(label + " has an empty or malformed name");
    if (diskStart != 0) throw ZipError("archives split over several files are not supported");
    if (e.compressedSize == kMarker32 || e.size == kMarker32 || e.localHeaderOffset == kMarker32)
      readZip64Extra(extra, e, label);
    if (e.flags & 0x0001) throw ZipError(label + " is encrypted");
    if (e.method != 0 && e.method != 8)
      throw ZipError(label + " uses compression method " + std::to_string(e.method) +
                     " (only stored and deflate are supported)");
    if (e.method == 0 && e.compressedSize != e.size)
      throw ZipError(label + " is stored but its two sizes differ");
    if (e.size > limits.maxEntryBytes) throw ZipError(label + " is larger than allowed");
    total += e.size;
    if (total > limits.maxTotalBytes)
      throw ZipError("the archive's content is larger than allowed");

    if (!inside(e.localHeaderOffset, kLocalHeaderSize, centralOffset))
      throw ZipError(label + ": its local header is missing or damaged");
    const std::uint64_t local = e.localHeaderOffset;
    const std::string_view lh = src.read(local, kLocalHeaderSize, localBuffer);
    if (get32(lh, 0) != kLocalHeaderSig)
      throw ZipError(label + ": its local header is missing or damaged");
    const std::size_t localName = get16(lh, 26);
    const std::size_t localExtra = get16(lh, 28);
    if (!inside(local, kLocalHeaderSize + localName + localExtra, centralOffset) ||
        src.read(local + kLocalHeaderSize, localName, localBuffer) != e.name)
      throw ZipError(label + ": its local header does not match the central directory");
    e.dataOffset = local + kLocalHeaderSize + localName + localExtra;
    if (!inside(e.dataOffset, e.compressedSize, centralOffset))
      throw ZipError(label + ": its data runs past the end of the file (truncated?)");
    entries.push_back(std::move(e));
  }

  // Entries that share bytes are the trick behind "overlapping" ZIP bombs; a bundle never has them.
  std::vector<const ZipEntryInfo*> byOffset;
  byOffset.reserve(entries.size());
  for (const ZipEntryInfo& e : entries) byOffset.push_back(&e);
  std::sort(byOffset.begin(), byOffset.end(), [](const ZipEntryInfo* x, const ZipEntryInfo* y) {
    return x->localHeaderOffset < y->localHeaderOffset;
  });
  for (std::size_t i = 1; i < byOffset.size(); ++i) {
    if (byOffset[i - 1]->dataOffset + byOffset[i - 1]->compressedSize >
        byOffset[i]->localHeaderOffset)
      throw ZipError("entries " + shown(byOffset[i - 1]->name) + " and " +
                     shown(byOffset[i]->name) + " overlap");
  }
  return entries;
}

void readZipEntry(std::string_view a, const ZipEntryInfo& e,
                  const std::function<void(std::string_view)>& sink) {
  readZipEntry(MemorySource(a), e, sink);
}

void readZipEntry(const ZipSource& src, const ZipEntryInfo& e,
                  const std::function<void(std::string_view)>& sink) {
  if (!inside(e.dataOffset, e.compressedSize, src.size()))
    throw ZipError(shown(e.name) + ": its data runs past the end of the file");
  // The compressed data a piece at a time.
  std::string buffer;
  std::uint64_t read = 0;
  const auto next = [&]() -> std::string_view {
    const auto take =
        static_cast<std::size_t>(std::min<std::uint64_t>(e.compressedSize - read, kPiece));
    const std::string_view piece = src.read(e.dataOffset + read, take, buffer);
    read += take;
    return piece;
  };
  uLong crc = crc32_z(0L, Z_NULL, 0);
  std::uint64_t produced = 0;
  auto emit = [&](std::string_view piece) {
    produced += piece.size();
    if (produced > e.size)
      throw ZipError(shown(e.name) + " holds more bytes than its declared size");
    crc = crc32_z(crc, reinterpret_cast<const Bytef*>(piece.data()), piece.size());
    sink(piece);
  };

  if (e.method == 0) {
    while (read < e.compressedSize) emit(next());
  } else {
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) throw ZipError("inflate could not be started");
    std::array<char, 64 * 1024> out{};
    int rc = Z_OK;
    try {
      while (rc != Z_STREAM_END) {
        if (z.avail_in == 0 && read < e.compressedSize) {
          const std::string_view piece = next();
          z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.data()));
          z.avail_in = static_cast<uInt>(piece.size());
        }
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = static_cast<uInt>(out.size());
        rc = inflate(&z, Z_NO_FLUSH);
        const std::size_t got = out.size() - z.avail_out;
        if (got > 0) emit(std::string_view(out.data(), got));
        if (rc == Z_BUF_ERROR && z.avail_in == 0 && read == e.compressedSize)
          throw ZipError(shown(e.name) + ": its compressed data ends too soon");
        if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR)
          throw ZipError(shown(e.name) + ": its compressed data is damaged");
      }
    } catch (...) {
      inflateEnd(&z);
      throw;
    }
    inflateEnd(&z);
  }
  if (produced != e.size)
    throw ZipError(shown(e.name) + " holds fewer bytes than its declared size");
  if (static_cast<std::uint32_t>(crc) != e.crc32)
    throw ZipError(shown(e.name) + " fails its CRC-32 check");
}

std::string readZipEntry(std::string_view archive, const ZipEntryInfo& entry) {
  return readZipEntry(MemorySource(archive), entry);
}

std::string readZipEntry(const ZipSource& archive, const ZipEntryInfo& entry) {
  std::string out;
  out.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(entry.size, 64u << 20)));
  readZipEntry(archive, entry, [&](std::string_view piece) { out.append(piece); });
  return out;
}

}  // namespace ordovan::deliverables
