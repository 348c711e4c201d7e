// The ZIP container: byte-level form of what is written, acceptance by other readers, the ZIP32
// limits, and a reader that survives damaged and hostile archives.

#include "deliverables/zip.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

#include "deliverables/sha256.hpp"
#include "deliverables/verify.hpp"
#include "support/bundle_fixtures.hpp"
#include "support/zip_checks.hpp"

namespace ordovan::deliverables {
namespace {

using ordovan::testing::TempDir;

using ordovan::testing::u16;
using ordovan::testing::u32;
void set32(std::string& s, std::size_t at, std::uint64_t v) {
  ordovan::testing::set(s, at, v, 4);
}

TEST(Sha256, KnownVectors) {
  const struct {
    std::string input;
    const char* digest;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto& c : cases) EXPECT_EQ(sha256Hex(c.input), c.digest) << c.input.substr(0, 20);
  // Digesting in pieces gives the same answer as digesting at once.
  Sha256 pieces;
  pieces.update("ab");
  pieces.update("");
  pieces.update("c");
  EXPECT_EQ(pieces.hexDigest(), cases[1].digest);
}

const LocalDateTime kStamp = ordovan::testing::kZipStamp;

std::vector<ZipEntry> sampleEntries() {
  return {{"matter-file.pdf", std::string(5000, 'x') + "%%EOF"},
          {"documents/Peña — déclaration.pdf", "non-ASCII name"},
          {"empty.txt", ""}};
}

// Walks the archive's records by hand so that every fixed field is checked where it stands.
TEST(ZipWriter, EveryHeaderFieldHasItsFixedValue) {
  const auto entries = sampleEntries();
  const std::string zip = writeZip(entries, kStamp);
  const std::uint32_t date = ((2026 - 1980) << 9) | (3 << 5) | 5;
  const std::uint32_t time = (21 << 11) | (7 << 5) | (59 / 2);

  std::size_t at = 0;
  std::vector<std::size_t> offsets;
  for (const ZipEntry& e : entries) {
    SCOPED_TRACE(e.name);
    offsets.push_back(at);
    const bool ascii =
        std::all_of(e.name.begin(), e.name.end(), [](char c) { return (c & 0x80) == 0; });
    ASSERT_EQ(u32(zip, at), 0x04034b50u);
    EXPECT_EQ(u16(zip, at + 4), 20u);                   // version needed 2.0
    EXPECT_EQ(u16(zip, at + 6), ascii ? 0u : 0x0800u);  // only bit 11, only when non-ASCII
    EXPECT_EQ(u16(zip, at + 8), 8u);                    // deflate, even for empty files
    EXPECT_EQ(u16(zip, at + 10), time);
    EXPECT_EQ(u16(zip, at + 12), date);
    EXPECT_EQ(u32(zip, at + 22), e.bytes.size());  // sizes in the local header
    EXPECT_EQ(u16(zip, at + 26), e.name.size());
    EXPECT_EQ(u16(zip, at + 28), 0u);  // no extra field
    EXPECT_EQ(zip.substr(at + 30, e.name.size()), e.name);
    at += 30 + e.name.size() + u32(zip, at + 18);
  }
  // Straight after the last entry's data comes the central directory: no data descriptors.
  for (std::size_t i = 0; i < entries.size(); ++i) {
    SCOPED_TRACE(entries[i].name);
    ASSERT_EQ(u32(zip, at), 0x02014b50u);
    EXPECT_EQ(u16(zip, at + 4), 20u);  // made by 2.0 on MS-DOS (high byte 0)
    EXPECT_EQ(u16(zip, at + 6), 20u);
    EXPECT_EQ(u16(zip, at + 8), u16(zip, offsets[i] + 6));
    EXPECT_EQ(u32(zip, at + 16), u32(zip, offsets[i] + 14));  // CRC agrees with the local header
    EXPECT_EQ(u16(zip, at + 30), 0u);                         // extra
    EXPECT_EQ(u16(zip, at + 32), 0u);                         // comment
    EXPECT_EQ(u32(zip, at + 38), 0u);                         // external attributes
    EXPECT_EQ(u32(zip, at + 42), offsets[i]);
    at += 46 + u16(zip, at + 28);
  }
  ASSERT_EQ(u32(zip, at), 0x06054b50u);
  EXPECT_EQ(u16(zip, at + 10), entries.size());
  EXPECT_EQ(u16(zip, at + 20), 0u);  // no archive comment
  EXPECT_EQ(at + 22, zip.size());
}

TEST(ZipWriter, OtherReadersAcceptTheArchive) {
  TempDir dir;
  const std::string path = dir.write("sample.zip", writeZip(sampleEntries(), kStamp));
  ordovan::testing::expectUnzipAccepts(path);

  const std::string script = R"PY(
import sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
assert z.testzip() is None
names = [i.filename for i in z.infolist()]
assert names == ["matter-file.pdf", "documents/Peña — déclaration.pdf", "empty.txt"], names
for i in z.infolist():
    assert i.compress_type == zipfile.ZIP_DEFLATED, i
    assert i.create_system == 0 and i.create_version == 20 and i.extract_version == 20, i
    assert i.extra == b"" and i.comment == b"" and i.external_attr == 0, i
    assert i.flag_bits == (0x800 if not i.filename.isascii() else 0), (i.filename, i.flag_bits)
    assert i.date_time == (2026, 3, 5, 21, 7, 58), i.date_time
assert z.read("documents/Peña — déclaration.pdf") == b"non-ASCII name"
assert z.read("empty.txt") == b""
print("python ok")
)PY";
  ordovan::testing::expectPythonAccepts(dir, path, script);
}

TEST(ZipWriter, RoundTripsThroughTheReader) {
  const auto entries = sampleEntries();
  const std::string zip = writeZip(entries, kStamp);
  const auto listed = listZip(zip);
  ASSERT_EQ(listed.size(), entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(listed[i].name, entries[i].name);
    EXPECT_EQ(readZipEntry(zip, listed[i]), entries[i].bytes);
  }
}

// An entry written piece by piece (a stored recording) is the same archive, byte for byte, as
// the entry written whole: whatever the pieces, and past the size that is set aside in a
// temporary file rather than in memory.
TEST(ZipWriter, AnEntryWrittenInPiecesIsTheEntryWrittenWhole) {
  std::mt19937 gen(5);
  std::string noise(5u << 20, '\0');
  for (char& c : noise) c = static_cast<char>(gen() & 0xFF);
  std::string prose;
  while (prose.size() < (3u << 20))
    prose += "The caller was rear-ended on Route 9 at " + std::to_string(prose.size()) + ". ";
  const std::vector<std::string> contents = {"", "x", prose.substr(0, 200000), noise, prose};
  for (const std::size_t piece : {std::size_t{1}, std::size_t{4093}, std::size_t{65536},
                                  std::size_t{1} << 20, std::size_t{0}}) {
    for (const std::string& bytes : contents) {
      if (piece == 1 && bytes.size() > 300000) continue;  // one byte at a time: small entries only
      SCOPED_TRACE(std::to_string(piece) + " / " + std::to_string(bytes.size()));
      std::string whole, pieces;
      {
        ZipWriter zip([&](std::string_view p) { whole.append(p); }, kStamp);
        zip.add("first.txt", "before");
        zip.add("calls/recording.wav", bytes);
        zip.finish();
      }
      {
        ZipWriter zip([&](std::string_view p) { pieces.append(p); }, kStamp);
        zip.add("first.txt", "before");
        zip.addStreamed("calls/recording.wav", [&](const ByteSink& sink) {
          const std::size_t step = piece == 0 ? bytes.size() + 1 : piece;
          for (std::size_t at = 0; at < bytes.size(); at += step)
            sink(std::string_view(bytes).substr(at, step));
        });
        zip.finish();
      }
      EXPECT_TRUE(whole == pieces);
    }
  }
}

TEST(ZipWriter, RefusesWhatAZipCannotHold) {
  EXPECT_THROW(writeZip({{std::string(kZipMaxNameBytes + 1, 'n'), "x"}}, kStamp), ZipError);
  EXPECT_NO_THROW(writeZip({{std::string(kZipMaxNameBytes, 'n'), "x"}}, kStamp));
  EXPECT_THROW(writeZip({{"", "x"}}, kStamp), ZipError);  // readers refuse nameless entries
  const struct {
    int year;
    bool ok;
  } years[] = {{1979, false}, {1980, true}, {2099, true}, {2100, false}};
  for (const auto& y : years) {
    LocalDateTime t = kStamp;
    t.year = y.year;
    if (y.ok) {
      EXPECT_NO_THROW(writeZip({{"a", "b"}}, t)) << y.year;
    } else {
      EXPECT_THROW(writeZip({{"a", "b"}}, t), ZipError) << y.year;
    }
  }
}

// Every prefix of a real archive, and deterministic byte damage, gets an error or a verdict.
TEST(ZipReader, SurvivesTruncationAndDamage) {
  const std::string zip = writeZip(sampleEntries(), kStamp);
  for (std::size_t n = 0; n < zip.size(); ++n) {
    const std::string cut = zip.substr(0, n);
    EXPECT_THROW(listZip(cut), ZipError) << n;
    EXPECT_FALSE(verifyBundle(cut).intact());
  }
  std::mt19937 rng(7);
  for (int round = 0; round < 3000; ++round) {
    std::string bad = zip;
    const int flips = 1 + static_cast<int>(rng() % 4);
    for (int f = 0; f < flips; ++f) bad[rng() % bad.size()] = static_cast<char>(rng() & 0xFF);
    try {
      for (const auto& e : listZip(bad)) {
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

TEST(ZipReader, RefusesHostileLayouts) {
  const std::string zip =
      writeZip({{"a.txt", std::string(100000, 'a')}, {"b.txt", "bbbb"}}, kStamp);
  const std::size_t eocd = zip.size() - 22;
  const std::size_t central = u32(zip, eocd + 16);

  struct Case {
    const char* what;
    std::function<void(std::string&)> damage;
  };
  const Case cases[] = {
      {"ZIP64 marker in the entry count",
       [&](std::string& s) { s[eocd + 10] = s[eocd + 11] = '\xff'; }},
      {"central directory beyond the end",
       [&](std::string& s) { set32(s, eocd + 16, 0x7FFFFFFF); }},
      {"encrypted entry", [&](std::string& s) { s[central + 8] |= 1; }},
      {"unknown method", [&](std::string& s) { s[central + 10] = 14; }},
      {"entry larger than allowed", [&](std::string& s) { set32(s, central + 24, 0xFFFFFFFE); }},
  };
  for (const Case& c : cases) {
    std::string bad = zip;
    c.damage(bad);
    ZipReadLimits limits;
    limits.maxEntryBytes = 1 << 20;
    EXPECT_THROW(listZip(bad, limits), ZipError) << c.what;
  }
}

// Many directory records pointing at one compressed body is how "overlapping" bombs multiply
// their output; the reader refuses shared bytes outright.
TEST(ZipReader, RefusesEntriesThatShareBytes) {
  std::string zip = writeZip({{"a.txt", std::string(5000, 'a')}, {"a.txt", "b"}}, kStamp);
  const std::size_t central = u32(zip, zip.size() - 22 + 16);
  const std::size_t secondCentral = central + 46 + 5;
  for (std::size_t field : {16, 20, 24})
    set32(zip, secondCentral + field, u32(zip, central + field));
  set32(zip, secondCentral + 42, 0);
  try {
    listZip(zip);
    ADD_FAILURE() << "accepted overlapping entries";
  } catch (const ZipError& e) {
    EXPECT_THAT(e.what(), ::testing::HasSubstr("overlap"));
  }
}

// An entry that inflates to more than it declares is stopped at the declared size.
TEST(ZipReader, StopsAnEntryThatOutgrowsItsDeclaredSize) {
  std::string zip = writeZip({{"bomb.bin", std::string(1 << 20, '\0')}}, kStamp);
  const std::size_t central = u32(zip, zip.size() - 22 + 16);
  set32(zip, central + 24, 1000);  // central size
  set32(zip, 22, 1000);            // local size
  const auto entries = listZip(zip);
  std::size_t seen = 0;
  EXPECT_THROW(readZipEntry(zip, entries[0], [&](std::string_view p) { seen += p.size(); }),
               ZipError);
  EXPECT_LE(seen, 1000u);
}

}  // namespace
}  // namespace ordovan::deliverables
