// The ZIP container of the deliverable bundles, written and read by the product itself.
// Writing produces exactly one form: deflate (level 6, raw zlib) for every entry, CRC-32 and
// sizes in the local header, no data descriptors, no extra fields, no comments,
// "version 2.0 made on MS-DOS", external attributes zero, bit 11 only on non-ASCII names.
// An archive that outgrows a ZIP32 field (65,535 entries or more, 4 GiB or more) carries ZIP64
// records exactly where that field overflows, and nowhere else, so every archive that fits the
// ZIP32 form keeps it byte for byte. Entries are written one at a time to a sink, so an archive
// never has to be held whole. Reading is for checking bundles that came back from elsewhere,
// so it trusts nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "deliverables/error.hpp"

namespace ordovan::deliverables {

struct ZipError : DeliverableError {
  using DeliverableError::DeliverableError;
};

// A wall-clock reading in the writer's local time, as the entries' modification time carries it.
struct LocalDateTime {
  int year = 1980;
  int month = 1;  // 1..12
  int day = 1;    // 1..31
  int hour = 0;
  int minute = 0;
  int second = 0;  // stored with two-second resolution (rounded down)
  bool operator==(const LocalDateTime&) const = default;
};

struct ZipEntry {
  std::string name;   // UTF-8 path inside the archive, "/" separated, no folder entries
  std::string bytes;  // uncompressed content
};

// The largest values a ZIP32 field holds. All-ones values are ZIP64 markers, so the largest
// usable value is one less; past these the writer switches that field to ZIP64.
inline constexpr std::uint64_t kZipMaxNameBytes = 0xFFFF;  // refused with ZipError past this
inline constexpr std::uint64_t kZip32MaxEntries = 0xFFFE;
inline constexpr std::uint64_t kZip32MaxSize = 0xFFFFFFFEull;  // sizes and offsets
inline constexpr int kZipFirstYear = 1980;
inline constexpr int kZipLastYear = 2099;

// MS-DOS date and time words; throws ZipError outside the years 1980..2099.
std::uint16_t dosDate(const LocalDateTime& t);
std::uint16_t dosTime(const LocalDateTime& t);

// Where an archive's bytes go, piece by piece, in order. It may throw to stop the writing.
using ByteSink = std::function<void(std::string_view)>;

// What the central directory keeps of each written entry.
struct ZipRecord {
  std::string name;
  std::uint16_t flags = 0;
  std::uint32_t crc = 0;
  std::uint64_t compressed = 0;
  std::uint64_t size = 0;
  std::uint64_t offset = 0;  // of the entry's local header
};

class Spill;

// Hands an entry's bytes to the sink it is given, piece by piece, in order.
using EntryWriter = std::function<void(const ByteSink& sink)>;

// Writes an archive entry by entry: each entry's bytes are compressed and handed to the sink
// before add returns, and only its central directory record (name, sizes, CRC, offset) is kept
// until finish, set aside as the bytes it will be written as (see Spill). Any throw leaves the
// sink's bytes incomplete; the writer is then unusable.
class ZipWriter {
 public:
  // Throws ZipError when `modified` cannot be stored (years 1980..2099 only).
  ZipWriter(ByteSink sink, const LocalDateTime& modified);
  ~ZipWriter();
  ZipWriter(const ZipWriter&) = delete;
  ZipWriter& operator=(const ZipWriter&) = delete;
  // Throws ZipError on an empty or overlong name, or on a zlib failure.
  void add(std::string_view name, std::string_view bytes);
  // The same entry, byte for byte, from bytes that come piece by piece and are never held
  // whole: compressed as they come and set aside (see Spill) until the local header, which
  // carries the sizes and CRC, can be written before them.
  void addStreamed(std::string_view name, const EntryWriter& write);
  // The central directory and end records. Call once, after the last add.
  void finish();
  std::uint64_t bytesWritten() const { return written_; }

 private:
  void emit(std::string_view bytes);
  ZipRecord record(std::string_view name) const;
  void keep(const ZipRecord& r);
  ByteSink sink_;
  std::uint16_t date_;
  std::uint16_t time_;
  std::uint64_t written_ = 0;
  std::unique_ptr<Spill> central_;  // the central directory headers written so far
  std::uint64_t entries_ = 0;
  std::string scratch_;  // reused compression buffer
  bool finished_ = false;
};

// The archive's bytes: one entry per item, in order, all stamped with `modified`.
// Throws ZipError on an empty or overlong name or on a zlib failure.
std::string writeZip(const std::vector<ZipEntry>& entries, const LocalDateTime& modified);

// The records around the data, exposed so that their ZIP64 forms can be checked without
// writing gigabytes. The local header of an entry (signature to name): when either size does
// not fit 32 bits, both go in a ZIP64 extra field.
std::string localHeader(const ZipRecord& r, std::uint16_t date, std::uint16_t time);
// The central directory header of an entry (signature to name), with a ZIP64 extra field
// holding whichever of size, compressed size and offset do not fit 32 bits, in that order.
std::string centralHeader(const ZipRecord& r, std::uint16_t date, std::uint16_t time);
// The end records after a central directory of `count` entries, `size` bytes, at `offset`:
// the ZIP32 end record alone when everything fits, else the ZIP64 end record, its locator and
// the ZIP32 end record with all-ones in the fields that overflow.
std::string endRecords(std::uint64_t count, std::uint64_t size, std::uint64_t offset);

// ---- Reading ----

// What a reader will accept before giving up. The defaults admit an all-matters bundle of a
// few hundred thousand matters; every entry also needs its 46 bytes of central directory in
// the file, so the list never outgrows the archive.
struct ZipReadLimits {
  std::uint64_t maxEntries = 4'000'000;
  std::uint64_t maxEntryBytes = 64ull << 30;  // declared uncompressed size of one entry
  std::uint64_t maxTotalBytes = 64ull << 30;  // all declared uncompressed sizes together
};

// One entry as found in the central directory, checked against its local header.
struct ZipEntryInfo {
  std::string name;
  std::uint16_t flags = 0;
  std::uint16_t method = 0;  // 0 stored, 8 deflate
  std::uint16_t modTime = 0;
  std::uint16_t modDate = 0;
  std::uint32_t crc32 = 0;
  std::uint64_t compressedSize = 0;
  std::uint64_t size = 0;
  std::uint64_t localHeaderOffset = 0;
  std::uint64_t dataOffset = 0;  // first byte of the entry's compressed data
};

// Where an archive's bytes come from: memory, or a file read a piece at a time, so that reading
// an archive holds the pieces it reads rather than the whole file.
class ZipSource {
 public:
  virtual ~ZipSource() = default;
  virtual std::uint64_t size() const = 0;
  // The `length` bytes from `at`, which lie inside size(): a view of the source's memory, or of
  // `buffer` filled with them. Throws ZipError when they cannot be read (a file cut short since).
  virtual std::string_view read(std::uint64_t at, std::size_t length,
                                std::string& buffer) const = 0;
};

// The archive in a regular file, read with positioned reads as pieces are needed. Throws
// ZipError when it cannot be opened or is not a regular file.
std::unique_ptr<ZipSource> zipFile(const std::string& path);
// Bytes in memory as a source (they must outlive it).
std::unique_ptr<ZipSource> zipBytes(std::string_view bytes);

// Reads the central directory of an archive and checks every entry's local header against it
// (same name, sizes inside the file, no two entries sharing bytes, limits). Throws ZipError
// with a plain description on anything truncated, inconsistent or unsupported.
std::vector<ZipEntryInfo> listZip(const ZipSource& archive, const ZipReadLimits& limits = {});
std::vector<ZipEntryInfo> listZip(std::string_view archive, const ZipReadLimits& limits = {});

// Streams one entry's uncompressed bytes to `sink` in pieces, checking that exactly the
// declared size comes out and that the CRC-32 matches. Throws ZipError otherwise.
void readZipEntry(const ZipSource& archive, const ZipEntryInfo& entry,
                  const std::function<void(std::string_view)>& sink);
void readZipEntry(std::string_view archive, const ZipEntryInfo& entry,
                  const std::function<void(std::string_view)>& sink);

// Convenience: the whole entry as one string.
std::string readZipEntry(const ZipSource& archive, const ZipEntryInfo& entry);
std::string readZipEntry(std::string_view archive, const ZipEntryInfo& entry);

}  // namespace ordovan::deliverables
