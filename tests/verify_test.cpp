// Checking a bundle against its manifest, through the library and through `ordovan verify`.

#include "deliverables/verify.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <fstream>

#include "deliverables/bundle.hpp"
#include "support/bundle_fixtures.hpp"

namespace ordovan::deliverables {
namespace {

using namespace ordovan::testing;
using ::testing::HasSubstr;

std::string goodBundle() {
  Matter m = matterFixture("OV-2026-0019", "Quiroga \u2014 slip and fall, Doral");
  m.documents = {documentFixture("photo.jpg", "p")};
  return buildMatterBundle(m, firmFixture(), blobsFrom({{"p", std::string(3000, 'J')}}),
                           fixedTime(), standInPdfs());
}

// The bundle's entries rewritten through `edit`, the manifest carried over unchanged.
std::string tampered(const std::function<void(std::vector<ZipEntry>&)>& edit) {
  std::vector<ZipEntry> entries;
  for (const auto& e : extractAll(goodBundle())) entries.push_back({e.name, e.bytes});
  edit(entries);
  return writeZip(entries, fixedTime().local);
}

std::vector<std::pair<std::string, FileVerdict>> verdicts(const BundleCheck& c) {
  std::vector<std::pair<std::string, FileVerdict>> out;
  for (const auto& f : c.files)
    if (f.verdict != FileVerdict::ok) out.emplace_back(f.path, f.verdict);
  return out;
}

TEST(VerifyBundle, IntactBundle) {
  const BundleCheck c = verifyBundle(goodBundle());
  EXPECT_TRUE(c.intact()) << c.problem;
  EXPECT_EQ(c.files.size(), 5u);
  EXPECT_TRUE(verdicts(c).empty());
}

TEST(VerifyBundle, FindsEachKindOfDamage) {
  using V = std::vector<std::pair<std::string, FileVerdict>>;
  const struct {
    const char* what;
    std::function<void(std::vector<ZipEntry>&)> edit;
    V expected;
  } cases[] = {
      {"one changed byte", [](auto& e) { e[2].bytes[0] ^= 1; },
       V{{"transcript.txt", FileVerdict::changed}}},
      {"a byte added", [](auto& e) { e[4].bytes += "J"; },
       V{{"documents/photo.jpg", FileVerdict::changed}}},
      {"an entry removed", [](auto& e) { e.erase(e.begin() + 1); },
       V{{"transcript.pdf", FileVerdict::missing}}},
      {"an entry added",
       [](auto& e) {
         e.insert(e.begin() + 2, ZipEntry{"notes.txt", "hi"});
       },
       V{{"notes.txt", FileVerdict::extra}}},
      {"an entry twice", [](auto& e) { e.insert(e.begin() + 1, e[0]); },
       V{{"matter-file.pdf", FileVerdict::extra}}},
  };
  for (const auto& c : cases) {
    const BundleCheck check = verifyBundle(tampered(c.edit));
    EXPECT_FALSE(check.intact()) << c.what;
    EXPECT_EQ(check.problem, "") << c.what;
    EXPECT_EQ(verdicts(check), c.expected) << c.what;
  }
}

TEST(VerifyBundle, UnreadableBundlesGetAProblemNotACrash) {
  const struct {
    const char* what;
    std::string archive;
    const char* problem;
  } cases[] = {
      {"empty file", "", "not a ZIP file"},
      {"text file", "hello, this is not a zip at all, just some words", "not a ZIP file"},
      {"no manifest", writeZip({{"a.txt", "a"}}, fixedTime().local), "no manifest.json"},
      {"manifest not JSON", writeZip({{"manifest.json", "{oops"}}, fixedTime().local),
       "not valid JSON"},
      {"manifest without files", writeZip({{"manifest.json", "{\"files\":3}"}}, fixedTime().local),
       "no list of files"},
      {"file item malformed",
       writeZip({{"manifest.json", R"({"files":[{"path":"a","bytes":-1,"sha256":"x"}]})"}},
                fixedTime().local),
       "malformed file item"},
  };
  for (const auto& c : cases) {
    const BundleCheck check = verifyBundle(c.archive);
    EXPECT_FALSE(check.intact()) << c.what;
    EXPECT_THAT(check.problem, HasSubstr(c.problem)) << c.what;
  }
}

// The manifest is read as it is parsed; it must still read as a parsed document would: the last
// of duplicate keys counts, "files" counts only at the top, and items are numbered from one.
TEST(VerifyBundle, ManifestReadsAsAParsedDocumentWould) {
  const std::string item =
      R"({"path":"a.txt","bytes":1,"sha256":"ca978112ca1bbdcafac231b39a23dc4da786eff8147c4e72b9807785afee48bb"})";
  const std::string upper =
      R"({"path":"a.txt","bytes":1,"sha256":"CA978112CA1BBDCAFAC231B39A23DC4DA786EFF8147C4E72B9807785AFEE48BB"})";
  const struct {
    const char* what;
    std::string manifest;
    const char* problem;  // empty: intact
  } cases[] = {
      {"plain", R"({"files":[)" + item + "]}", ""},
      {"upper-case digest", R"({"files":[)" + upper + "]}", ""},
      {"files nested elsewhere are not the list",
       R"({"firm":{"files":3,"x":[[{}]]},"files":[)" + item + "]}", ""},
      {"extra keys in an item, nested",
       R"({"files":[{"note":{"path":5},"path":"a.txt","bytes":1,"more":[1,{"sha256":2}],"sha256":"ca978112ca1bbdcafac231b39a23dc4da786eff8147c4e72b9807785afee48bb"}]})",
       ""},
      {"a later files replaces a broken one", R"({"files":[1,2],"files":[)" + item + "]}", ""},
      {"a later files that is no list", R"({"files":[)" + item + R"(],"files":{"a":1}})",
       "no list of files"},
      {"a later duplicate key in an item",
       R"({"files":[{"path":"a.txt","bytes":1,"sha256":"x","bytes":-1}]})",
       "malformed file item (item 1)"},
      {"second item nested path",
       R"({"files":[)" + item + R"(,{"path":{"a":1},"bytes":1,"sha256":"x"}]})",
       "malformed file item (item 2)"},
      {"item that is a list", R"({"files":[)" + item + R"(,[)" + item + "]]}",
       "malformed file item (item 2)"},
      {"float size", R"({"files":[{"path":"a.txt","bytes":1.0,"sha256":"x"}]})",
       "malformed file item (item 1)"},
      {"top level is a list", R"([{"files":[)" + item + "]}]", "no list of files"},
      {"trailing bytes", R"({"files":[)" + item + "]} x", "not valid JSON"},
  };
  for (const auto& c : cases) {
    const BundleCheck check =
        verifyBundle(writeZip({{"a.txt", "a"}, {"manifest.json", c.manifest}}, fixedTime().local));
    if (*c.problem == '\0') {
      EXPECT_TRUE(check.intact()) << c.what << ": " << check.problem;
    } else {
      EXPECT_THAT(check.problem, HasSubstr(c.problem)) << c.what;
    }
  }
}

// A flipped bit inside the compressed data is caught whether the damage shows as bad deflate
// data, a CRC mismatch or a changed digest.
TEST(VerifyBundle, DamageInsideCompressedDataIsNeverIntact) {
  const std::string good = goodBundle();
  const auto entries = listZip(good);
  for (const auto& e : entries) {
    for (std::uint64_t at = e.dataOffset; at < e.dataOffset + e.compressedSize; at += 7) {
      std::string bad = good;
      bad[at] = static_cast<char>(bad[at] ^ 0x10);
      EXPECT_FALSE(verifyBundle(bad).intact()) << e.name << " @" << at;
    }
  }
}

TEST(VerifyCommand, ExitStatusAndLines) {
  TempDir dir;
  const std::string good = dir.write("good.zip", goodBundle());
  const std::string bad = dir.write("bad.zip", tampered([](auto& e) {
                                      e.pop_back();
                                      e.erase(e.begin());
                                    }));
  const std::string bin = quoted(ORDOVAN_BINARY);

  const auto ok = run(bin + " verify " + quoted(good));
  EXPECT_EQ(ok.status, 0) << ok.output;
  EXPECT_THAT(ok.output, HasSubstr("ok      documents/photo.jpg"));
  EXPECT_THAT(ok.output, HasSubstr("INTACT: 5 of 5 files match manifest.json"));

  // Without its manifest the second archive cannot be checked at all.
  const auto noManifest = run(bin + " verify " + quoted(bad));
  EXPECT_EQ(noManifest.status, 1) << noManifest.output;
  EXPECT_THAT(noManifest.output, HasSubstr("NOT INTACT"));

  const std::string missing =
      dir.write("missing.zip", tampered([](auto& e) { e.erase(e.begin()); }));
  const auto m = run(bin + " verify " + quoted(missing));
  EXPECT_EQ(m.status, 1);
  EXPECT_THAT(m.output, HasSubstr("missing matter-file.pdf"));
  EXPECT_THAT(m.output, HasSubstr("NOT INTACT: 1 of 5 files do not match manifest.json"));

  EXPECT_EQ(run(bin + " verify " + quoted(dir.write("junk.zip", "PK\x03\x04 junk"))).status, 1);
  EXPECT_EQ(run(bin + " verify " + quoted((dir.path / "absent.zip").string())).status, 1);
  EXPECT_EQ(run(bin + " verify " + quoted(dir.path.string())).status, 1);
  // A pipe no one writes is refused at once rather than waited on.
  const std::string fifo = (dir.path / "pipe").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const auto piped = run(bin + " verify " + quoted(fifo));
  EXPECT_EQ(piped.status, 1);
  EXPECT_THAT(piped.output, HasSubstr("cannot read " + fifo + ": not a regular file"));
  EXPECT_EQ(run(bin + " verify").status, 2);
}

// A deflate stream of `size` zero bytes in stored blocks (no compression: the archive is as large
// as what it holds), written to `out`; answers its length.
std::uint64_t writeStoredZeros(std::ofstream& out, std::uint64_t size) {
  const std::string zeros(65535, '\0');
  std::uint64_t written = 0;
  for (std::uint64_t left = size; left > 0;) {
    const auto n = static_cast<std::uint16_t>(std::min<std::uint64_t>(left, 65535));
    left -= n;
    const char head[5] = {static_cast<char>(left == 0 ? 1 : 0), static_cast<char>(n & 0xFF),
                          static_cast<char>(n >> 8), static_cast<char>(~n & 0xFF),
                          static_cast<char>((~n >> 8) & 0xFF)};
    out.write(head, 5);
    out.write(zeros.data(), n);
    written += 5u + n;
  }
  return written;
}

// A bundle larger than the memory `ordovan verify` is allowed is still checked to its verdict:
// the archive is read a piece at a time, never held or mapped whole.
TEST(VerifyCommand, ABundleLargerThanItsMemoryIsCheckedToTheEnd) {
  TempDir dir;
  const std::string file = (dir.path / "large.zip").string();
  constexpr std::uint64_t kSize = 192ull << 20;
  {
    std::ofstream out(file, std::ios::binary);
    const std::string manifest = R"({"files":[{"path":"big.bin","bytes":)" + std::to_string(kSize) +
                                 R"(,"sha256":")" + std::string(64, '0') + R"("}]})";
    ZipRecord m{"manifest.json", 0, 0, manifest.size() + 5, manifest.size(), 0};
    m.crc = static_cast<std::uint32_t>(
        crc32_z(0, reinterpret_cast<const Bytef*>(manifest.data()), manifest.size()));
    out << localHeader(m, 0x5C21, 0);
    // The manifest is one stored block.
    const auto n = static_cast<std::uint16_t>(manifest.size());
    const char head[5] = {1, static_cast<char>(n & 0xFF), static_cast<char>(n >> 8),
                          static_cast<char>(~n & 0xFF), static_cast<char>((~n >> 8) & 0xFF)};
    out.write(head, 5);
    out << manifest;

    ZipRecord big{"big.bin", 0, 0, 0, kSize, static_cast<std::uint64_t>(out.tellp())};
    const std::string zeros(1 << 20, '\0');
    uLong crc = crc32_z(0, Z_NULL, 0);
    for (std::uint64_t i = 0; i < kSize / zeros.size(); ++i)
      crc = crc32_z(crc, reinterpret_cast<const Bytef*>(zeros.data()), zeros.size());
    big.crc = static_cast<std::uint32_t>(crc);
    big.compressed = kSize + 5 * ((kSize + 65534) / 65535);
    out << localHeader(big, 0x5C21, 0);
    ASSERT_EQ(writeStoredZeros(out, kSize), big.compressed);
    const auto central = static_cast<std::uint64_t>(out.tellp());
    const std::string headers = centralHeader(m, 0x5C21, 0) + centralHeader(big, 0x5C21, 0);
    out << headers << endRecords(2, headers.size(), central);
  }
  // Address space for the program and its pieces, well short of the archive.
  const auto r =
      run("ulimit -v 160000; exec " + quoted(ORDOVAN_BINARY) + " verify " + quoted(file));
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_THAT(r.output, HasSubstr("changed big.bin"));
  EXPECT_THAT(r.output, HasSubstr("its SHA-256 differs from the manifest"));
  EXPECT_THAT(r.output, HasSubstr("NOT INTACT: 1 of 1 files do not match manifest.json"));
}

// "-" reads the bundle from standard input, with the same verdicts as from its file.
TEST(VerifyCommand, ReadsTheBundleFromStandardInput) {
  TempDir dir;
  const struct {
    std::string input;  // the file fed to standard input
    int status;
    std::string line;
  } cases[] = {
      {dir.write("good.zip", goodBundle()), 0, "INTACT: 5 of 5 files match manifest.json"},
      {dir.write("missing.zip", tampered([](auto& e) { e.erase(e.begin()); })), 1,
       "NOT INTACT: 1 of 5 files do not match manifest.json"},
      {dir.write("junk.zip", "PK\x03\x04 junk"), 1, "NOT INTACT"},
      {"/dev/null", 1, "NOT INTACT"},
  };
  const std::string bin = quoted(ORDOVAN_BINARY);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    const auto piped = run(bin + " verify - < " + quoted(c.input));
    EXPECT_EQ(piped.status, c.status) << piped.output;
    EXPECT_THAT(piped.output, HasSubstr(c.line));
  }
  // After "--" a "-" is still standard input, and a file named like an option is a file.
  const std::string good = dir.write("good.zip", goodBundle());
  EXPECT_EQ(run(bin + " verify -- - < " + quoted(good)).status, 0);
  dir.write("--now", goodBundle());
  EXPECT_EQ(run("cd " + quoted(dir.path.string()) + " && " + bin + " verify -- --now").status, 0);
}

}  // namespace
}  // namespace ordovan::deliverables
