// Matter and all-matters bundles: which files, in which order, under which names; the manifest's
// members and digests; missing blobs; the saved file names.

#include "deliverables/bundle.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "deliverables/bundle_names.hpp"
#include "deliverables/sha256.hpp"
#include "deliverables/verify.hpp"
#include "records/json.hpp"
#include "support/bundle_fixtures.hpp"

namespace ordovan::deliverables {
namespace {

using ordovan::testing::blobsFrom;
using ordovan::testing::documentFixture;
using ordovan::testing::extractAll;
using ordovan::testing::firmFixture;
using ordovan::testing::fixedTime;
using ordovan::testing::matterFixture;
using ordovan::testing::standInPdfs;
using ::testing::ElementsAre;

// Keeps the archive's own order, so comparing the result with ElementsAre checks the order of the
// entries as well as their names.
std::vector<std::string> namesOf(const std::vector<ordovan::testing::Extracted>& files) {
  std::vector<std::string> out;
  for (const auto& f : files) out.push_back(f.name);
  return out;
}

// A matter with one timed call and three documents: a plain name, one whose blob key has no entry
// in kBlobs, and one whose name holds a slash, a question mark and a letter outside ASCII. Several
// tests count on its two stored documents when they index into the extracted files.
Matter quiroga() {
  Matter m = matterFixture("OV-2026-0019", "Quiroga \u2014 slip and fall, Doral");
  Intake call;
  call.id = "in_1";
  call.startedAt = "2026-03-03T13:50:00.000Z";
  call.receivedAt = "2026-03-03T13:58:00.000Z";
  call.lines = {{1, "agent", "Thank you for calling.", 0.0}, {2, "caller", "I slipped.", 65.4}};
  m.intakes.push_back(call);
  m.documents = {documentFixture("photo.jpg", "blob_photo"),
                 documentFixture("gone.pdf", "blob_gone"),
                 documentFixture("Peña/report?.pdf", "blob_report")};
  return m;
}

// There is no "blob_gone" here, which is what makes gone.pdf a document with a missing blob.
// Adding that key would shift the entry counts and indexes used below.
const std::map<std::string, std::string> kBlobs = {{"blob_photo", "JPEG bytes"},
                                                   {"blob_report", "report bytes"}};

TEST(MatterBundle, EntriesManifestAndDigests) {
  const Matter m = quiroga();
  const std::string zip =
      buildMatterBundle(m, firmFixture(), blobsFrom(kBlobs), fixedTime(), standInPdfs());
  const auto files = extractAll(zip);
  // The document whose blob is gone has no entry; manifest.json comes last.
  EXPECT_THAT(namesOf(files),
              ElementsAre("matter-file.pdf", "transcript.pdf", "transcript.txt", "matter.json",
                          "documents/photo.jpg", "documents/Peña_report_.pdf", "manifest.json"));
  // 0x0800 is the ZIP flag that marks an entry name as UTF-8. It is expected only on the name with
  // the accented letter; the plain ASCII names carry no flags at all.
  for (const auto& f : files)
    EXPECT_EQ(f.flags, f.name == "documents/Peña_report_.pdf" ? 0x0800 : 0) << f.name;

  // ordered_json keeps the members as they were written. The plain json type sorts its keys, so
  // neither the member order nor the byte comparison with dump(2) could be checked through it.
  const auto manifest = nlohmann::ordered_json::parse(files.back().bytes);
  std::vector<std::string> keys;
  for (const auto& [k, v] : manifest.items()) keys.push_back(k);
  EXPECT_THAT(keys, ElementsAre("product", "powered_by", "generated_at", "scope", "firm", "matters",
                                "synthetic", "files"));
  EXPECT_EQ(manifest["product"], "Ordovan");
  EXPECT_EQ(manifest["powered_by"], "Powered by Tarrow");
  EXPECT_EQ(manifest["generated_at"], fixedTime().generatedAt);
  EXPECT_EQ(manifest["scope"], "matter");
  EXPECT_EQ(
      manifest["matters"].dump(),
      R"([{"id":"m_OV-2026-0019","no":"OV-2026-0019","title":"Quiroga — slip and fall, Doral"}])");
  EXPECT_EQ(manifest["synthetic"], false);
  // Written as JSON.stringify(value, null, 2): two blanks, no final line feed.
  EXPECT_EQ(files.back().bytes, manifest.dump(2));

  // The manifest lists every entry but itself, since it cannot hold its own digest. The assertion
  // also guards the indexing in the loop, which pairs manifest["files"][i] with the i-th entry and
  // so requires the same order in both.
  ASSERT_EQ(manifest["files"].size(), files.size() - 1);
  for (std::size_t i = 0; i + 1 < files.size(); ++i) {
    const auto& listed = manifest["files"][i];
    EXPECT_EQ(listed["path"], files[i].name);
    EXPECT_EQ(listed["bytes"], files[i].bytes.size());
    EXPECT_EQ(listed["sha256"], sha256Hex(files[i].bytes));
  }

  // The record itself is unchanged: it still lists the document whose blob is gone.
  const auto& record = files[3].bytes;
  // Index 3 is matter.json in the order asserted above. The entry must equal the serialized matter
  // byte for byte, so leaving out a missing blob may not alter the record.
  EXPECT_EQ(record, dumpJson(toJson(m)));
  EXPECT_THAT(record, ::testing::HasSubstr("gone.pdf"));
  EXPECT_EQ(files[0].bytes, "%PDF-1.7 matter file of OV-2026-0019");
}

// An independent reader (Python's zipfile and hashlib, and unzip) agrees with every digest.
TEST(MatterBundle, IndependentReadersAgreeWithTheManifest) {
  ordovan::testing::TempDir dir;
  // This second matter refers to blob_report, which the first one also uses, so one blob is stored
  // under two matters. Its document name starts with a letter outside ASCII, which the Python
  // reader must decode to the same path the manifest gives.
  Matter b = matterFixture("OV-2025-0142", "Quillmoor Freight \u2014 supplier contract dispute");
  b.documents = {documentFixture("Ünterlagen.pdf", "blob_report")};
  const std::string path =
      dir.write("all.zip", buildAllMattersBundle({quiroga(), b}, firmFixture(), blobsFrom(kBlobs),
                                                 fixedTime(), standInPdfs()));
  // testzip checks the CRC of each entry and returns None when all match. The script then requires
  // the manifest's paths to equal the other entry names in archive order, and compares sizes and
  // digests. A failed assert ends Python with a nonzero status, and its output is shown by the
  // check below.
  const std::string script = R"PY(
import hashlib, json, sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
assert z.testzip() is None
names = z.namelist()
assert names[-1] == "manifest.json"
m = json.loads(z.read("manifest.json").decode("utf-8"))
assert [f["path"] for f in m["files"]] == names[:-1]
for f in m["files"]:
    data = z.read(f["path"])
    assert len(data) == f["bytes"], f
    assert hashlib.sha256(data).hexdigest() == f["sha256"], f
print("ok", len(names))
)PY";
  const auto py =
      ordovan::testing::run("python3 " + ordovan::testing::quoted(dir.write("c.py", script)) + " " +
                            ordovan::testing::quoted(path));
  EXPECT_EQ(py.status, 0) << py.output;
  // unzip -t extracts without writing files and checks the CRCs, so this needs unzip on the
  // machine just as the step before needs python3.
  const auto unzip = ordovan::testing::run("unzip -t " + ordovan::testing::quoted(path));
  EXPECT_EQ(unzip.status, 0) << unzip.output;
}

TEST(MatterBundle, SyntheticMatterAndFirmMember) {
  Matter m = quiroga();
  m.synthetic = true;
  Firm firm = firmFixture();
  // Of these three values only the second, fk_harbor, may reach the manifest, as the firm's
  // intake_line. The third is a signing key and must not show up anywhere in the bundle.
  firm.intakeLine = IntakeLine{"https://line.example", "fk_harbor", "s3cr3t-signing-key"};
  const std::string zip = buildMatterBundle(m, firm, blobsFrom(kBlobs), fixedTime(), standInPdfs());
  const auto files = extractAll(zip);
  const auto manifest = nlohmann::ordered_json::parse(files.back().bytes);
  EXPECT_EQ(manifest["synthetic"], true);
  EXPECT_EQ(manifest["firm"].dump(),
            R"({"id":"firm_1","name":"Harbor & Vale, PLLC","intake_line":"fk_harbor"})");
  // The search runs over the extracted bytes, because text inside a compressed entry would not be
  // found by searching the archive itself. It covers the manifest and matter.json as well as the
  // documents.
  for (const auto& f : files)
    EXPECT_THAT(f.bytes, ::testing::Not(::testing::HasSubstr("s3cr3t"))) << f.name;

  firm.intakeLine = std::nullopt;
  const auto again =
      extractAll(buildMatterBundle(m, firm, blobsFrom(kBlobs), fixedTime(), standInPdfs()));
  EXPECT_TRUE(nlohmann::json::parse(again.back().bytes)["firm"]["intake_line"].is_null());
}

// The joined text is followed by a line feed and the brand line even when there are no intakes,
// hence the leading line feed in the first case. Line numbers are right-aligned to three places,
// 65.4 seconds is cut to 1:05, and a line without a time has no bracket. The second intake follows
// directly, with no blank line between.
TEST(TranscriptText, IntakesJoinedThenBrandLine) {
  Matter none = matterFixture("OV-2026-0001", "Empty");
  EXPECT_EQ(bundleTranscriptText(none), "\nPowered by Tarrow\n");

  Matter two = quiroga();
  Intake second;
  second.lines = {{12, "caller", "Again.", std::nullopt}};
  two.intakes.push_back(second);
  EXPECT_EQ(bundleTranscriptText(two),
            "  1  [0:00] Intake line: Thank you for calling.\n"
            "  2  [1:05] Caller: I slipped.\n"
            " 12  Caller: Again.\n"
            "Powered by Tarrow\n");
}

// Each character that is unfit for a file name turns into one underscore, so the four in a row
// before .txt give four. Dots are kept inside a longer name, as in ".._.._etc_passwd", where they
// are harmless once the slashes are gone. A name that is empty, "." or ".." as a whole becomes a
// single underscore.
TEST(DeliverableFiles, DocumentNamesAreCleanedAndNeverLeaveTheFolder) {
  const struct {
    std::string name;
    std::string stored;
  } cases[] = {
      {"a/b:c?.pdf", "documents/a_b_c_.pdf"},
      {R"(x\y*z"<>|.txt)", "documents/x_y_z____.txt"},
      {"..", "documents/_"},
      {".", "documents/_"},
      {"", "documents/_"},
      {"../../etc/passwd", "documents/.._.._etc_passwd"},
      {"/abs", "documents/_abs"},
      {"déclaration .pdf", "documents/déclaration .pdf"},
  };
  for (const auto& c : cases) {
    Matter m = matterFixture("OV-2026-0002", "T");
    m.documents = {documentFixture(c.name, "k")};
    const FileSet files =
        deliverableFiles(m, firmFixture(), blobsFrom({{"k", "bytes"}}), "", standInPdfs());
    // Four fixed files (two PDFs, the transcript text and the record) plus the one document, which
    // is stored last.
    ASSERT_EQ(files.size(), 5u) << c.name;
    EXPECT_EQ(files.entries().back().name, c.stored) << c.name;
  }
}

// Two documents whose cleaned names agree give one entry, in the first one's place, holding the
// later one's bytes.
TEST(DeliverableFiles, EqualCleanedNamesKeepTheFirstPlaceAndTheLaterBytes) {
  // "a:b.pdf" and "a?b.pdf" both clean to a_b.pdf. Three documents therefore give two entries
  // after the four fixed files: six in all, with the documents starting at index 4.
  Matter m = matterFixture("OV-2026-0003", "T");
  m.documents = {documentFixture("a:b.pdf", "k1"), documentFixture("other.pdf", "k2"),
                 documentFixture("a?b.pdf", "k3")};
  const FileSet files = deliverableFiles(
      m, firmFixture(), blobsFrom({{"k1", "first"}, {"k2", "other"}, {"k3", "third"}}), "",
      standInPdfs());
  ASSERT_EQ(files.size(), 6u);
  EXPECT_EQ(files.entries()[4].name, "documents/a_b.pdf");
  EXPECT_EQ(files.entries()[4].bytes, "third");
  EXPECT_EQ(files.entries()[5].name, "documents/other.pdf");
}

// The matter of firm_2 must leave no trace in the folder names. The one numbered "../.." belongs
// to the firm, so it is exported, but under a cleaned folder name.
TEST(AllMattersBundle, OnlyTheFirmsMattersUnderTheirNumbers) {
  Matter a = quiroga();
  Matter stranger = matterFixture("OV-2026-0020", "Other firm's matter", "firm_2");
  Matter b = matterFixture("OV-2025-0142", "Quillmoor Freight \u2014 supplier contract dispute");
  Matter hostile = matterFixture("../..", "Hostile number");
  Firm firm = firmFixture();
  firm.synthetic = true;
  const std::string zip = buildAllMattersBundle({a, stranger, b, hostile}, firm, blobsFrom(kBlobs),
                                                fixedTime(), standInPdfs());
  const auto files = extractAll(zip);
  EXPECT_EQ(files.back().name, "manifest.json");
  for (std::size_t i = 0; i + 1 < files.size(); ++i) {
    EXPECT_THAT(files[i].name, ::testing::StartsWith("matters/")) << files[i].name;
    EXPECT_THAT(files[i].name, ::testing::Not(::testing::HasSubstr("/../"))) << files[i].name;
    EXPECT_THAT(files[i].name, ::testing::Not(::testing::HasSubstr("OV-2026-0020")));
  }
  // The first matter fills indexes 0 to 5 with its four fixed files and two stored documents. The
  // second has no documents and takes 6 to 9, so the third starts at 10.
  EXPECT_EQ(files[0].name, "matters/OV-2026-0019/matter-file.pdf");
  EXPECT_EQ(files[6].name, "matters/OV-2025-0142/matter-file.pdf");
  EXPECT_EQ(files[10].name, "matters/.._../matter-file.pdf");

  const auto manifest = nlohmann::json::parse(files.back().bytes);
  EXPECT_EQ(manifest["scope"], "firm");
  EXPECT_EQ(manifest["synthetic"], true);
  // The numbers come in the order the matters were passed in, not sorted, and without the skipped
  // one. The manifest keeps the number "../.." as recorded; only the folder name is cleaned.
  std::vector<std::string> nos;
  for (const auto& m : manifest["matters"]) nos.push_back(m["no"]);
  EXPECT_THAT(nos, ElementsAre("OV-2026-0019", "OV-2025-0142", "../.."));
  ASSERT_EQ(manifest["files"].size(), files.size() - 1);
  for (std::size_t i = 0; i + 1 < files.size(); ++i)
    EXPECT_EQ(manifest["files"][i]["sha256"], sha256Hex(files[i].bytes)) << files[i].name;
}

// Equal numbers mean equal folders, so one matter's files would replace the other's although their
// ids differ. Documents with equal names inside one matter are merged, but here the whole export
// must throw.
TEST(AllMattersBundle, TwoMattersUnderOneNumberFailTheExportRatherThanHideOne) {
  Matter a = quiroga();
  Matter b = quiroga();
  b.id = "m_other";
  b.title = "Another caller \u2014 personal injury";
  EXPECT_THROW(
      buildAllMattersBundle({a, b}, firmFixture(), blobsFrom(kBlobs), fixedTime(), standInPdfs()),
      DeliverableError);
}

TEST(BundleFileNames, MatterAndFirm) {
  const struct {
    std::string no;
    std::string title;
    std::string file;
  } matters[] = {
      {"OV-2026-0019", "Quiroga \u2014 slip and fall, Doral",
       "OV-2026-0019 Quiroga \u2014 matter bundle.zip"},
      {"OV-2025-0142", "Quillmoor Freight \u2014 supplier contract dispute",
       "OV-2025-0142 Quillmoor Freight \u2014 matter bundle.zip"},
      {"OV-2026-0001", "No dash here", "OV-2026-0001 No dash here \u2014 matter bundle.zip"},
      {"OV-2026-0002", "A/B: \"C\" \u2014 x/y", "OV-2026-0002 A_B_ _C_ \u2014 matter bundle.zip"},
      {"OV-2026-0003", "Head\u2014no blanks \u2014 tail",
       "OV-2026-0003 Head\u2014no blanks \u2014 matter bundle.zip"},
      {"../x", "T", ".._x T \u2014 matter bundle.zip"},
  };
  for (const auto& c : matters) {
    const Matter m = matterFixture(c.no, c.title);
    EXPECT_EQ(matterBundleFileName(m), c.file) << c.title;
    EXPECT_EQ(matterBundleFileName(m).find('/'), std::string::npos);
  }
  EXPECT_EQ(matterFolderName(matterFixture("..", "T")), "_");

  // Unlike matter titles, firm names lose unfit characters instead of getting underscores:
  // "Smith/Jones (Law)" becomes "SmithJones Law". Accented letters are dropped too, while the
  // ampersand, comma, full stop, underscore and dash stay.
  const struct {
    std::string name;
    std::string file;
  } firms[] = {
      {"Harbor & Vale, PLLC", "Harbor & Vale, PLLC \u2014 all matters.zip"},
      {"Smith/Jones (Law)", "SmithJones Law \u2014 all matters.zip"},
      {"Peña & Müller Law", "Pea & Mller Law \u2014 all matters.zip"},
      {"under_score-dash.", "under_score-dash. \u2014 all matters.zip"},
  };
  for (const auto& c : firms) {
    Firm f = firmFixture();
    f.name = c.name;
    EXPECT_EQ(allMattersBundleFileName(f), c.file) << c.name;
  }
}

// The firm name keeps its accents inside the bundle even though the file name drops them.
TEST(AllMattersBundle, ContentKeepsTheFirmsAccentedName) {
  Firm f = firmFixture();
  f.name = "Peña & Müller";
  const auto files =
      extractAll(buildAllMattersBundle({}, f, blobsFrom({}), fixedTime(), standInPdfs()));
  // With no matters the bundle is still valid and holds the manifest alone.
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(nlohmann::json::parse(files[0].bytes)["firm"]["name"], "Peña & Müller");
}

// An exception from a PDF maker must reach the caller, so that no bundle is returned with its
// transcript missing.
TEST(Bundles, ABuildFailureStopsTheBundle) {
  PdfMakers failing = standInPdfs();
  failing.transcript = [](const Matter&, const Firm&) -> std::string {
    throw DeliverableError("no fonts");
  };
  EXPECT_THROW(buildMatterBundle(quiroga(), firmFixture(), blobsFrom(kBlobs), fixedTime(), failing),
               DeliverableError);
  BundleTime tooEarly = fixedTime();
  // ZIP entries carry DOS timestamps, which start in 1980, so a local year of 1975 cannot be
  // written. It must raise ZipError instead of being stored as some other date.
  tooEarly.local.year = 1975;
  EXPECT_THROW(
      buildMatterBundle(quiroga(), firmFixture(), blobsFrom(kBlobs), tooEarly, standInPdfs()),
      ZipError);
}

}  // namespace
}  // namespace ordovan::deliverables

namespace ordovan::deliverables {
namespace {

// With the product's own PDFs: both are real PDF files and the bundle checks out whole.
TEST(MatterBundle, StandardPdfsAreRealAndTheBundleVerifies) {
  ordovan::testing::TempDir dir;
  const std::string zip =
      buildMatterBundle(quiroga(), firmFixture(), blobsFrom(kBlobs), fixedTime());
  EXPECT_TRUE(verifyBundle(zip).intact());
  const auto files = extractAll(zip);
  // Indexes 0 and 1 are matter-file.pdf and transcript.pdf. Finding "%PDF-" at position 0 checks
  // only the header; qpdf then reads the whole structure and exits with 0 when it finds no
  // problem, so it must be installed where the tests run.
  for (std::size_t i : {0u, 1u}) {
    SCOPED_TRACE(files[i].name);
    EXPECT_EQ(files[i].bytes.rfind("%PDF-", 0), 0u);
    const auto check = ordovan::testing::run(
        "qpdf --check " + ordovan::testing::quoted(dir.write(files[i].name, files[i].bytes)));
    EXPECT_EQ(check.status, 0) << check.output;
  }
}

}  // namespace
}  // namespace ordovan::deliverables
