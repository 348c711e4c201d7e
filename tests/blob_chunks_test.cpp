// Recordings and documents kept in pieces: every size around the piece boundary comes back byte
// for byte, byte ranges read across piece edges, a write that fails part-way leaves nothing
// behind, a workspace that kept each blob in one row is migrated and still exports, and a
// document goes into a bundle exactly as it would have whole.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <random>
#include <stdexcept>

#include "app/add_call.hpp"
#include "app/export.hpp"
#include "app/file_upload.hpp"
#include "deliverables/bundle.hpp"
#include "deliverables/zip.hpp"
#include "support/temp_dir.hpp"
#include "workspace/sample.hpp"
#include "workspace/store.hpp"

namespace ordovan::workspace {
namespace {

using testing::TempDir;

constexpr std::size_t kChunk = kBlobChunkBytes;

std::string bytesOf(std::size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::string out(n, '\0');
  for (char& c : out) c = static_cast<char>(gen() & 0xFF);
  return out;
}

class BlobChunks : public ::testing::Test {
 protected:
  Locations where() const { return Locations{dir.path() / "data", dir.path() / "config"}; }
  WorkspaceStore open() const { return WorkspaceStore::open(where(), Workspace::firm); }
  std::filesystem::path file() const { return where().dataDir / databaseFileName(Workspace::firm); }

  // How many pieces the store holds for a key, read from outside the store.
  std::int64_t piecesOf(const std::string& key) const {
    sqlite3* db = nullptr;
    sqlite3_open(file().c_str(), &db);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT count(*) FROM blob_chunks WHERE key = ?1", -1, &st, nullptr);
    sqlite3_bind_text(st, 1, key.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_step(st);
    const std::int64_t n = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    sqlite3_close(db);
    return n;
  }

  TempDir dir;
};

std::string readRange(const WorkspaceStore& store, const std::string& key, std::int64_t from,
                      std::optional<std::int64_t> count) {
  std::string out;
  EXPECT_TRUE(store.readBlob(key, from, count, [&](std::string_view piece) { out.append(piece); }));
  return out;
}

TEST_F(BlobChunks, EverySizeAroundThePieceBoundaryComesBackWhole) {
  WorkspaceStore store = open();
  const std::size_t sizes[] = {0, 1, kChunk - 1, kChunk, kChunk + 1, 3 * kChunk + 17};
  for (const std::size_t n : sizes) {
    SCOPED_TRACE(n);
    const std::string key = "m_a/recording/" + std::to_string(n) + ".wav";
    const Blob blob{bytesOf(n, static_cast<unsigned>(n)), "audio/wav", "call.wav",
                    static_cast<std::int64_t>(n)};
    store.putBlob(key, blob);
    EXPECT_EQ(store.getBlob(key), blob);
    EXPECT_EQ(readRange(store, key, 0, std::nullopt), blob.bytes);
    EXPECT_EQ(store.blobInfo(key), (BlobInfo{"audio/wav", "call.wav", static_cast<std::int64_t>(n),
                                             static_cast<std::int64_t>(n)}));
    EXPECT_EQ(piecesOf(key), static_cast<std::int64_t>((n + kChunk - 1) / kChunk));
  }
  // A second process sees the same bytes.
  WorkspaceStore other = open();
  EXPECT_EQ(other.getBlob("m_a/recording/" + std::to_string(3 * kChunk + 17) + ".wav")->bytes,
            bytesOf(3 * kChunk + 17, static_cast<unsigned>(3 * kChunk + 17)));
  EXPECT_FALSE(store.blobInfo("m_a/recording/none.wav"));
  EXPECT_FALSE(
      store.readBlob("m_a/recording/none.wav", 0, std::nullopt, [](std::string_view) { FAIL(); }));
}

TEST_F(BlobChunks, RangesAcrossPieceEdgesReadExactlyTheirBytes) {
  WorkspaceStore store = open();
  const std::string bytes = bytesOf(3 * kChunk + 100, 7);
  store.putBlob("k", Blob{bytes, "audio/mpeg", std::nullopt, std::nullopt});
  const auto c = static_cast<std::int64_t>(kChunk);
  struct Case {
    std::int64_t from;
    std::optional<std::int64_t> count;
  };
  const Case cases[] = {
      {0, 1},          {c - 1, 2},        {c - 1, 1},        {c, 1},
      {c - 5, c + 10}, {2 * c + 3, c},    {3 * c, 100},      {3 * c + 99, 5},
      {0, 0},          {c, std::nullopt}, {3 * c + 100, 10}, {5 * c, 3},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.from) + "+" + (k.count ? std::to_string(*k.count) : "rest"));
    const auto from = static_cast<std::size_t>(
        std::min<std::int64_t>(k.from, static_cast<std::int64_t>(bytes.size())));
    const std::string expected =
        k.count ? bytes.substr(from, static_cast<std::size_t>(*k.count)) : bytes.substr(from);
    EXPECT_EQ(readRange(store, "k", k.from, k.count), expected);
  }
}

TEST_F(BlobChunks, AWriteThatFailsPartWayLeavesTheEarlierBlobAndNoPieces) {
  WorkspaceStore store = open();
  const Blob earlier{"before", "text/plain", std::nullopt, std::nullopt};
  store.putBlob("k", earlier);
  std::size_t given = 0;
  const BlobPieces failing = [&](char* into, std::size_t room) -> std::size_t {
    if (given >= 2 * kChunk + 10) throw std::runtime_error("the upload was cut off");
    const std::size_t n = std::min<std::size_t>(room, 4096);
    std::fill_n(into, n, 'x');
    given += n;
    return n;
  };
  EXPECT_THROW(store.putBlob("k", BlobInfo{"audio/wav", "a.wav", std::nullopt, 0}, failing),
               std::runtime_error);
  EXPECT_THROW(store.putBlob("fresh", BlobInfo{"audio/wav", "a.wav", std::nullopt, 0}, failing),
               std::runtime_error);
  EXPECT_EQ(store.getBlob("k"), earlier);
  EXPECT_EQ(piecesOf("k"), 1);
  EXPECT_FALSE(store.blobInfo("fresh"));
  EXPECT_EQ(piecesOf("fresh"), 0);
}

TEST_F(BlobChunks, AFileThatChangesWhileItIsStoredIsNotKept) {
  const auto path = dir / "call.wav";
  testing::writeFile(path, bytesOf(kChunk + 5, 3));
  app::FileUpload upload = app::openUserFile(path.string(), "call.wav", "audio/wav");
  EXPECT_EQ(upload.size(), static_cast<std::int64_t>(kChunk + 5));
  EXPECT_TRUE(upload.bytes.empty());  // measured, not read
  std::filesystem::resize_file(path, kChunk + 2);
  WorkspaceStore store = open();
  EXPECT_THROW(store.putBlob("k", BlobInfo{"audio/wav", "call.wav", upload.size(), 0},
                             app::uploadPieces(upload)),
               app::UploadError);
  EXPECT_FALSE(store.blobInfo("k"));
  EXPECT_EQ(piecesOf("k"), 0);
}

TEST_F(BlobChunks, ATooLargeFileIsRefusedBeforeItIsRead) {
  const auto path = dir / "long call.wav";
  testing::writeFile(path, "");
  // Sparse: no disk is used, and a reader that tried to read it would take a long while.
  std::filesystem::resize_file(path, app::kMaxUploadBytes + 1);
  try {
    app::openUserFile(path.string(), "long call.wav", "audio/wav");
    ADD_FAILURE() << "accepted";
  } catch (const app::UploadError& e) {
    EXPECT_EQ(std::string(e.what()),
              "cannot read " + path.string() +
                  ": larger than 512 MiB, the limit for a recording or document");
  }
  std::filesystem::resize_file(path, app::kMaxUploadBytes);
  EXPECT_EQ(app::openUserFile(path.string(), "long call.wav", "audio/wav").size(),
            static_cast<std::int64_t>(app::kMaxUploadBytes));
}

// The layout of version 4, before party lookups and pieces: each blob's bytes in its one row
// of `blobs`.
void makeSingleRowWorkspace(const std::filesystem::path& file, const std::string& key,
                            const std::string& bytes) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(
      sqlite3_exec(
          db,
          "DROP TABLE blob_chunks; ALTER TABLE blobs DROP COLUMN length;"
          "DROP TABLE party_name_keys; DROP INDEX matter_parties_by_last;"
          "DROP INDEX matter_parties_by_company; DROP INDEX matter_parties_by_phone;"
          "DROP INDEX matter_parties_by_email; ALTER TABLE matter_parties DROP COLUMN last_token;"
          "PRAGMA user_version = 4;",
          nullptr, nullptr, nullptr),
      SQLITE_OK)
      << sqlite3_errmsg(db);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(
      db,
      "INSERT INTO blobs(key, type, name, size, bytes) VALUES(?1, 'audio/wav', 'call.wav', ?2, ?3)",
      -1, &st, nullptr);
  sqlite3_bind_text(st, 1, key.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_int64(st, 2, static_cast<sqlite3_int64>(bytes.size()));
  sqlite3_bind_blob64(st, 3, bytes.data(), bytes.size(), SQLITE_TRANSIENT);
  EXPECT_EQ(sqlite3_step(st), SQLITE_DONE);
  sqlite3_finalize(st);
  sqlite3_close(db);
}

TEST_F(BlobChunks, AWorkspaceOfSingleRowBlobsStillPlaysAndExportsAfterMigration) {
  const std::string key = "m_1/recording/call.wav";
  const std::string bytes = bytesOf(2 * kChunk + 333, 11);
  Matter m =
      sampleMatter("OV-2026-0001", "Reyes — rear-end collision", "personal-injury",
                   "2026-03-01T10:00:00.000Z", "new", "Summary.", {}, {"Call back.", "2026-03-02"});
  MatterDocument doc;
  doc.id = key;
  doc.name = "call.wav";
  doc.type = "audio/wav";
  doc.size = static_cast<double>(bytes.size());
  doc.blobKey = key;
  doc.addedAt = m.createdAt;
  doc.kind = "recording";
  m.documents = {doc};
  {
    WorkspaceStore store = open();
    store.putMatter(m);
  }
  makeSingleRowWorkspace(file(), key, bytes);

  WorkspaceStore store = open();
  EXPECT_EQ(piecesOf(key), 3);
  EXPECT_EQ(store.getBlob(key),
            (Blob{bytes, "audio/wav", "call.wav", static_cast<std::int64_t>(bytes.size())}));
  EXPECT_EQ(readRange(store, key, static_cast<std::int64_t>(kChunk) - 3, 6),
            bytes.substr(kChunk - 3, 6));

  const Matter stored = *store.findMatter(m.id);
  const deliverables::BlobReader fromStore =
      app::storeBlobReader([&](const std::function<void(WorkspaceStore&)>& body) { body(store); });
  const deliverables::PdfMakers pdfs{
      [](const Matter&, const Firm&) { return std::string("%PDF matter"); },
      [](const Matter&, const Firm&) { return std::string("%PDF transcript"); }};
  const deliverables::BundleTime time{"2026-03-05T09:30:00.000Z", {2026, 3, 5, 4, 30, 17}};
  const Firm firm = sampleFirm();
  const std::string streamed = deliverables::buildMatterBundle(stored, firm, fromStore, time, pdfs);
  // The same bundle as from the bytes held in memory.
  const deliverables::BlobReader whole = [&](const std::string& k) -> std::optional<std::string> {
    if (k != key) return std::nullopt;
    return bytes;
  };
  EXPECT_EQ(streamed, deliverables::buildMatterBundle(stored, firm, whole, time, pdfs));
  bool found = false;
  for (const auto& e : deliverables::listZip(streamed)) {
    if (e.name != "documents/call.wav") continue;
    found = true;
    EXPECT_EQ(deliverables::readZipEntry(streamed, e), bytes);
  }
  EXPECT_TRUE(found);
}

}  // namespace
}  // namespace ordovan::workspace
