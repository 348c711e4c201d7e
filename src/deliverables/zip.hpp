// The ZIP container of the deliverable bundles, written and read by the product itself.
// Writing produces exactly one form: deflate (level 6, raw zlib) for every entry, CRC-32 and
// sizes in the local header, no data descriptors, no ZIP64, no extra fields, no comments,
// "version 2.0 made on MS-DOS", external attributes zero, bit 11 only on non-ASCII names.
// Reading is for checking bundles that came back from elsewhere, so it trusts nothing.
#pragma once

#include <cstdint>
#include <functional>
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
  int month = 1;   // 1..12
  int day = 1;     // 1..31
  int hour = 0;
  int minute = 0;
  int second = 0;  // stored with two-second resolution (rounded down)
  bool operator==(const LocalDateTime&) const = default;
};

struct ZipEntry {
  std::string name;   // UTF-8 path inside the archive, "/" separated, no folder entries
  std::string bytes;  // uncompressed content
};

// Limits of the ZIP32 form, refused with ZipError rather than written wrongly.
// All-ones values are ZIP64 markers in the ZIP32 fields, so the largest usable value is one less.
inline constexpr std::uint64_t kZipMaxNameBytes = 0xFFFF;
inline constexpr std::uint64_t kZipMaxEntries = 0xFFFE;
inline constexpr std::uint64_t kZipMaxSize = 0xFFFFFFFEull;  // sizes and offsets
inline constexpr int kZipFirstYear = 1980;
inline constexpr int kZipLastYear = 2099;

// MS-DOS date and time words; throws ZipError outside the years 1980..2099.
std::uint16_t dosDate(const LocalDateTime& t);
std::uint16_t dosTime(const LocalDateTime& t);

// The archive's bytes: one entry per item, in order, all stamped with `modified`.
// Throws ZipError when an entry or the archive would exceed a ZIP32 limit, or on a zlib failure.
std::string writeZip(const std::vector<ZipEntry>& entries, const LocalDateTime& modified);

// ---- Reading ----

// What a reader will accept before giving up. The defaults suit bundles held in memory.
struct ZipReadLimits {
  std::uint64_t maxEntries = kZipMaxEntries;
  std::uint64_t maxEntryBytes = kZipMaxSize;         // declared uncompressed size of one entry
  std::uint64_t maxTotalBytes = 64ull << 30;        // all declared uncompressed sizes together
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

// Reads the central directory of an archive held in memory and checks every entry's local
// header against it (same name, sizes inside the file, no two entries sharing bytes, limits).
// Throws ZipError with a plain description on anything truncated, inconsistent or unsupported.
std::vector<ZipEntryInfo> listZip(std::string_view archive, const ZipReadLimits& limits = {});

// Streams one entry's uncompressed bytes to `sink` in pieces, checking that exactly the
// declared size comes out and that the CRC-32 matches. Throws ZipError otherwise.
void readZipEntry(std::string_view archive, const ZipEntryInfo& entry,
                  const std::function<void(std::string_view)>& sink);

// Convenience: the whole entry as one string.
std::string readZipEntry(std::string_view archive, const ZipEntryInfo& entry);

}  // namespace ordovan::deliverables
