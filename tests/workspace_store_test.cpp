// The workspace store: opening each workspace the first and the second time, replacement by id,
// all-or-none multi-record writes, two handles on one database, listing summaries (whole and a
// page at a time) and numbering. The store's cases run twice: with the firm workspace in an
// SQLite file, and in a PostgreSQL database of the throwaway cluster the run starts (the sample
// workspace stays a file).

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "app/list_order.hpp"
#include "app/list_pages.hpp"
#include "records/instant.hpp"
#include "records/tables.hpp"
#include "support/postgres_db.hpp"
#include "support/temp_dir.hpp"
#include "workspace/numbering.hpp"
#include "workspace/postgres_address.hpp"
#include "workspace/sample.hpp"
#include "workspace/sql.hpp"
#include "workspace/store.hpp"
#include "workspace/store_schema.hpp"

namespace ordovan::workspace {
namespace {

using testing::TempDir;

// The record's id follows from the number: "OV-2026-0001" gives "seed_OV20260001", as the
// two-handle test expects. Two calls with one number therefore make the same id, and a later
// putMatter replaces the earlier record. A test that needs two matters under one number must set
// the id itself, as the migration test does with "m_second".
Matter matterNo(const std::string& no, const std::string& createdAt,
                const std::string& title = "A matter") {
  return sampleMatter(no, title, "personal-injury", createdAt, "new", "Summary.", {},
                      {"Call back.", "2026-01-02"});
}

// Keeps the order of the list it is given, so comparing its result checks the order in which the
// store returned the matters as well as which ones are there.
std::vector<std::string> ids(const std::vector<Matter>& list) {
  std::vector<std::string> out;
  for (const Matter& m : list) out.push_back(m.id);
  return out;
}

// Chooses only where the firm workspace lives; the sample workspace is an SQLite file under either
// value.
enum class Backend { sqlite, postgresql };

// GoogleTest builds a new fixture object for each test, so each one starts with its own temporary
// folder and, under PostgreSQL, its own database. The tests rely on this: they reuse the same
// matter numbers and expect the first opening to find nothing.
class StoreTest : public ::testing::TestWithParam<Backend> {
 protected:
  // For SQLite it returns with firmStore_ unset, and that unset value is what the rest of the
  // fixture reads as "the firm workspace is a file". Without a cluster the PostgreSQL run is
  // skipped here, and a skip in SetUp also keeps the test body from running.
  void SetUp() override {
    if (GetParam() == Backend::sqlite) return;
    const auto cluster = testing::postgresCluster();
    if (!cluster) GTEST_SKIP() << "no PostgreSQL cluster was started for this run";
    firmStore_ = testing::freshPostgresDatabase(*cluster);
  }

  // Returns the same places on each call within a test, so a second opening finds what the first
  // one wrote. The data and configuration folders are given even when firmStore is set, because
  // the sample workspace still needs its file.
  Locations where() const {
    Locations at{dir.path() / "data", dir.path() / "config"};
    at.firmStore = firmStore_;
    return at;
  }
  // Each call makes a separate handle. Tests use this to stand in for a restart, by letting the
  // first handle go out of scope, or for a second process, by keeping both open.
  WorkspaceStore open(Workspace ws) const { return WorkspaceStore::open(where(), ws); }

  // Runs SQL on the workspace's database from outside the store, as another program would: the
  // text for SQLite, or for PostgreSQL where the firm workspace lives there.
  void rawExec(Workspace ws, const std::string& sqlText,
               const std::string& postgresText = "") const {
    // The backend alone does not decide: under PostgreSQL the sample workspace must still take the
    // SQLite path below, which is why the workspace is tested too.
    if (ws == Workspace::firm && firmStore_) {
      // Catches a test that runs under both backends but gives only the SQLite text. A fatal
      // assertion in a helper returns from the helper alone, so the calling test carries on after
      // the failure is recorded.
      ASSERT_FALSE(postgresText.empty());
      const auto address = parseStoreAddress(*firmStore_);
      sql::openPostgres(address.params, address.shown)->exec(postgresText);
      return;
    }
    // sqlite3_open creates a missing file but not a missing folder. The workspace must have been
    // opened before, or the data folder created by the test, as the cases with hand-made files do.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((where().dataDir / databaseFileName(ws)).c_str(), &db), SQLITE_OK);
    char* err = nullptr;
    const int rc = sqlite3_exec(db, sqlText.c_str(), nullptr, nullptr, &err);
    // The message is copied before sqlite3_free releases it, and the connection is closed before
    // the result is asserted, because a failing ASSERT returns at once and would leave the
    // connection open.
    const std::string msg = err != nullptr ? err : "";
    sqlite3_free(err);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << msg;
  }

  TempDir dir;
  // Holds the address of this test's own PostgreSQL database, or nothing when the firm workspace
  // is a file. Besides where() and rawExec, some tests read it to choose their SQL.
  std::optional<std::string> firmStore_;
};

// What only a workspace file has: its bytes, its damage, its older forms.
using SqliteStoreTest = StoreTest;
// What only a shared database has.
using PostgresStoreTest = StoreTest;

// The inner block closes the first handle, so the second opening has to take the profile from
// storage. Were the default written at each opening, the edited name and time zone would be lost
// there. The firm workspace also never gets the "seeded" mark, which belongs to the sample.
TEST_P(StoreTest, FirmWorkspaceWritesTheDefaultProfileOnceAndKeepsLaterChanges) {
  {
    WorkspaceStore store = open(Workspace::firm);
    EXPECT_FALSE(store.loadFirmProfile());
    const OpenedWorkspace first = openWorkspace(store);
    EXPECT_EQ(first.firm, defaultFirmProfile());
    EXPECT_TRUE(first.matters.empty());
    EXPECT_EQ(store.loadFirmProfile(), defaultFirmProfile());

    Firm edited = first.firm;
    edited.name = "Okafor & Lindqvist";
    edited.timezone = "America/Chicago";
    store.saveFirmProfile(edited);
  }
  WorkspaceStore again = open(Workspace::firm);
  const OpenedWorkspace second = openWorkspace(again);
  EXPECT_EQ(second.firm.name, "Okafor & Lindqvist");
  EXPECT_EQ(second.firm.timezone, "America/Chicago");
  EXPECT_FALSE(again.getMeta("seeded"));
}

// The second opening must find the "seeded" mark and leave the records alone; seeding again would
// put matters[1] back to its first status.
TEST_P(StoreTest, SampleWorkspaceIsSeededOnceAndEditsSurviveReopening) {
  {
    WorkspaceStore store = open(Workspace::sample);
    const OpenedWorkspace first = openWorkspace(store);
    EXPECT_EQ(first.firm, sampleFirm());
    EXPECT_EQ(ids(first.matters),
              (std::vector<std::string>{"seed_OV20250142", "seed_OV20260019", "seed_OV20260024",
                                        "seed_OV20260027", "seed_OV20260030"}));
    EXPECT_EQ(store.getMeta("seeded"), Json(true));

    Matter changed = first.matters[1];
    changed.status = "closed";
    changed.updatedAt = "2026-10-01T09:00:00.000Z";
    store.putMatter(changed);
  }
  WorkspaceStore again = open(Workspace::sample);
  const OpenedWorkspace second = openWorkspace(again);
  ASSERT_EQ(second.matters.size(), 5u);
  EXPECT_EQ(second.matters[1].status, "closed");
  // Builds the expected list from fresh samples with the same two fields changed and compares
  // whole records, so a change to another field, another matter or the order fails as well.
  EXPECT_EQ(second.matters, [&] {
    auto expected = sampleMatters();
    expected[1].status = "closed";
    expected[1].updatedAt = "2026-10-01T09:00:00.000Z";
    return expected;
  }());
  // The firm workspace stays apart from the sample.
  WorkspaceStore firm = open(Workspace::firm);
  EXPECT_TRUE(openWorkspace(firm).matters.empty());
}

TEST_P(StoreTest, MissingKeysReadAsNothing) {
  // openWorkspace is deliberately not called: it would write the default profile, and
  // getMeta("firm") would then have a value.
  WorkspaceStore store = open(Workspace::firm);
  EXPECT_FALSE(store.getBlob("m_x/doc/1-a.pdf"));
  EXPECT_FALSE(store.getMeta("inboxSince"));
  EXPECT_FALSE(store.getMeta("firm"));
  EXPECT_FALSE(store.findMatter("OV-2026-0001"));
  EXPECT_TRUE(store.matters().empty());
  EXPECT_TRUE(store.summaries().empty());
}

TEST_P(StoreTest, BlobsKeepBytesTypeAndOptionalFileFacts) {
  WorkspaceStore store = open(Workspace::firm);
  // The explicit length is needed because a string built from the bare literal would end at the
  // NUL after "RIFF", leaving 4 bytes. With 11 the value also holds the NUL and the bytes 0x01 and
  // 0xff, and agrees with the size field.
  const Blob recording{std::string("RIFF\0\x01\xff tail", 11), "audio/wav", "call 1.wav", 11};
  // Absent name and size must come back absent, not as an empty name or a size of 0, and empty
  // bytes must still read as a stored blob rather than a missing one.
  const Blob empty{"", "", std::nullopt, std::nullopt};
  store.putBlob("m_a/recording/call 1.wav", recording);
  store.putBlob("m_a/doc/1760000000000-", empty);
  EXPECT_EQ(store.getBlob("m_a/recording/call 1.wav"), recording);
  EXPECT_EQ(store.getBlob("m_a/doc/1760000000000-"), empty);
  // Keys are plain text: a prefix or a key with an extra slash is another key.
  EXPECT_FALSE(store.getBlob("m_a/recording"));
  EXPECT_FALSE(store.getBlob("m_a/recording/call 1.wav/"));

  // The replacement has neither name nor size, so the comparison fails if the old "call 1.wav" or
  // 11 outlives the write.
  const Blob replaced{"new", "text/plain", std::nullopt, std::nullopt};
  store.putBlob("m_a/recording/call 1.wav", replaced);
  EXPECT_EQ(store.getBlob("m_a/recording/call 1.wav"), replaced);
}

TEST_P(StoreTest, PutMatterReplacesTheRecordWithTheSameIdAndItsSummary) {
  WorkspaceStore store = open(Workspace::firm);
  Matter m = matterNo("OV-2026-0001", "2026-03-01T10:00:00.000Z", "Before");
  store.putMatter(m);
  store.putMatter(matterNo("OV-2026-0002", "2026-03-02T10:00:00.000Z"));

  m.title = "After";
  // Three flags of which the middle one is resolved below leave two open, the openFlags value
  // expected from the summary. One urgent escalation among the two is enough to make the summary
  // urgent.
  m.conflicts = {ConflictFlag{}, ConflictFlag{}, ConflictFlag{}};
  m.conflicts[1].resolution =
      FlagResolution{"cleared", "Different person.", "JD", "2026-03-03T10:00:00.000Z"};
  m.escalations = {Escalation{"soon", "Call soon.", std::nullopt},
                   Escalation{"urgent", "Custody.", std::nullopt}};
  // The earlier of the two starts, 23:05 on 28 February, is the one the summary must give as
  // firstCallStart. The second matter has no intakes, and its value must stay absent.
  Intake first;
  first.startedAt = "2026-02-28T23:05:00.000Z";
  Intake later;
  later.startedAt = "2026-03-01T08:00:00.000Z";
  m.intakes = {first, later};
  store.putMatter(m);

  const auto all = store.matters();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0], m);
  const auto sums = store.summaries();
  ASSERT_EQ(sums.size(), 2u);
  // The stored summary has to equal the one computed from the full record. This catches a write
  // that updates the record but leaves its summary columns behind.
  EXPECT_EQ(sums[0], summaryOf(m));
  EXPECT_EQ(sums[0].title, "After");
  EXPECT_EQ(sums[0].openFlags, 2);
  EXPECT_TRUE(sums[0].urgent);
  EXPECT_EQ(sums[0].firstCallStart, "2026-02-28T23:05:00.000Z");
  EXPECT_EQ(sums[1].openFlags, 0);
  EXPECT_FALSE(sums[1].urgent);
  EXPECT_FALSE(sums[1].firstCallStart);
}

// The batch holds a replacement, a new matter and one that the trigger rejects, so the failure
// comes after two writes have already succeeded. Both kinds of write must be undone.
TEST_P(StoreTest, PutMattersWritesAllOrNoneWhenAWriteFailsPartWay) {
  WorkspaceStore store = open(Workspace::firm);
  Matter a = matterNo("OV-2026-0001", "2026-03-01T10:00:00.000Z", "Original");
  store.putMatter(a);
  // In SQLite, RAISE(ABORT) takes back only the failing statement and leaves the transaction open
  // with its earlier changes. The first two writes therefore disappear only if the store itself
  // rolls back. PostgreSQL needs a trigger function to raise the same error.
  rawExec(Workspace::firm,
          "CREATE TRIGGER fail_third BEFORE INSERT ON matters WHEN NEW.no = 'OV-2026-0003' "
          "BEGIN SELECT RAISE(ABORT, 'disk full'); END;",
          "CREATE FUNCTION fail_third() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
          "IF NEW.no = 'OV-2026-0003' THEN RAISE EXCEPTION 'disk full'; END IF; RETURN NEW; END $$;"
          "CREATE TRIGGER fail_third BEFORE INSERT ON matters FOR EACH ROW EXECUTE FUNCTION "
          "fail_third();");

  a.title = "Changed";
  const std::vector<Matter> batch = {a, matterNo("OV-2026-0002", "2026-03-02T10:00:00.000Z"),
                                     matterNo("OV-2026-0003", "2026-03-03T10:00:00.000Z")};
  EXPECT_THROW(store.putMatters(batch), StoreError);
  const auto after = store.matters();
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(after[0].title, "Original");
  // The summary is checked apart from the record, since a listing that already said "Changed"
  // would show a half-undone write.
  EXPECT_EQ(store.summaries()[0].title, "Original");

  // The store is still usable after the failed write.
  rawExec(Workspace::firm, "DROP TRIGGER fail_third;", "DROP TRIGGER fail_third ON matters;");
  // The same batch now goes through on the same handle: one replacement and two new matters make
  // three. A transaction left open by the failure would have got in the way of dropping the
  // trigger from another connection.
  store.putMatters(batch);
  EXPECT_EQ(store.matters().size(), 3u);
}

TEST_P(StoreTest, SeedingIsAllOrNoneToo) {
  WorkspaceStore store = open(Workspace::sample);
  // Only SQLite text is given because the sample workspace is a file under both backends. The
  // trigger rejects the last of the five sample ids, so the others may already have been written
  // when seeding fails.
  rawExec(Workspace::sample,
          "CREATE TRIGGER fail_seed BEFORE INSERT ON matters WHEN NEW.id = 'seed_OV20260030' "
          "BEGIN SELECT RAISE(ABORT, 'disk full'); END;");
  EXPECT_THROW(openWorkspace(store), StoreError);
  EXPECT_TRUE(store.matters().empty());
  // The mark must not outlive the failed seeding. If it did, the next opening would take the empty
  // workspace for a seeded one and never add the five matters.
  EXPECT_FALSE(store.getMeta("seeded"));
  rawExec(Workspace::sample, "DROP TRIGGER fail_seed;");
  EXPECT_EQ(openWorkspace(store).matters.size(), 5u);
}

TEST_P(StoreTest, TwoHandlesOnOneWorkspaceSeeEachOthersWrites) {
  // Both handles stay open for the whole test, so each read has to show what the other has written
  // since; a list kept in memory from the opening would miss the other's matter.
  WorkspaceStore app = open(Workspace::firm);
  WorkspaceStore cli = open(Workspace::firm);
  openWorkspace(app);
  app.putMatter(matterNo("OV-2026-0001", "2026-03-01T10:00:00.000Z"));
  cli.putMatter(matterNo("OV-2026-0002", "2026-03-02T10:00:00.000Z"));
  app.setMeta("inboxSince", Json("2026-03-02T11:00:00.000Z"));
  cli.putBlob("k", Blob{"bytes", "application/octet-stream", std::nullopt, std::nullopt});
  EXPECT_EQ(ids(cli.matters()), (std::vector<std::string>{"seed_OV20260001", "seed_OV20260002"}));
  EXPECT_EQ(ids(app.matters()), ids(cli.matters()));
  EXPECT_EQ(cli.getMeta("inboxSince"), Json("2026-03-02T11:00:00.000Z"));
  EXPECT_EQ(app.getBlob("k")->bytes, "bytes");

  // Changes applied to the stored record, not to a stale copy, all survive.
  app.updateMatter("seed_OV20260001", [](Matter m) {
    m.status = "engaged";
    return m;
  });
  cli.updateMatter("seed_OV20260001", [](Matter m) {
    m.documents.push_back(MatterDocument{"d1", "a.pdf", "application/pdf", 3, "k",
                                         "2026-03-03T00:00:00.000Z", "document"});
    return m;
  });
  // Both changes are expected on one record: the status set through one handle and the document
  // added through the other. Had the second callback been given a copy from before the first
  // change, saving its result would have put the old status back.
  const auto m = app.findMatter("OV-2026-0001");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->status, "engaged");
  EXPECT_EQ(m->documents.size(), 1u);
  // With no such id, updateMatter reports that nothing was updated instead of creating a record or
  // throwing.
  EXPECT_FALSE(app.updateMatter("m_missing", [](Matter x) { return x; }));
}

// Id and number lead to the same record, and the match is exact: the lower-case form of a valid
// number finds nothing.
TEST_P(StoreTest, FindMatterTakesAnIdOrANumber) {
  WorkspaceStore store = open(Workspace::sample);
  openWorkspace(store);
  EXPECT_EQ(store.findMatter("seed_OV20260024")->no, "OV-2026-0024");
  EXPECT_EQ(store.findMatter("OV-2026-0024")->id, "seed_OV20260024");
  EXPECT_FALSE(store.findMatter("ov-2026-0024"));
  // Input is a value, never SQL.
  EXPECT_FALSE(store.findMatter("x' OR '1'='1"));
}

TEST_P(StoreTest, SavingAProfileWithAnUnknownTimeZoneIsRefused) {
  WorkspaceStore store = open(Workspace::firm);
  openWorkspace(store);
  // Besides an invented name, the list has near misses: an empty name, a valid name in the wrong
  // case, a path leading out of the zone folder, and a valid name with a trailing space. None of
  // them may be trimmed, corrected or followed.
  for (const char* zone :
       {"Mars/Olympus_Mons", "", "america/new_york", "../../etc/passwd", "EST5EDT "}) {
    Firm f = defaultFirmProfile();
    f.name = "Changed";
    f.timezone = zone;
    try {
      // Only ProfileError is caught, so another kind of exception fails the test by escaping. The
      // message must quote the zone exactly as given; for the empty name it ends right after the
      // colon and space.
      store.saveFirmProfile(f);
      ADD_FAILURE() << "accepted '" << zone << "'";
    } catch (const ProfileError& e) {
      EXPECT_EQ(std::string(e.what()), std::string("Unknown time zone: ") + zone);
    }
  }
  // Each refused profile also carried a changed name, so equality with the default shows that no
  // part of a refused save was written.
  EXPECT_EQ(store.loadFirmProfile(), defaultFirmProfile());
  for (const char* zone : {"America/Los_Angeles", "UTC", "Pacific/Honolulu"}) {
    Firm f = defaultFirmProfile();
    f.timezone = zone;
    EXPECT_NO_THROW(store.saveFirmProfile(f)) << zone;
  }
}

TEST_P(SqliteStoreTest, ADamagedDatabaseFileFailsWithAStoreError) {
  std::filesystem::create_directories(where().dataDir);
  // An SQLite file begins with a fixed header text, which 4096 letters x do not have, so the
  // library rejects the file as not being a database.
  testing::writeFile(where().dataDir / databaseFileName(Workspace::firm), std::string(4096, 'x'));
  EXPECT_THROW(open(Workspace::firm), StoreError);
}

TEST_P(SqliteStoreTest, OpeningRefusesWhatItMustNotWriteAndLeavesItsBytesAsTheyWere) {
  const auto file = where().dataDir / databaseFileName(Workspace::firm);
  // Makes a database without going through the store. The folder has to be created first, because
  // only the file itself is made by SQLite.
  auto sqliteFile = [&](const std::string& sqlText) {
    std::filesystem::create_directories(where().dataDir);
    rawExec(Workspace::firm, sqlText);
  };
  // The make step prepares the file and message is matched only at the start of the error's text,
  // so details that follow it, such as a path, may vary.
  struct Case {
    const char* what;
    std::function<void()> make;
    std::string message;  // the start of the error's text
  };
  const std::vector<Case> cases = {
      {"a workspace of a newer version",
       [&] {
         { WorkspaceStore first = open(Workspace::firm); }
         // The first handle is closed by its own block before the version is raised, so the file
         // is a complete workspace whose version number is the only thing out of the ordinary.
         rawExec(Workspace::firm, "PRAGMA user_version = 99;");
       },
       kNewerWorkspace},
      {"a workspace before the application id, of a newer version",
       [&] {
         // No application id is set here, so the file can be recognised only by its three table
         // names. It must then be refused for its version, one above the current one, and not as a
         // foreign database.
         sqliteFile(
             "CREATE TABLE matters(id TEXT); CREATE TABLE blobs(key TEXT); CREATE TABLE meta(key "
             "TEXT);"
             "PRAGMA user_version = " +
             std::to_string(schema::kVersion + 1) + ";");
       },
       kNewerWorkspace},
      {"another application's database",
       [&] { sqliteFile("CREATE TABLE songs(title TEXT); INSERT INTO songs VALUES('One');"); },
       kNotAWorkspace},
      {"a database of another application id",
       [&] { sqliteFile("PRAGMA application_id = 1234; CREATE TABLE matters(id TEXT);"); },
       kNotAWorkspace},
      {"a damaged file",
       [&] {
         std::filesystem::create_directories(where().dataDir);
         testing::writeFile(file, std::string(4096, 'x'));
       },
       "Cannot open the workspace store"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Removes the previous case's whole folder, including side files SQLite may have put next to
    // the database, so that each make step starts from nothing.
    std::filesystem::remove_all(where().dataDir);
    c.make();
    const std::string before = testing::readFile(file);
    // Opening is tried twice because a refused attempt that left a mark in the file could make the
    // second attempt end differently. The bytes are compared after both.
    for (int attempt = 0; attempt < 2; ++attempt) {
      try {
        open(Workspace::firm);
        ADD_FAILURE() << "opened";
      } catch (const StoreError& e) {
        EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
      }
    }
    EXPECT_EQ(testing::readFile(file), before);
  }
}

TEST_P(SqliteStoreTest, AnOlderWorkspaceIsMigratedKeepingEveryMatterUnderANumberOfItsOwn) {
  // The first form of the store, with a number issued twice by two processes at once.
  Matter first = matterNo("OV-2026-0004", "2026-03-01T10:00:00.000Z", "First");
  Intake in;
  in.id = "vl-1";
  in.startedAt = "2026-03-01T09:00:00.000Z";
  first.intakes = {in};
  // The later matter has the same number, and so the same derived id; it needs an id of its own
  // because id is the primary key in the old table.
  Matter second = matterNo("OV-2026-0004", "2026-03-02T10:00:00.000Z", "Second");
  second.id = "m_second";
  std::string inserts;
  for (const Matter& m : {first, second}) {
    // The values follow the column order of the CREATE TABLE below. The JSON and titles are joined
    // in without escaping, so the test data must not contain a single quote.
    inserts += "INSERT INTO matters VALUES('" + m.id + "','" + m.no + "','" + m.title +
               "','new','personal-injury','" + m.createdAt + "','" + m.createdAt +
               "',0,0,NULL,1,'" + dumpJson(toJson(m)) + "');";
  }
  std::filesystem::create_directories(where().dataDir);
  rawExec(
      Workspace::firm,
      "PRAGMA journal_mode = WAL;"
      "CREATE TABLE matters(id TEXT PRIMARY KEY NOT NULL, no TEXT NOT NULL, title TEXT NOT NULL,"
      " status TEXT NOT NULL, area TEXT NOT NULL, created_at TEXT NOT NULL, updated_at TEXT NOT "
      "NULL,"
      " open_flags INTEGER NOT NULL, urgent INTEGER NOT NULL, first_call_start TEXT,"
      " synthetic INTEGER NOT NULL, json TEXT NOT NULL);"
      "CREATE TABLE blobs(key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, name TEXT, size "
      "INTEGER,"
      " bytes BLOB NOT NULL);"
      "CREATE TABLE meta(key TEXT PRIMARY KEY NOT NULL, json TEXT NOT NULL);"
      "PRAGMA user_version = 1;" +
          inserts);

  WorkspaceStore store = open(Workspace::firm);
  // The matter created first keeps OV-2026-0004 and is otherwise unchanged. The later one gets the
  // next number after the largest in use, 0005, and its timeline records the change so that the
  // old number can still be traced.
  const auto kept = store.findMatter(first.id);
  const auto moved = store.findMatter("m_second");
  ASSERT_TRUE(kept && moved);
  EXPECT_EQ(kept->no, "OV-2026-0004");
  EXPECT_EQ(*kept, first);
  EXPECT_EQ(moved->no, "OV-2026-0005");
  ASSERT_FALSE(moved->timeline.empty());
  EXPECT_EQ(moved->timeline.back().title,
            "Matter number changed from OV-2026-0004 to OV-2026-0005");
  // The old tables hold an intake's id only inside the matter's JSON, so finding "vl-1" shows that
  // opening took the intake ids from the existing records.
  EXPECT_TRUE(store.holdsIntake("vl-1"));
  EXPECT_FALSE(store.holdsIntake("vl-2"));

  // From now on the schema itself refuses a second holder of a number or an intake.
  Matter clash = matterNo("OV-2026-0004", "2026-03-03T10:00:00.000Z");
  clash.id = "m_clash";
  EXPECT_THROW(store.insertMatter(clash), StoreError);
  clash.no = "OV-2026-0006";
  clash.intakes = {in};
  EXPECT_THROW(store.insertMatter(clash), StoreError);
  EXPECT_THROW(store.insertMatter(first), StoreError);
  EXPECT_EQ(store.matters().size(), 2u);
}

// What a shared database refuses to open, as a file refuses it: another application's tables, a
// newer Ordovan's.
TEST_P(PostgresStoreTest, ADatabaseOfAnotherApplicationOrANewerVersionIsRefusedUntouched) {
  { WorkspaceStore first = open(Workspace::firm); }
  // The SQLite text is empty because this suite runs only with PostgreSQL, where rawExec uses its
  // second text.
  rawExec(Workspace::firm, "", "UPDATE ordovan_store SET version = 99");
  EXPECT_THROW(open(Workspace::firm), ForeignStoreError);
  // Without the version table and the matters table, what remains no longer identifies a
  // workspace, so the refusal changes from a newer version to a database that is not one. A store
  // that simply created its missing tables would here write into someone else's database.
  rawExec(Workspace::firm, "", "DROP TABLE ordovan_store; DROP TABLE matters;");
  try {
    open(Workspace::firm);
    ADD_FAILURE() << "opened";
  } catch (const ForeignStoreError& e) {
    EXPECT_EQ(std::string(e.what()).rfind(kNotAWorkspace, 0), 0u) << e.what();
  }
  // Nothing was created in it.
  const auto address = parseStoreAddress(*firmStore_);
  auto db = sql::openPostgres(address.params, address.shown);
  sql::Statement st(
      db.get(),
      "SELECT count(*) FROM information_schema.tables WHERE table_name = 'ordovan_store'");
  // A count gives one row even when it is zero, so a failed step would mean a failed query, not a
  // missing table.
  ASSERT_TRUE(st.step());
  EXPECT_EQ(st.integer(0), 0);
}

// A workspace of the version before the filter indexes gains them when opened (a shared one only
// when its upgrade is asked for: a plain opening refuses it and writes nothing), keeps its
// matters, and a filtered page is read through them (no pass over the table).
TEST_P(StoreTest, AWorkspaceBeforeTheFilterIndexesGainsThem) {
  std::vector<Matter> batch;
  for (int i = 0; i < 12; ++i) {
    char no[16];
    std::snprintf(no, sizeof no, "OV-2026-%04d", i + 1);
    Matter m = matterNo(no, formatInstant(*parseInstantMs("2026-01-01T00:00:00.000Z") + i * 60000));
    m.status = i % 3 == 0 ? "closed" : "new";
    batch.push_back(std::move(m));
  }
  {
    WorkspaceStore store = open(Workspace::firm);
    store.putMatters(batch);
  }
  const std::string drop =
      "DROP INDEX matters_by_status; DROP INDEX matters_by_area; DROP INDEX matters_flagged; "
      "DROP INDEX matters_urgent;";
  rawExec(Workspace::firm, drop + "PRAGMA user_version = 7;",
          drop + "UPDATE ordovan_store SET version = 7;");
  const auto address = firmStore_ ? std::optional(parseStoreAddress(*firmStore_)) : std::nullopt;
  auto raw = [&] {
    return address ? sql::openPostgres(address->params, address->shown)
                   : sql::openSqlite(where().dataDir / databaseFileName(Workspace::firm), 1000);
  };
  auto count = [&](const std::string& sqliteText, const std::string& postgresText) {
    auto db = raw();
    sql::Statement st(db.get(), address ? postgresText : sqliteText);
    return st.step() ? st.integer(0) : -1;
  };
  const std::string indexes =
      "name IN ('matters_by_status', 'matters_by_area', 'matters_flagged', 'matters_urgent')";
  ASSERT_EQ(count("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND " + indexes,
                  "SELECT count(*) FROM pg_indexes WHERE indexname IN ('matters_by_status', "
                  "'matters_by_area', 'matters_flagged', 'matters_urgent')"),
            0);

  if (address) {
    try {
      open(Workspace::firm);
      ADD_FAILURE() << "an older shared store was opened";
    } catch (const OlderSharedStoreError& e) {
      EXPECT_NE(std::string(e.what()).find("`ordovan store upgrade`"), std::string::npos)
          << e.what();
    }
    EXPECT_EQ(count("", "SELECT version FROM ordovan_store"), 7);
    EXPECT_EQ(count("", "SELECT count(*) FROM pg_indexes WHERE indexname = 'matters_by_status'"),
              0);
  }
  WorkspaceStore store =
      WorkspaceStore::open(where(), Workspace::firm, makePlatformVault, SharedUpgrade::allow);
  EXPECT_EQ(count("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND " + indexes,
                  "SELECT count(*) FROM pg_indexes WHERE indexname IN ('matters_by_status', "
                  "'matters_by_area', 'matters_flagged', 'matters_urgent')"),
            4);
  EXPECT_EQ(count("PRAGMA user_version", "SELECT version FROM ordovan_store"), schema::kVersion);
  EXPECT_EQ(store.summaries().size(), batch.size());
  ListFilter closed;
  closed.status = "closed";
  EXPECT_EQ(store.countSummaries(closed), 4);
  const auto page = store.summaryPage(closed, 1, 2);
  ASSERT_EQ(page.size(), 2u);
  EXPECT_EQ(page[0].no, "OV-2026-0007");
  EXPECT_EQ(page[1].no, "OV-2026-0004");
  if (!address) {
    // The plan of a filtered page's ids: a search of the status index, never a scan of matters.
    auto db = raw();
    sql::Statement st(db.get(),
                      "EXPLAIN QUERY PLAN SELECT id FROM matters WHERE status = ? ORDER BY "
                      "created_at DESC, id LIMIT 10 OFFSET 0");
    std::string plan;
    while (st.step()) plan += st.text(3) + "\n";
    EXPECT_NE(plan.find("USING COVERING INDEX matters_by_status"), std::string::npos) << plan;
    EXPECT_EQ(plan.find("TEMP B-TREE"), std::string::npos) << plan;
  }
}

// Each workstation seals the intake-line secret in its own vault: a second workstation opens the
// shared profile, is told it cannot open the secret, joins by entering the same one, and a new
// secret set on either leaves the other asking for it again. No stored byte holds a secret.
TEST_P(PostgresStoreTest, EachWorkstationKeepsTheSharedSecretInItsOwnVault) {
  // The sealed-file vault of each configuration folder, as on two computers without a keyring.
  std::optional<std::string> bus;
  // The value is copied before unsetenv, since the pointer from getenv need not stay valid once
  // the environment changes. It is put back at the end for the tests that follow in this process.
  if (const char* b = std::getenv("DBUS_SESSION_BUS_ADDRESS")) bus = b;
  ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
  // Only the configuration folder differs between desks. The database is shared, so what one desk
  // can open and the other cannot depends on the sealing key each keeps in its own folder.
  const auto atDesk = [&](const char* name) {
    Locations at = where();
    at.configDir = dir.path() / name;
    return at;
  };
  const auto withLine = [](std::string secret, std::string name = "Harbor Law") {
    Firm f = defaultFirmProfile();
    f.name = std::move(name);
    f.intakeLine = IntakeLine{"https://line.example.test", "harbor-key", std::move(secret)};
    return f;
  };
  // Opens a new store for each read, so the answer comes from the shared database and that desk's
  // key, never from a value left in an earlier handle's memory.
  const auto secretAt = [&](const char* desk) {
    WorkspaceStore store = WorkspaceStore::open(atDesk(desk), Workspace::firm);
    return store.loadFirmProfile().value().intakeLine.value().secret;
  };
  const auto saveAt = [&](const char* desk, const Firm& firm) {
    WorkspaceStore::open(atDesk(desk), Workspace::firm).saveFirmProfile(firm);
  };

  saveAt("a", withLine("first-secret-1"));
  EXPECT_EQ(secretAt("a"), "first-secret-1");
  EXPECT_TRUE(isUnopenedSecret(secretAt("b")));
  // The second desk saves other fields without the secret: the first keeps it.
  {
    WorkspaceStore b = WorkspaceStore::open(atDesk("b"), Workspace::firm);
    // The loaded profile carries the marker for an unopened secret. Saving it with another name
    // must not be taken as entering a new secret, or the first desk would lose its own.
    Firm seen = b.loadFirmProfile().value();
    seen.name = "Harbor Law LLP";
    b.saveFirmProfile(seen);
  }
  EXPECT_EQ(secretAt("a"), "first-secret-1");
  saveAt("b", withLine("first-secret-1", "Harbor Law LLP"));
  EXPECT_EQ(secretAt("a"), "first-secret-1");
  EXPECT_EQ(secretAt("b"), "first-secret-1");
  // Once a different secret is set, the second desk's token belongs to a replaced value. The
  // second desk must be asked again rather than go on using "first-secret-1", which the intake
  // line would no longer share.
  saveAt("a", withLine("second-secret-2", "Harbor Law LLP"));
  EXPECT_EQ(secretAt("a"), "second-secret-2");
  EXPECT_TRUE(isUnopenedSecret(secretAt("b"))) << "kept the replaced secret";
  saveAt("b", withLine("second-secret-2", "Harbor Law LLP"));
  EXPECT_EQ(secretAt("a"), "second-secret-2");
  EXPECT_EQ(secretAt("b"), "second-secret-2");

  const auto address = parseStoreAddress(*firmStore_);
  auto db = sql::openPostgres(address.params, address.shown);
  sql::Statement st(db.get(), "SELECT string_agg(json, ' ') FROM meta");
  ASSERT_TRUE(st.step());
  const std::string stored = st.text(0);
  // The search is for the start of each secret without its last characters, over all the meta rows
  // joined together, so a partly stored secret is found too.
  EXPECT_EQ(stored.find("first-secret"), std::string::npos);
  EXPECT_EQ(stored.find("second-secret"), std::string::npos);

  // Taking the secret away takes every desk's token with it.
  saveAt("b", withLine("", "Harbor Law LLP"));
  EXPECT_EQ(secretAt("a"), "");
  // The first desk enters the very secret that the second desk had sealed before. If the second
  // desk's old token had survived the removal, it would open again here; being asked for the
  // secret shows that the token is gone.
  saveAt("a", withLine("second-secret-2", "Harbor Law LLP"));
  EXPECT_TRUE(isUnopenedSecret(secretAt("b")));
  if (bus) ::setenv("DBUS_SESSION_BUS_ADDRESS", bus->c_str(), 1);
}

// GoogleTest puts this text at the end of each test's name and accepts only letters, digits and
// underscores there, so "PostgreSQL" has to stay without spaces or punctuation.
std::string backendName(const ::testing::TestParamInfo<Backend>& info) {
  return info.param == Backend::sqlite ? "SQLite" : "PostgreSQL";
}

// Runs each StoreTest case once for each backend; the names end in SQLite or PostgreSQL.
INSTANTIATE_TEST_SUITE_P(Stores, StoreTest, ::testing::Values(Backend::sqlite, Backend::postgresql),
                         backendName);
// The suite names come from the aliases although the fixture class is the same, and that is what
// allows a different list of backends for each. A case put under the wrong alias would run against
// storage it was not written for.
INSTANTIATE_TEST_SUITE_P(File, SqliteStoreTest, ::testing::Values(Backend::sqlite), backendName);
INSTANTIATE_TEST_SUITE_P(Shared, PostgresStoreTest, ::testing::Values(Backend::postgresql),
                         backendName);

// The two matters of 1 January, a and c, are separated in the input by a newer one and must come
// out last, still with a before c.
TEST(ListOrder, NewestCreatedFirstAndTiesKeepTheirOrder) {
  std::vector<MatterSummary> list(4);
  list[0].id = "a";
  list[0].createdAt = "2026-01-01T00:00:00.000Z";
  list[1].id = "b";
  list[1].createdAt = "2026-03-01T00:00:00.000Z";
  list[2].id = "c";
  list[2].createdAt = "2026-01-01T00:00:00.000Z";
  list[3].id = "d";
  list[3].createdAt = "2026-02-01T00:00:00.000Z";
  sortNewestFirst(list);
  std::vector<std::string> order;
  for (const auto& s : list) order.push_back(s.id);
  EXPECT_EQ(order, (std::vector<std::string>{"b", "d", "a", "c"}));
}

TEST(NextMatterNo, IssuesTheNumberAfterTheLargestOfTheYear) {
  const std::vector<Matter> samples = sampleMatters();
  // Builds matters from bare numbers, well formed or not; only the number matters here, and the
  // creation time is the same for all.
  auto over = [](std::vector<std::string> numbers) {
    std::vector<Matter> list;
    for (auto& n : numbers) list.push_back(matterNo(n, "2026-01-01T00:00:00.000Z"));
    return list;
  };
  struct Case {
    std::vector<Matter> list;
    int year;
    std::string expected;
  };
  // Four digits are a minimum width, not a limit: 9999 is followed by 10000, and an unpadded 12 by
  // 0013. Numbers are compared by value, so a long run of zeros ending in 7 stays below 12. Other
  // years, stray spaces or line breaks, lower case, a padded year, signs, letters and full-width
  // digits are not counted, which leaves 0001.
  const std::vector<Case> cases = {
      {samples, 2026, "OV-2026-0031"},
      {samples, 2025, "OV-2025-0143"},
      {samples, 2027, "OV-2027-0001"},
      {{}, 2026, "OV-2026-0001"},
      {over({"OV-2026-9999"}), 2026, "OV-2026-10000"},
      {over({"OV-2026-12"}), 2026, "OV-2026-0013"},
      {over({"OV-2026-0012", "OV-2026-00000000000000000000000000000000000007"}), 2026,
       "OV-2026-0013"},
      {over({"ov-2026-0050", "OV-2026-0050 ", " OV-2026-0050", "OV-2025-0050", "OV-2026-",
             "OV-2026-5a", "OV-2026-1-5", "OV-02026-0050", "OV-2026-0050\n", "OV-2026-１２"}),
       2026, "OV-2026-0001"},
      // Sequences beyond any integer type are still counted exactly.
      {over({"OV-2026-99999999999999999999999999"}), 2026, "OV-2026-100000000000000000000000000"},
      {over({"OV-99-0004"}), 99, "OV-99-0005"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(nextMatterNo(c.list, c.year), c.expected) << c.expected;
  }
  // The form that takes plain strings gives the same answer, and the larger number comes first in
  // the list, so taking the last one would give 0008.
  EXPECT_EQ(nextMatterNo(std::vector<std::string>{"OV-2026-0030", "OV-2026-0007"}, 2026),
            "OV-2026-0031");
}

}  // namespace
}  // namespace ordovan::workspace

namespace ordovan::app {
namespace {

using workspace::ListFilter;
using workspace::MatterSummary;

// A list read a page at a time, for every filter, page size and set of New marks, is the full
// list order page after page: ties in createdAt by id, marked matters first however old they
// are (a run of the newest as well as marks further down), and each matter's place where
// listIndex says. An opening's marks stay those it found: a matter stored later, even one created
// after the last opening, is not marked, whether it lands among the marks or after them.
class ListPagesTest : public workspace::StoreTest {};

TEST_P(ListPagesTest, PagesJoinIntoTheFullListOrder) {
  workspace::WorkspaceStore store = open(workspace::Workspace::firm);
  // 30 matters over five creation times (many ties), ids not in creation order.
  const std::vector<std::string> times = {"2026-01-05T10:00:00.000Z", "2026-01-01T10:00:00.000Z",
                                          "2026-01-03T10:00:00.000Z", "2026-01-05T10:00:00.000Z",
                                          "2026-01-02T10:00:00.000Z"};
  const std::vector<std::string> statuses = {"new", "closed", "engaged"};
  const std::vector<std::string> areas = {"family", "criminal"};
  std::vector<Matter> batch;
  for (int i = 0; i < 30; ++i) {
    // 17 and 30 have no common factor, so each number from 0 to 29 appears exactly once: i = 1
    // gives 17 and i = 2 gives 4. No matter replaces another in the batch.
    const int n = (i * 17) % 30;  // shuffles the numbers, and so the ids
    char no[16];
    std::snprintf(no, sizeof no, "OV-2026-%04d", n + 1);
    Matter m =
        workspace::sampleMatter(no, "Matter " + std::to_string(n), areas[i % 2], times[i % 5],
                                statuses[i % 3], "Summary.", {}, {"Call back.", "2026-01-02"});
    // The different steps make the filters overlap in part: 8 matters have an open flag, 5 are
    // urgent, and closed criminal ones are those where i leaves 1 when divided by 6, also 5.
    if (i % 4 == 0) m.conflicts.push_back(ConflictFlag{});
    if (i % 6 == 0) m.escalations.push_back(Escalation{"urgent", "Soon", std::nullopt});
    batch.push_back(std::move(m));
  }
  store.putMatters(batch);
  std::vector<MatterSummary> byAge = store.summaries();
  ASSERT_EQ(byAge.size(), 30u);
  // The oldest matter by id order among the oldest time, one in the middle of a tie, one of the
  // newest time, an unknown id and a repeated one.
  std::stable_sort(byAge.begin(), byAge.end(), workspace::newerFirst);
  // Openings after the 3rd and on the 4th of January (the newest 12 matters, all of the 5th),
  // each with matters stored after it: one of the 4th (after the first opening's marks, before
  // the second's oldest), then one at noon on the 4th (after the first's, among the second's).
  auto later = [&](const char* id, const char* at) {
    Matter m = workspace::sampleMatter(std::string("OV-2026-09") + id, "Later", "family", at, "new",
                                       "Summary.", {}, {"Call back.", "2026-01-02"});
    m.id = std::string("later-") + id;
    store.putMatters({m});
  };
  // The order of these four steps is essential. The first opening finds only the 12 matters of the
  // 5th, since those of the 3rd were created at 10:00. The second also finds "later-1", which
  // makes 13. "later-2" is newer than that one but stored afterwards, so neither opening marks it.
  NewMarks opening = NewMarks::atOpening(store, "2026-01-03T12:00:00.000Z");
  later("1", "2026-01-04T18:00:00.000Z");
  NewMarks crowded = NewMarks::atOpening(store, "2026-01-04T00:00:00.000Z");
  later("2", "2026-01-04T20:00:00.000Z");
  ASSERT_EQ(opening.size(), 12u);
  ASSERT_EQ(crowded.size(), 13u);
  NewMarks openingAndAdded = opening;
  openingAndAdded.add(byAge[20].id);  // a pulled call received before the opening
  openingAndAdded.add("later-2");     // a call the session added
  // Read after both additions, so it holds 32 matters, and "everything marked" includes the two
  // later ones.
  const std::vector<MatterSummary> all = store.summaries();
  const std::vector<std::string> marks = {byAge.back().id, byAge[13].id, byAge[1].id, "no-such-id",
                                          byAge[13].id};
  // The newest matters (a run at the head, as an opening marks them) and one further down.
  const std::vector<std::string> run = {byAge[2].id, byAge[0].id, byAge[1].id, byAge[3].id,
                                        byAge[20].id};
  std::vector<std::string> every;
  for (const MatterSummary& s : all) every.push_back(s.id);

  ListFilter family;
  family.area = "family";
  ListFilter closedCriminal;
  closedCriminal.status = "closed";
  closedCriminal.area = "criminal";
  ListFilter flagged;
  flagged.flagged = true;
  ListFilter urgent;
  urgent.urgent = true;
  ListFilter nothing;
  nothing.status = "no-such-status";
  ListFilter newOnes;
  newOnes.status = "new";
  const struct {
    const char* what;
    ListFilter filter;
    NewMarks marks;
  } cases[] = {
      {"everything, no marks", {}, {}},
      {"everything, marked", {}, NewMarks(marks)},
      {"one area, marked", family, NewMarks(marks)},
      {"everything, a run of the newest marked", {}, NewMarks(run)},
      {"one area, a run of the newest marked", family, NewMarks(run)},
      {"everything marked", {}, NewMarks(every)},
      {"open flags, everything marked", flagged, NewMarks(every)},
      {"status and area", closedCriminal, NewMarks(marks)},
      {"open flags", flagged, NewMarks(marks)},
      {"urgent", urgent, {}},
      {"none admitted", nothing, NewMarks(marks)},
      {"an opening", {}, opening},
      {"one status, an opening", newOnes, opening},
      {"an opening and the session's marks", {}, openingAndAdded},
      {"one area, an opening and the session's marks", family, openingAndAdded},
      {"an opening with a matter stored among its marks", {}, crowded},
      {"one status, an opening with a matter stored among its marks", newOnes, crowded},
  };
  for (const auto& c : cases) {
    std::vector<MatterSummary> admitted;
    for (const MatterSummary& s : all)
      if (c.filter.admits(s)) admitted.push_back(s);
    // The expected result is the whole list filtered and ordered in memory, so the paged reads are
    // checked against a calculation that does no paging.
    const std::vector<MatterSummary> expected = listOrder(admitted, c.marks.ids());
    for (const std::int64_t size : {1, 4, 7, 30, 100}) {
      std::vector<MatterSummary> joined;
      // Reads on until a page is empty, and the count must be right on that last page too. With 32
      // matters, pages of 7 end in a page of 4, and pages of 100 hold everything at once. When the
      // filter admits none, the first page is already empty.
      for (std::int64_t offset = 0;; offset += size) {
        const ListPage page = listPage(store, c.filter, c.marks, offset, size);
        ASSERT_EQ(page.count, static_cast<std::int64_t>(expected.size())) << c.what;
        if (page.rows.empty()) break;
        EXPECT_LE(static_cast<std::int64_t>(page.rows.size()), size) << c.what;
        joined.insert(joined.end(), page.rows.begin(), page.rows.end());
      }
      EXPECT_EQ(joined, expected) << c.what << ", pages of " << size;
    }
    // Looks up each matter's place on its own and compares it with its position in the joined
    // list, so a jump to a matter lands on the page that really shows it.
    for (std::size_t i = 0; i < expected.size(); ++i)
      EXPECT_EQ(listIndex(store, c.filter, c.marks, expected[i]), static_cast<std::int64_t>(i))
          << c.what;
    for (const MatterSummary& s : all)
      if (!c.filter.admits(s)) {
        // A matter that the filter leaves out has no place at all, even when it is marked.
        EXPECT_EQ(listIndex(store, c.filter, c.marks, s), std::nullopt) << c.what;
      }
  }
  // 30 matters and the two stored later take offsets 0 to 31, so 32 is the first one past the end.
  // A negative offset gives an empty page and is not treated as 0.
  EXPECT_TRUE(listPage(store, {}, NewMarks(marks), 32, 10).rows.empty()) << "past the end";
  EXPECT_TRUE(listPage(store, {}, NewMarks(marks), -1, 10).rows.empty()) << "before the start";
}

// The derived fixture is a suite of its own, so the instantiation of StoreTest does not cover it
// and it needs its own list of backends.
INSTANTIATE_TEST_SUITE_P(Stores, ListPagesTest,
                         ::testing::Values(workspace::Backend::sqlite,
                                           workspace::Backend::postgresql),
                         workspace::backendName);

}  // namespace
}  // namespace ordovan::app
