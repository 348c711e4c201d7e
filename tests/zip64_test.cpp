// ZIP64: where the writer switches to it (entry counts around 65,535, sizes and offsets around
// 4 GiB), how its records are encoded, a reader that follows them without trusting them, and a
// 70,000-entry all-matters bundle that ordovan verify, unzip and Python's zipfile all accept.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <random>

#include "deliverables/bundle.hpp"
#include "deliverables/save.hpp"
#include "deliverables/verify.hpp"
#include "deliverables/zip.hpp"
#include "support/bundle_fixtures.hpp"
#include "support/zip_checks.hpp"

namespace ordovan::deliverables {
namespace {

using ordovan::testing::quoted;
using ordovan::testing::run;
using ordovan::testing::TempDir;

// The operand is 64-bit, so multiples such as 12 * kGiB keep their full value; in 32 bits, 4 *
// kGiB would wrap to 0.
constexpr std::uint64_t kGiB = 1ull << 30;
// In a 32-bit ZIP field this value means "the real one is in the ZIP64 data", so the largest value
// the field can state itself is 0xFFFFFFFE. The tests below therefore compare with > 0xFFFFFFFE.
constexpr std::uint32_t kMarker = 0xFFFFFFFF;
const LocalDateTime kStamp = ordovan::testing::kZipStamp;
using ordovan::testing::le;
using ordovan::testing::set;
using ordovan::testing::u16;
using ordovan::testing::u32;
using ordovan::testing::u64;

// Entry i is named "f" plus i and contains i in decimal, so names never repeat and the last entry
// is predictable: for n = 65535 it is f65534, holding "65534".
std::vector<ZipEntry> numberedEntries(std::size_t n) {
  std::vector<ZipEntry> out;
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    std::string name = "f";
    name += std::to_string(i);
    out.push_back({std::move(name), std::to_string(i)});
  }
  return out;
}

// One more or one fewer entry than ZIP32 can count changes the end of the archive and nothing
// else: 65,534 is the last count the ZIP32 end record holds, 65,535 is its marker.
TEST(Zip64Writer, EntryCountsAroundTheZip32Limit) {
  const struct {
    std::size_t entries;
    bool zip64;
  } cases[] = {{65534, false}, {65535, true}, {65536, true}};
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entries);
    const std::string zip = writeZip(numberedEntries(c.entries), kStamp);
    // The end record is 22 bytes long when no archive comment follows it. The signature check
    // below confirms that this position is right before other fields are read relative to it.
    const std::size_t eocd = zip.size() - 22;
    ASSERT_EQ(u32(zip, eocd), 0x06054b50u);
    EXPECT_EQ(u16(zip, eocd + 10), c.zip64 ? 0xFFFFu : c.entries);
    // The ZIP32 end record's offset is always exact here: only the count overflows.
    const std::uint64_t central = u32(zip, eocd + 16);
    if (c.zip64) {
      // The locator is 20 bytes long and sits directly before the end record. Its bytes 8 to 15
      // give the absolute position of the ZIP64 end record.
      ASSERT_EQ(u32(zip, eocd - 20), 0x07064b50u);  // locator
      const std::uint64_t record = u64(zip, eocd - 20 + 8);
      ASSERT_EQ(u32(zip, record), 0x06064b50u);
      EXPECT_EQ(u64(zip, record + 32), c.entries);
      EXPECT_EQ(u64(zip, record + 48), central);
      EXPECT_EQ(record, central + u64(zip, record + 40));  // straight after the directory
    } else {
      // The directory has to run right up to the end record, which leaves no gap where the 76
      // bytes of ZIP64 record and locator could stand.
      EXPECT_EQ(eocd, central + u32(zip, eocd + 12));  // no ZIP64 records at all
    }
    // Entries themselves never need ZIP64 here: their headers keep the plain form.
    EXPECT_EQ(u16(zip, central + 6), 20u);
    EXPECT_EQ(u16(zip, central + 30), 0u);

    const auto listed = listZip(zip);
    ASSERT_EQ(listed.size(), c.entries);
    // Reaching the last entry by name and content shows that the listing walked the whole
    // directory, not just that it returned the right number of items.
    EXPECT_EQ(listed.back().name, numberedEntries(c.entries).back().name);
    EXPECT_EQ(readZipEntry(zip, listed.back()), std::to_string(c.entries - 1));

    const std::string path = dir.write("n" + std::to_string(c.entries) + ".zip", zip);
    ordovan::testing::expectUnzipAccepts(path);
  }
}

// Sizes and offsets at and past 4 GiB, without writing 4 GiB: the records' encoding.
TEST(Zip64Writer, CentralHeaderMovesExactlyTheOverflowingFieldsToZip64) {
  // The values in extra follow the order the format fixes: size, compressed size, offset, with
  // those that fit in 32 bits left out. A reader has no other clue to which value is which, so the
  // order matters as much as the values.
  const struct {
    const char* what;
    std::uint64_t size, compressed, offset;
    std::vector<std::uint64_t> extra;  // what the ZIP64 field must hold, in order
  } cases[] = {
      {"all at the last ZIP32 value", 0xFFFFFFFE, 0xFFFFFFFE, 0xFFFFFFFE, {}},
      {"size at the marker value", 0xFFFFFFFF, 100, 0, {0xFFFFFFFF}},
      {"compressed size only", 10, 5 * kGiB, 7, {5 * kGiB}},
      {"offset only", 10, 12, 4 * kGiB, {4 * kGiB}},
      {"size and offset", 6 * kGiB, 1000, 9 * kGiB, {6 * kGiB, 9 * kGiB}},
      {"all three", 6 * kGiB, 5 * kGiB, 12 * kGiB, {6 * kGiB, 5 * kGiB, 12 * kGiB}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The record takes the compressed size before the size, as the header's fields at 20 and 24
    // do, while the case table and the ZIP64 field put the size first. Swapping two of these
    // arguments would still compile.
    const ZipRecord r{"a/b.txt", 0, 0x12345678, c.compressed, c.size, c.offset};
    const std::string h = centralHeader(r, 0x1234, 0x5678);
    ASSERT_EQ(u32(h, 0), 0x02014b50u);
    const bool zip64 = !c.extra.empty();
    EXPECT_EQ(u16(h, 4), zip64 ? 45u : 20u);
    EXPECT_EQ(u16(h, 6), zip64 ? 45u : 20u);
    EXPECT_EQ(u32(h, 20), c.compressed > 0xFFFFFFFE ? kMarker : c.compressed);
    EXPECT_EQ(u32(h, 24), c.size > 0xFFFFFFFE ? kMarker : c.size);
    EXPECT_EQ(u32(h, 42), c.offset > 0xFFFFFFFE ? kMarker : c.offset);
    EXPECT_EQ(h.substr(46, 7), "a/b.txt");
    const std::size_t extraLength = u16(h, 30);
    // The header is 46 fixed bytes, then the 7-byte name, then the extra data, which therefore
    // starts at 53. With size and offset both overflowing, the extra data is 4 + 16 = 20 bytes and
    // the header 73.
    ASSERT_EQ(h.size(), 46 + 7 + extraLength);
    if (!zip64) continue;
    EXPECT_EQ(u16(h, 53), 1u);  // the ZIP64 extended information field
    // This length counts only the values, not the 4 bytes of tag and length before them, so the
    // first value is at 57.
    ASSERT_EQ(u16(h, 55), 8 * c.extra.size());
    for (std::size_t i = 0; i < c.extra.size(); ++i) EXPECT_EQ(u64(h, 57 + 8 * i), c.extra[i]) << i;
  }
}

// Unlike the central header, the local one moves both sizes as soon as either overflows. With size
// 0xFFFFFFFF and compressed size 100, both 32-bit fields hold the marker and the 100 is found at
// byte 43.
TEST(Zip64Writer, LocalHeaderCarriesBothSizesOrNeither) {
  const struct {
    std::uint64_t size, compressed, offset;
    bool zip64;
  } cases[] = {
      {0xFFFFFFFE, 0xFFFFFFFE, 0, false},
      {10, 12, 9 * kGiB, false},  // the offset lives in the central directory only
      {0xFFFFFFFF, 100, 0, true},
      {5 * kGiB, 4 * kGiB + 1, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    const std::string h = localHeader({"x", 0, 7, c.compressed, c.size, c.offset}, 0, 0);
    ASSERT_EQ(u32(h, 0), 0x04034b50u);
    EXPECT_EQ(u16(h, 4), c.zip64 ? 45u : 20u);
    EXPECT_EQ(u32(h, 18), c.zip64 ? kMarker : c.compressed);
    EXPECT_EQ(u32(h, 22), c.zip64 ? kMarker : c.size);
    // The 20 bytes are a 2-byte tag, a 2-byte length and two 8-byte sizes. After 30 fixed bytes
    // and the one-byte name, they begin at 31.
    ASSERT_EQ(u16(h, 28), c.zip64 ? 20u : 0u);
    ASSERT_EQ(h.size(), 30 + 1 + u16(h, 28));
    if (!c.zip64) continue;
    EXPECT_EQ(u16(h, 31), 1u);
    EXPECT_EQ(u16(h, 33), 16u);
    EXPECT_EQ(u64(h, 35), c.size);
    EXPECT_EQ(u64(h, 43), c.compressed);
  }
}

// One overflowing field is enough to add the ZIP64 record and locator, but each 32-bit or 16-bit
// field is marked on its own. With a count of 65535, size 100 and offset 10, only the two count
// fields hold markers.
TEST(Zip64Writer, EndRecordsSwitchOnAnyOverflowingField) {
  const struct {
    const char* what;
    std::uint64_t count, size, offset;
    bool zip64;
  } cases[] = {
      {"everything fits", 65534, 0xFFFFFFFE, 0, false},
      {"directory ends past 4 GiB but starts before", 3, 100, 0xFFFFFFFE, false},
      {"count at the marker", 65535, 100, 10, true},
      {"directory size at the marker", 3, 0xFFFFFFFF, 10, true},
      {"directory offset past 4 GiB", 3, 100, 5 * kGiB, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string e = endRecords(c.count, c.size, c.offset);
    ASSERT_EQ(e.size(), c.zip64 ? 56u + 20u + 22u : 22u);
    const std::size_t eocd = e.size() - 22;
    ASSERT_EQ(u32(e, eocd), 0x06054b50u);
    // The count is stored twice, for this disk and for the whole archive. The two agree because
    // the archive is a single file.
    EXPECT_EQ(u16(e, eocd + 8), c.count > 65534 ? 0xFFFFu : c.count);
    EXPECT_EQ(u16(e, eocd + 10), c.count > 65534 ? 0xFFFFu : c.count);
    EXPECT_EQ(u32(e, eocd + 12), c.size > 0xFFFFFFFE ? kMarker : c.size);
    EXPECT_EQ(u32(e, eocd + 16), c.offset > 0xFFFFFFFE ? kMarker : c.offset);
    if (!c.zip64) continue;
    ASSERT_EQ(u32(e, 0), 0x06064b50u);
    // The record states its own length without its first 12 bytes, the signature and this field:
    // 56 - 12 = 44.
    EXPECT_EQ(u64(e, 4), 44u);
    EXPECT_EQ(u32(e, 16), 0u);
    EXPECT_EQ(u32(e, 20), 0u);
    EXPECT_EQ(u64(e, 24), c.count);
    EXPECT_EQ(u64(e, 32), c.count);
    EXPECT_EQ(u64(e, 40), c.size);
    EXPECT_EQ(u64(e, 48), c.offset);
    ASSERT_EQ(u32(e, 56), 0x07064b50u);
    EXPECT_EQ(u32(e, 60), 0u);
    // The record follows the directory directly, so with offset 10 and size 100 the locator has to
    // point to 110.
    EXPECT_EQ(u64(e, 64), c.offset + c.size);  // where the ZIP64 record stands in the file
    EXPECT_EQ(u32(e, 72), 1u);
  }
}

// The archive in the form only huge archives otherwise have: every entry's sizes and offset in
// a ZIP64 field and a ZIP64 end record, built here by hand from the ZIP32 form.
std::string inZip64Form(const std::string& zip) {
  // The input must be a plain ZIP32 archive without a comment: the count and offset are read from
  // the narrow fields, where a marker would be taken for a real value.
  const std::size_t eocd = zip.size() - 22;
  const std::uint64_t count = u16(zip, eocd + 10);
  const std::uint64_t central = u32(zip, eocd + 16);
  // Local headers and file data are copied unchanged and keep their positions, so the offsets read
  // from the old directory stay valid in the new one.
  std::string out = zip.substr(0, central);
  std::size_t at = central;
  for (std::uint64_t i = 0; i < count; ++i) {
    // The step covers the fixed part and the name only, so it relies on directory entries that
    // have no extra data and no comment.
    const std::size_t length = 46 + u16(zip, at + 28);
    std::string h = zip.substr(at, length);
    // These are read before the markers overwrite them below.
    const std::uint64_t compressed = u32(h, 20), size = u32(h, 24), offset = u32(h, 42);
    set(h, 4, 45, 2);
    set(h, 6, 45, 2);
    set(h, 20, kMarker, 4);
    set(h, 24, kMarker, 4);
    set(h, 42, kMarker, 4);
    set(h, 30, 28, 2);
    // The field takes 2 + 2 + 24 = 28 bytes, the extra length set just above, and lands right
    // after the name because the header ends there.
    h += le(1, 2) + le(24, 2) + le(size, 8) + le(compressed, 8) + le(offset, 8);
    out += h;
    at += length;
  }
  // The directory has grown by 28 bytes per entry, so its size is measured from the output rather
  // than taken from the old end record.
  const std::uint64_t record = out.size();
  out += le(0x06064b50, 4) + le(44, 8) + le(45, 2) + le(45, 2) + le(0, 4) + le(0, 4) +
         le(count, 8) + le(count, 8) + le(record - central, 8) + le(central, 8);
  out += le(0x07064b50, 4) + le(0, 4) + le(record, 8) + le(1, 4);
  // Count, size and offset are all markers here, so a reader can get none of them without
  // following the locator. The zero comment length keeps this record 22 bytes long.
  out += le(0x06054b50, 4) + le(0, 4) + le(0xFFFF, 2) + le(0xFFFF, 2) + le(kMarker, 4) +
         le(kMarker, 4) + le(0, 2);
  return out;
}

// The three entries cover a long repetitive file, a short one and an empty one. The damage test
// computes positions from the first entry's 5-byte name, so renaming a.txt means adjusting those
// offsets.
std::string smallArchive() {
  return writeZip({{"a.txt", std::string(5000, 'a')}, {"b/c.txt", "ccc"}, {"d.txt", ""}}, kStamp);
}

TEST(Zip64Reader, ReadsEveryFieldFromItsZip64Form) {
  const std::string plain = smallArchive();
  const std::string wide = inZip64Form(plain);
  const auto a = listZip(plain);
  const auto b = listZip(wide);
  // This has to stop the test on a mismatch, since the loop indexes both lists by the length of
  // one.
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(b[i].name, a[i].name);
    EXPECT_EQ(b[i].size, a[i].size);
    EXPECT_EQ(b[i].compressedSize, a[i].compressedSize);
    EXPECT_EQ(b[i].localHeaderOffset, a[i].localHeaderOffset);
    EXPECT_EQ(readZipEntry(wide, b[i]), readZipEntry(plain, a[i]));
  }
}

TEST(Zip64Reader, RefusesBrokenZip64Records) {
  const std::string wide = inZip64Form(smallArchive());
  const std::size_t eocd = wide.size() - 22;
  const std::size_t locator = eocd - 20;
  const std::size_t record = locator - 56;
  const std::size_t central = u64(wide, record + 48);
  // Each damage function edits a copy of the archive in place, using the positions computed above,
  // which it captures by reference.
  struct Case {
    const char* what;
    std::function<void(std::string&)> damage;
  };
  // In the first directory entry, central + 46 + 5 is the ZIP64 field's tag, + 2 its length, + 4
  // the size and + 4 + 16 the offset. Some values target arithmetic: a record offset of 2^64 - 4
  // plus 56 wraps to 52, which would pass a naive end check. The directory is 239 bytes, far too
  // small for 1000 entries of at least 46 bytes. A field length of 16 holds two values where three
  // are marked.
  const Case cases[] = {
      {"locator missing", [&](std::string& s) { s[locator] = 'X'; }},
      {"record beyond the locator", [&](std::string& s) { set(s, locator + 8, locator - 10, 8); }},
      {"record offset near 2^64", [&](std::string& s) { set(s, locator + 8, ~0ull - 3, 8); }},
      {"record signature damaged", [&](std::string& s) { s[record] = 'X'; }},
      {"several disks", [&](std::string& s) { set(s, locator + 16, 2, 4); }},
      {"count too large for the directory",
       [&](std::string& s) {
         set(s, record + 24, 1ull << 40, 8);
         set(s, record + 32, 1ull << 40, 8);
       }},
      {"more entries than the directory has room for",
       [&](std::string& s) {
         set(s, record + 24, 1000, 8);
         set(s, record + 32, 1000, 8);
       }},
      {"counts disagree", [&](std::string& s) { set(s, record + 24, 2, 8); }},
      {"directory offset past the record",
       [&](std::string& s) { set(s, record + 48, 1ull << 33, 8); }},
      {"directory size wraps around", [&](std::string& s) { set(s, record + 40, ~0ull - 10, 8); }},
      {"marker without a ZIP64 field",
       [&](std::string& s) { set(s, central + 46 + 5, 0x9999, 2); }},
      {"ZIP64 field too short", [&](std::string& s) { set(s, central + 46 + 5 + 2, 16, 2); }},
      {"offset pointing past the data",
       [&](std::string& s) { set(s, central + 46 + 5 + 4 + 16, 1ull << 40, 8); }},
      {"size past the limit", [&](std::string& s) { set(s, central + 46 + 5 + 4, 1ull << 62, 8); }},
  };
  for (const Case& c : cases) {
    std::string bad = wide;
    c.damage(bad);
    EXPECT_THROW(listZip(bad), ZipError) << c.what;
    // The checker must return a verdict for the same bytes; an exception escaping from it would
    // fail the test.
    EXPECT_FALSE(verifyBundle(bad).intact()) << c.what;
  }
}

// Every prefix of a ZIP64 archive, and random byte damage, gets an error or a verdict.
TEST(Zip64Reader, SurvivesTruncationAndDamage) {
  const std::string wide = inZip64Form(smallArchive());
  // The full length is left out because the undamaged archive is valid.
  for (std::size_t n = 0; n < wide.size(); ++n)
    EXPECT_THROW(listZip(wide.substr(0, n)), ZipError) << n;
  // The fixed seed gives the same damage on each run, so a failing round can be reproduced.
  std::mt19937 rng(11);
  for (int round = 0; round < 3000; ++round) {
    std::string bad = wide;
    // Damage near the end, where the ZIP64 records are, more often than elsewhere.
    const int flips = 1 + static_cast<int>(rng() % 4);
    for (int f = 0; f < flips; ++f) {
      // Half of the changes fall in the last 300 bytes: the 98 bytes of end records and most of
      // the 239-byte directory. The archive must stay at least 300 bytes long, or the index below
      // would run off its front.
      const std::size_t span = rng() % 2 ? bad.size() : 300;
      bad[bad.size() - 1 - rng() % span] = static_cast<char>(rng() & 0xFF);
    }
    try {
      for (const auto& e : listZip(bad)) {
        // The inner handler lets the remaining entries be read after one fails. Only ZipError is
        // accepted; any other exception type fails the test.
        try {
          readZipEntry(bad, e);
        } catch (const ZipError&) {
        }
      }
    } catch (const ZipError&) {
    }
    (void)verifyBundle(bad);
  }
}

// A real all-matters bundle past the ZIP32 entry limit, written as an export writes it, read by
// the product's own checker and by two independent readers.
TEST(Zip64Bundle, SeventyThousandEntriesVerifyEverywhere) {
  // 17500 * 4 + 1 = 70001 entries, well above 65,535. The totals in the checks below, the Python
  // script included, have to change with this number.
  constexpr int kMatters = 17500;  // four files each, then the manifest
  int made = 0;
  // Matters are produced one per call, and an empty result ends the stream. The counter is
  // advanced while the number is formatted, so the caller's name built afterwards carries the same
  // number, from 1 to 17500.
  const MatterSource next = [&]() -> std::optional<Matter> {
    if (made == kMatters) return std::nullopt;
    char no[32];
    std::snprintf(no, sizeof no, "OV-2026-%05d", ++made);
    return ordovan::testing::matterFixture(
        no, "Caller " + std::to_string(made) + " \u2014 slip and fall");
  };
  TempDir dir;
  SaveServices services{[&] { return dir.path.string(); }, {}};
  // Declared outside the callback because the summary is produced while the file is being streamed
  // and is checked only after the save returns.
  AllMattersWritten written;
  const std::string path = saveDeliverableStreamed(
      "all.zip",
      [&](const ByteSink& sink) {
        written = writeAllMattersBundle(next, ordovan::testing::firmFixture(), {},
                                        ordovan::testing::fixedTime(),
                                        ordovan::testing::standInPdfs(), sink);
      },
      "application/zip", std::nullopt, services);
  EXPECT_EQ(written.held, static_cast<std::size_t>(kMatters));

  const auto verify = run(std::string("'") + ORDOVAN_BINARY + "' verify " + quoted(path));
  // On failure only the last 2000 characters are shown. The min keeps the subtraction from going
  // below zero when the output is shorter.
  EXPECT_EQ(verify.status, 0) << verify.output.substr(
      verify.output.size() - std::min<std::size_t>(verify.output.size(), 2000));
  // The total is 70000, not 70001, because the manifest does not list itself.
  EXPECT_THAT(verify.output,
              ::testing::HasSubstr("INTACT: 70000 of 70000 files match manifest.json"));

  ordovan::testing::expectUnzipAccepts(path);

  // The script compares each entry except the last with the manifest's byte count and SHA-256,
  // which works only if the manifest is the final entry, so that is asserted too. The entry before
  // it must belong to matter 17500, showing that the order of the stream was kept.
  const std::string script = R"PY(
import hashlib, json, sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
infos = z.infolist()
assert len(infos) == 70001, len(infos)
assert z.testzip() is None
manifest = json.loads(z.read("manifest.json"))
assert len(manifest["matters"]) == 17500
listed = {f["path"]: f for f in manifest["files"]}
assert len(listed) == 70000
for i in infos[:-1]:
    data = z.read(i)
    f = listed[i.filename]
    assert f["bytes"] == len(data) and f["sha256"] == hashlib.sha256(data).hexdigest(), i.filename
assert infos[-1].filename == "manifest.json"
assert infos[-2].filename == "matters/OV-2026-17500/matter.json", infos[-2].filename
print("python ok")
)PY";
  ordovan::testing::expectPythonAccepts(dir, path, script);
}

}  // namespace
}  // namespace ordovan::deliverables
