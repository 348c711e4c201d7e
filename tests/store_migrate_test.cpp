// `ordovan store migrate`: a firm workspace file copied into an empty PostgreSQL database, read
// back the same (matters, their search, recordings in pieces, the cursor, the profile with its
// secret), the file left as it was, and a database that holds anything refused. Then the shared
// store in use: search, the conflict lookup, numbering and ordering give on PostgreSQL what they
// give on SQLite.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "records/tables.hpp"
#include "support/cli_runner.hpp"
#include "support/postgres_db.hpp"
#include "support/search_answer.hpp"
#include "support/temp_dir.hpp"
#include "workspace/postgres_address.hpp"
#include "workspace/sample.hpp"
#include "workspace/sql.hpp"
#include "workspace/store.hpp"
#include "workspace/store_copy.hpp"
#include "workspace/store_schema.hpp"

namespace ordovan::workspace {
namespace {

using testing::TempDir;

class StoreMigrateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cluster_ = testing::postgresCluster();
    if (!cluster_) GTEST_SKIP() << "no PostgreSQL cluster was started for this run";
  }
  Locations local() const {
    // As the command line's --data-dir has them: the settings in DIR/config.
    return Locations{dir.path() / "data", dir.path() / "xdg-config" / "ordovan",
                     dir.path() / "data" / "config"};
  }
  Locations shared(const std::string& address) const {
    Locations at = local();
    at.firmStore = address;
    return at;
  }
  testing::CliResult cli(const std::vector<std::string>& args) const {
    return testing::runCli(local().dataDir, dir.path(), args);
  }

  TempDir dir;
  std::optional<std::string> cluster_;
};

// `count` matters in the shape of the sample's (parties, intakes, notes), numbered apart.
std::vector<Matter> mattersLikeTheSample(std::size_t count) {
  const std::vector<Matter> base = sampleMatters();
  std::vector<Matter> out;
  for (std::size_t i = 0; i < count; ++i) {
    Matter m = base[i % base.size()];
    m.id = "m-" + std::to_string(100000 + i);
    m.no = "OV-2024-" + std::to_string(10000 + i);
    m.createdAt = "2024-0" + std::to_string(1 + i % 9) + "-01T10:00:00.000Z";  // many equal times
    for (Intake& in : m.intakes) in.id = in.id.empty() ? "" : in.id + "-" + std::to_string(i);
    out.push_back(std::move(m));
  }
  return out;
}

TEST_F(StoreMigrateTest, AWorkspaceFileIsCopiedWholeAndReadsBackTheSame) {
  for (const std::size_t count : {std::size_t{5}, std::size_t{1000}}) {
    SCOPED_TRACE(count);
    std::filesystem::remove_all(local().dataDir);  // with the store the last round chose
    const std::string address = testing::freshPostgresDatabase(*cluster_);
    const std::string recording = [] {
      std::string bytes(2 * kBlobChunkBytes + 12345, '\0');
      for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 131) % 251);
      return bytes;
    }();
    {
      WorkspaceStore file = WorkspaceStore::open(local(), Workspace::firm);
      Firm firm = prepareWorkspace(file);
      firm.intakeLine = IntakeLine{"https://line.example", "firm-key", "the signing secret"};
      file.saveFirmProfile(firm);
      file.putMatters(mattersLikeTheSample(count));
      file.putBlob("m-100000/recording/call.wav", Blob{recording, "audio/wav", "call.wav", 99});
      file.putBlob("m-100001/doc/empty", Blob{"", "text/plain", std::nullopt, std::nullopt});
      file.setMeta("inboxSince", Json("2026-03-02T11:00:00.000Z"));
    }
    const auto dbFile = local().dataDir / databaseFileName(Workspace::firm);
    const std::string fileBefore = testing::readFile(dbFile);

    const testing::CliResult run = cli({"store", "migrate", "--to", address});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("Copied " + std::to_string(count) + " matters, 2 files and "),
              std::string::npos)
        << run.out;
    // The file is set aside as it was, read-only, and this desk opens the database from now on.
    const std::filesystem::path kept =
        dbFile.string() + ".migrated-" + std::string("2026-06-12T120000Z");
    EXPECT_FALSE(std::filesystem::exists(dbFile));
    EXPECT_EQ(testing::readFile(kept), fileBefore);
    EXPECT_EQ(std::filesystem::status(kept).permissions(), std::filesystem::perms::owner_read);
    EXPECT_TRUE(WorkspaceStore::open(local(), Workspace::firm).shared());

    const std::filesystem::path copyOfKept = dir.path() / "kept-copy.sqlite3";
    std::filesystem::copy_file(kept, copyOfKept, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::permissions(copyOfKept, std::filesystem::perms::owner_all);
    WorkspaceStore file(copyOfKept, Workspace::firm, makePlatformVault(local().configDir));
    WorkspaceStore pg = WorkspaceStore::open(shared(address), Workspace::firm);
    ASSERT_TRUE(pg.shared());
    EXPECT_EQ(describeContents(pg).digest, describeContents(file).digest);
    EXPECT_EQ(pg.matters(), file.matters());
    EXPECT_EQ(pg.summaries(), file.summaries());
    EXPECT_EQ(pg.getBlob("m-100000/recording/call.wav"),
              file.getBlob("m-100000/recording/call.wav"));
    std::string middle;
    pg.readBlob("m-100000/recording/call.wav", kBlobChunkBytes - 3, 10,
                [&](std::string_view p) { middle += p; });
    EXPECT_EQ(middle, recording.substr(kBlobChunkBytes - 3, 10));
    EXPECT_EQ(pg.getMeta("inboxSince"), Json("2026-03-02T11:00:00.000Z"));
    ASSERT_TRUE(pg.loadFirmProfile());
    EXPECT_EQ(pg.loadFirmProfile()->intakeLine->secret, "the signing secret");
    for (const Matter& m : file.matters()) {
      for (const Intake& in : m.intakes) {
        if (!in.id.empty()) {
          EXPECT_TRUE(pg.holdsIntake(in.id)) << in.id;
        }
      }
    }
    EXPECT_EQ(pg.matterNumbersOfYear(2024).size(), count);
    // Search comes along: the copy answers as the file does.
    EXPECT_GT(searchMatters(pg, {"quiroga", {}, {}, false, false, 20}).count, 0);
    for (const std::string text : {"quiroga", "quill", "305 555", "the"}) {
      const SearchQuery q{text, {}, {}, false, false, 20};
      EXPECT_EQ(testing::searchAnswer(searchMatters(pg, q)),
                testing::searchAnswer(searchMatters(file, q)))
          << text;
    }

    // A database that holds anything is refused, and keeps what it held.
    std::filesystem::copy_file(copyOfKept, dbFile);
    const testing::CliResult again = cli({"store", "migrate", "--to", address});
    EXPECT_EQ(again.status, 1);
    EXPECT_NE(again.err.find("is not empty"), std::string::npos) << again.err;
    EXPECT_EQ(pg.matterCount(), static_cast<std::int64_t>(count));
  }
}

// There and back: the desk that moved to the database opens it, what another desk adds there
// comes back with `--from`, and the desk opens its file again; the database keeps what it held.
// A move that cannot be made says why and changes nothing.
TEST_F(StoreMigrateTest, TheWorkspaceComesBackFromTheDatabaseAndTheDeskOpensTheFileAgain) {
  {
    WorkspaceStore file = WorkspaceStore::openLocal(local(), Workspace::firm);
    prepareWorkspace(file);
    file.putMatters(mattersLikeTheSample(5));
    file.putBlob("m-100000/doc/note.txt", Blob{"a note", "text/plain", "note.txt", 6});
  }
  const std::string address = testing::freshPostgresDatabase(*cluster_);
  const std::string empty = testing::freshPostgresDatabase(*cluster_);
  ASSERT_EQ(cli({"store", "migrate", "--to", address}).status, 0);
  {
    WorkspaceStore opened = WorkspaceStore::open(local(), Workspace::firm);
    ASSERT_TRUE(opened.shared());
    std::vector<Matter> more = mattersLikeTheSample(6);
    opened.putMatter(more.back());  // another desk's call, after the move
  }
  const auto dbFile = local().dataDir / databaseFileName(Workspace::firm);
  const struct {
    const char* what;
    std::vector<std::string> args;
    const char* said;
  } refused[] = {
      {"back to this computer, which has no file",
       {"store", "migrate", "--to", address},
       "There is no firm workspace on this computer"},
      {"from a database that holds no workspace",
       {"store", "migrate", "--from", empty},
       "There is no firm workspace in "},
      {"both ways at once",
       {"store", "migrate", "--to", address, "--from", address},
       "store migrate needs --to ADDRESS or --from ADDRESS"},
  };
  for (const auto& r : refused) {
    const testing::CliResult run = cli(r.args);
    EXPECT_NE(run.status, 0) << r.what;
    EXPECT_NE(run.err.find(r.said), std::string::npos) << r.what << ": " << run.err;
    EXPECT_FALSE(std::filesystem::exists(dbFile)) << r.what;
  }
  EXPECT_TRUE(WorkspaceStore::open(local(), Workspace::firm).shared()) << "the choice stands";

  const testing::CliResult back = cli({"store", "migrate", "--from", address});
  ASSERT_EQ(back.status, 0) << back.err;
  EXPECT_NE(back.out.find("Copied 6 matters, 1 files and "), std::string::npos) << back.out;
  EXPECT_NE(back.out.find(" is left as it was."), std::string::npos) << back.out;
  WorkspaceStore file = WorkspaceStore::open(local(), Workspace::firm);
  EXPECT_FALSE(file.shared());
  WorkspaceStore pg = WorkspaceStore::open(shared(address), Workspace::firm);
  EXPECT_EQ(describeContents(file).digest, describeContents(pg).digest);
  EXPECT_EQ(file.matters(), pg.matters());
  EXPECT_EQ(file.getBlob("m-100000/doc/note.txt")->bytes, "a note");

  // Over a file that holds matters: refused, the file as it was.
  const std::string before = describeContents(file).digest;
  const testing::CliResult again = cli({"store", "migrate", "--from", address});
  EXPECT_EQ(again.status, 1);
  EXPECT_NE(again.err.find("is not empty (6 matters, 1 files)"), std::string::npos) << again.err;
  EXPECT_EQ(describeContents(file).digest, before);
}

// Testing the connection changes nothing: the empty database of the first step is still empty
// for the copy that follows.
TEST_F(StoreMigrateTest, StoreCheckOnTheEmptyDatabaseLeavesItForTheCopy) {
  {
    WorkspaceStore file = WorkspaceStore::open(local(), Workspace::firm);
    prepareWorkspace(file);
    file.putMatters(mattersLikeTheSample(3));
  }
  const std::string address = testing::freshPostgresDatabase(*cluster_);
  const testing::CliResult checked = cli({"--store", address, "store", "check"});
  ASSERT_EQ(checked.status, 0) << checked.err;
  EXPECT_NE(checked.out.find(": an empty database."), std::string::npos) << checked.out;
  const testing::CliResult copied = cli({"store", "migrate", "--to", address});
  ASSERT_EQ(copied.status, 0) << copied.err;
  EXPECT_NE(copied.out.find("Copied 3 matters"), std::string::npos) << copied.out;
  const testing::CliResult again = cli({"--store", address, "store", "check"});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_NE(again.out.find(": an Ordovan store of 3 matters at schema version "), std::string::npos)
      << again.out;
}

// A shared store of an older version is upgraded by `store upgrade` alone: `store check` and every
// other command leave it as it is (desks still on that version keep using it) and say what to do.
TEST_F(StoreMigrateTest, AnOlderStoreIsUpgradedByStoreUpgradeAlone) {
  const std::string address = testing::freshPostgresDatabase(*cluster_);
  WorkspaceStore(
      connectFirmStore(address, local().configDir, *makePlatformVault(local().configDir)),
      Workspace::firm, makePlatformVault(local().configDir))
      .putMatters(mattersLikeTheSample(3));
  const auto parsed = parseStoreAddress(address);
  const auto raw = [&] { return sql::openPostgres(parsed.params, parsed.shown); };
  raw()->exec(
      "DROP INDEX matters_by_status; DROP INDEX matters_by_area; DROP INDEX matters_flagged; "
      "DROP INDEX matters_urgent; UPDATE ordovan_store SET version = 7");
  const auto version = [&] {
    const auto db = raw();
    sql::Statement st(db.get(), "SELECT version FROM ordovan_store");
    return st.step() ? st.integer(0) : -1;
  };
  const std::string older = "was saved by an older version of Ordovan";

  struct Step {
    std::vector<std::string> args;
    int status;
    std::string said;  // in what the command printed, or its error
    std::int64_t versionAfter;
  };
  const std::vector<Step> steps = {
      {{"--store", address, "store", "check"}, 0, "`ordovan store upgrade`", 7},
      {{"--store", address, "list"}, 1, older, 7},
      {{"--store", address, "search", "slip"}, 1, older, 7},
      {{"store", "upgrade", address},
       0,
       "Upgraded the firm store " + parsed.shown + " from schema version 7 to " +
           std::to_string(schema::kVersion) + ", with its 3 matters.",
       schema::kVersion},
      {{"--store", address, "store", "upgrade"},
       0,
       "is up to date (schema version " + std::to_string(schema::kVersion) + ")",
       schema::kVersion},
      {{"--store", address, "list"}, 0, "OV-2024-10002", schema::kVersion},
      {{"--store", "", "store", "upgrade"}, 2, "needs an address", schema::kVersion},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(::testing::PrintToString(s.args));
    const testing::CliResult run = cli(s.args);
    EXPECT_EQ(run.status, s.status) << run.out << run.err;
    EXPECT_NE((run.out + run.err).find(s.said), std::string::npos) << run.out << run.err;
    EXPECT_EQ(version(), s.versionAfter);
  }
}

// A copy stopped after the store's tables were made and before anything was committed into them
// (killed, or refused by its check) does not shut the database for the next try.
TEST_F(StoreMigrateTest, ACopyStoppedBeforeItsCommitLeavesTheDatabaseOpenToTheNextTry) {
  {
    WorkspaceStore file = WorkspaceStore::open(local(), Workspace::firm);
    prepareWorkspace(file);
    file.putMatters(mattersLikeTheSample(4));
  }
  const std::string address = testing::freshPostgresDatabase(*cluster_);
  openEmptyFirmStore(address, local());  // the tables made, then the process stops
  const testing::CliResult copied = cli({"store", "migrate", "--to", address});
  ASSERT_EQ(copied.status, 0) << copied.err;
  EXPECT_NE(copied.out.find("Copied 4 matters"), std::string::npos) << copied.out;
  // Once it holds the matters, it is refused as before (the file put back, as a desk that did not
  // migrate still has it).
  const auto dbFile = local().dataDir / databaseFileName(Workspace::firm);
  std::filesystem::copy_file(dbFile.string() + ".migrated-2026-06-12T120000Z", dbFile);
  const testing::CliResult again = cli({"store", "migrate", "--to", address});
  EXPECT_EQ(again.status, 1);
  EXPECT_NE(again.err.find("is not empty"), std::string::npos) << again.err;
}

// The copy is compared with the file before it is committed: whatever alters it on the way (a
// row changed in flight, one too many, a recording's bytes) is refused, nothing of it is kept
// and the file is left as it was.
TEST_F(StoreMigrateTest, ACopyThatDiffersFromTheFileIsRefusedAndNothingOfItIsKept) {
  {
    WorkspaceStore file = WorkspaceStore::open(local(), Workspace::firm);
    prepareWorkspace(file);
    file.putMatters(mattersLikeTheSample(12));
    file.putBlob("m-100000/recording/call.wav",
                 Blob{std::string(kBlobChunkBytes + 7, 'a'), "audio/wav", "call.wav", 9});
  }
  const auto dbFile = local().dataDir / databaseFileName(Workspace::firm);
  const std::string fileBefore = testing::readFile(dbFile);
  const struct {
    const char* fault;
    std::function<void(WorkspaceStore&)> alter;
    const char* said;
  } faults[] = {
      {"a matter's record changed, the counts the same",
       [](WorkspaceStore& copy) {
         Matter m = *copy.findMatter("m-100003");
         m.title += ".";
         copy.putMatter(m);
       },
       "(12 of 12 matters)"},
      {"a recording's bytes changed",
       [](WorkspaceStore& copy) {
         copy.putBlob("m-100000/recording/call.wav",
                      Blob{std::string(kBlobChunkBytes + 7, 'b'), "audio/wav", "call.wav", 9});
       },
       "(12 of 12 matters)"},
      {"a setting too many", [](WorkspaceStore& copy) { copy.setMeta("stray", Json(1)); },
       "(12 of 12 matters)"},
  };
  for (const auto& f : faults) {
    SCOPED_TRACE(f.fault);
    const std::string address = testing::freshPostgresDatabase(*cluster_);
    {
      const WorkspaceStore file = WorkspaceStore::openLocal(local(), Workspace::firm);
      WorkspaceStore target = openEmptyFirmStore(address, local());
      try {
        copyWorkspace(file, target, {}, f.alter);
        ADD_FAILURE() << "the altered copy was accepted";
      } catch (const StoreError& e) {
        EXPECT_NE(std::string(e.what()).find("The copy does not match the workspace " +
                                             std::string(f.said) + "; nothing was kept in"),
                  std::string::npos)
            << e.what();
      }
    }
    WorkspaceStore pg = WorkspaceStore::open(shared(address), Workspace::firm);
    const CopyReport kept = describeContents(pg);
    EXPECT_EQ(kept.matters, 0);
    EXPECT_EQ(kept.blobs, 0);
    EXPECT_EQ(testing::readFile(dbFile), fileBefore);
  }
}

TEST_F(StoreMigrateTest, AnAddressThatHoldsAPasswordOrSkipsCertificateChecksIsRefused) {
  struct Case {
    std::string address;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"postgresql://ordovan:hunter2@db.example.com/firm", "must not hold the password"},
      {"postgresql://ordovan@db.example.com/firm?sslmode=require", "sslmode=verify-full"},
      {"postgresql://ordovan@db.example.com/firm?sslmode=disable", "sslmode=verify-full"},
      {"mysql://db.example.com/firm", "starts with postgresql://"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    const testing::CliResult run = cli({"--store", c.address, "store", "check"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("hunter2"), std::string::npos);
  }
  // A server elsewhere is asked for verified TLS; one on this computer is not.
  EXPECT_EQ(
      parseStoreAddress("postgresql://ordovan@db.example.com/firm").params,
      parseStoreAddress("postgresql://ordovan@db.example.com/firm?sslmode=verify-full").params);
  for (const char* local :
       {"postgresql://ordovan@localhost/firm", "postgresql://ordovan@127.0.0.1:5433/firm",
        "postgresql:///firm?host=/run/postgresql"}) {
    const auto params = parseStoreAddress(local).params;
    EXPECT_TRUE(std::none_of(params.begin(), params.end(), [](const auto& p) {
      return p.first == "sslmode";
    })) << local;
  }
}

TEST_F(StoreMigrateTest, ASavedPasswordIsSealedAndNeverWrittenInTheClear) {
  const std::string address = "postgresql://ordovan@127.0.0.1:1/firm";
  const testing::CliResult saved = testing::runCli(
      local().dataDir, dir.path(), {"store", "password", address}, "correct horse\n");
  ASSERT_EQ(saved.status, 0) << saved.err;
  EXPECT_EQ(saved.out, "Saved the password of postgresql://ordovan@127.0.0.1:1/firm.\n");
  const auto file = local().configDir / "store-passwords.json";
  ASSERT_TRUE(std::filesystem::exists(file));
  EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  // Nowhere in what Ordovan wrote (the input the test handed it aside).
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir.path())) {
    if (e.is_regular_file() && e.path().filename() != "stdin") {
      EXPECT_EQ(testing::readFile(e.path()).find("correct horse"), std::string::npos) << e.path();
    }
  }
  // The saved password is what the connection is given: the server on port 1 is not there, so
  // the attempt fails reaching it, not opening the password.
  const testing::CliResult check = cli({"--store", address, "store", "check"});
  EXPECT_EQ(check.status, 1);
  EXPECT_NE(check.err.find("Cannot reach the firm store postgresql://ordovan@127.0.0.1:1/firm"),
            std::string::npos)
      << check.err;
  EXPECT_EQ(check.err.find("correct horse"), std::string::npos);
  // An empty password forgets it.
  EXPECT_EQ(
      testing::runCli(local().dataDir, dir.path(), {"store", "password", address}, "\n").status, 0);
  EXPECT_EQ(testing::readFile(file).find("127.0.0.1"), std::string::npos);
}

TEST_F(StoreMigrateTest, TheSharedStoreAnswersLikeTheFileForConflictsNumbersAndOrder) {
  const std::vector<Matter> list = mattersLikeTheSample(60);
  WorkspaceStore file = WorkspaceStore::open(local(), Workspace::firm);
  WorkspaceStore pg =
      WorkspaceStore::open(shared(testing::freshPostgresDatabase(*cluster_)), Workspace::firm);
  file.putMatters(list);
  pg.putMatters(list);
  auto visits = [](const WorkspaceStore& s, WorkspaceStore::PartyOrder order,
                   const std::vector<std::string>& marks,
                   const std::vector<analysis::IndexedParty>* fresh) {
    std::vector<std::string> seen;
    auto visit = [&](const analysis::IndexedMatter& m) {
      seen.push_back(m.id + ":" + std::to_string(m.parties.size()));
    };
    if (fresh)
      s.forEachCandidateMatter(order, marks, *fresh, visit);
    else
      s.forEachIndexedMatter(order, marks, visit);
    return seen;
  };
  std::vector<analysis::IndexedParty> fresh;
  for (const Party& p : list[1].parties) fresh.push_back(analysis::indexParty(p));
  const std::vector<std::string> marks = {list[7].id, list[3].id};
  for (auto order : {WorkspaceStore::PartyOrder::list, WorkspaceStore::PartyOrder::byId,
                     WorkspaceStore::PartyOrder::byIdThenMarks}) {
    EXPECT_EQ(visits(pg, order, marks, nullptr), visits(file, order, marks, nullptr));
    const auto candidates = visits(pg, order, marks, &fresh);
    EXPECT_FALSE(candidates.empty());
    EXPECT_EQ(candidates, visits(file, order, marks, &fresh));
  }
  EXPECT_EQ(pg.matterNumbersOfYear(2024), file.matterNumbersOfYear(2024));
  EXPECT_EQ(pg.matterIdsAfter("m-100010", 7), file.matterIdsAfter("m-100010", 7));
  EXPECT_EQ(pg.findMatter(list[5].no), file.findMatter(list[5].no));
}

// Every row of a query as texts, a NULL read as "<null>"; `numbers` are the integer columns (the
// server sends them as binary numbers, SQLite as texts).
std::vector<std::vector<std::string>> rowsOf(sql::Connection* db, const std::string& query,
                                             const std::set<int>& numbers) {
  std::vector<std::vector<std::string>> out;
  sql::Statement st(db, query);
  const auto columns = std::count(query.begin(), query.begin() + query.find(" FROM "), ',') + 1;
  while (st.step()) {
    std::vector<std::string>& row = out.emplace_back();
    for (int c = 0; c < columns; ++c)
      row.push_back(st.isNull(c)       ? std::string("<null>")
                    : numbers.count(c) ? std::to_string(st.integer(c))
                                       : st.text(c));
  }
  return out;
}

// The rows a matter is found and checked by (its parties with their keys, the distinct name keys,
// its search rows) are written on the server in a few statements and in the file row by row: they
// must hold the same, whatever the texts hold, first written and rewritten.
TEST_F(StoreMigrateTest, TheRowsDerivedFromAMatterAreTheSameOnTheServerAsInTheFile) {
  std::vector<Matter> list = mattersLikeTheSample(6);
  Party awkward;
  awkward.name = "Zo\u00eb \"Quote\" O'Brien\\Back\nslash\tTab \xF0\x9F\x98\x80";
  awkward.role = "Caller";
  awkward.kind = "person";
  awkward.phone = "(305) 555-0142";
  awkward.email = "zoe@example.com";
  Party bare;
  bare.name = "Acme Hauling, L.L.C.";
  bare.role = "Opposing party";
  bare.kind = "company";
  Party broken;
  broken.name =
      "Jos\xE9 Pe\xF1"
      "a";
  broken.role = "Witness";
  broken.kind = "person";
  broken.phone = "305 555 0199";
  list[0].parties = {awkward, bare, broken};
  list[1].parties.clear();
  list[2].title = "Line one\nline \"two\" \\ three";

  const std::string address = testing::freshPostgresDatabase(*cluster_);
  WorkspaceStore file = WorkspaceStore::open(local(), Workspace::firm);
  WorkspaceStore pg = WorkspaceStore::open(shared(address), Workspace::firm);
  const auto fileDb = sql::openSqlite(local().dataDir / databaseFileName(Workspace::firm), 5000);
  const auto server = parseStoreAddress(address);
  const auto pgDb = sql::openPostgres(server.params, server.shown);
  const auto expectSameRows = [&] {
    const std::vector<std::pair<std::string, std::set<int>>> queries = {
        {"SELECT matter_id, seq, name, role, kind, phone, email, person_tokens, canonical_first, "
         "company_key, phone_key, email_key, last_token FROM matter_parties ORDER BY matter_id, "
         "seq",
         {1}},
        {"SELECT kind, key FROM party_name_keys ORDER BY kind, key", {0}},
        {"SELECT rowid, field, label, body FROM matter_search ORDER BY rowid", {0}},
    };
    for (const auto& [query, numbers] : queries) {
      SCOPED_TRACE(query);
      const auto expected = rowsOf(fileDb.get(), query, numbers);
      EXPECT_FALSE(expected.empty());
      EXPECT_EQ(rowsOf(pgDb.get(), query, numbers), expected);
    }
  };
  file.putMatters(list);
  pg.putMatters(list);
  expectSameRows();
  // Rewritten: a party fewer, another name; the rows follow.
  list[0].parties.erase(list[0].parties.begin());
  list[0].parties.back().name = "Josefina Pe\u00f1a";
  file.putMatter(list[0]);
  pg.putMatter(list[0]);
  expectSameRows();
}

// A copy into a server streams its matters a batch at a time: every row it derives (the record's
// row and number, decisions, intakes, parties and their keys, docket rows, search rows and their
// words) is the one the matters written one by one give, for texts that COPY must escape, and for
// a batch whose texts hold a NUL character, which COPY cannot carry.
TEST_F(StoreMigrateTest, ACopyInBatchesWritesTheRowsThatMattersWrittenOneByOneDo) {
  std::vector<Matter> list = mattersLikeTheSample(450);
  Party awkward;
  awkward.name = "Zo\u00eb \"Quote\" O'Brien\\Back\nslash\tTab \r\\N \xF0\x9F\x98\x80";
  awkward.role = "Caller";
  awkward.kind = "person";
  awkward.phone = "(305) 555-0142";
  list[0].parties.push_back(awkward);
  list[1].title = "Line one\nline\ttwo \\ three \\N";
  list[2].parties.clear();
  list[310].title = std::string("A title with a NUL \0 in it", 27);
  for (std::size_t i = 0; i < list.size(); i += 3) {  // calls from the intake line
    Intake in;
    in.id = "vl-" + std::to_string(i);
    list[i].intakes.push_back(in);
  }
  {
    WorkspaceStore file = WorkspaceStore::openLocal(local(), Workspace::firm);
    prepareWorkspace(file);
    file.putMatters(list);
  }
  const std::string oneByOne = testing::freshPostgresDatabase(*cluster_);
  const std::string copied = testing::freshPostgresDatabase(*cluster_);
  {
    WorkspaceStore pg = WorkspaceStore::open(shared(oneByOne), Workspace::firm);
    for (const Matter& m : list) pg.putMatter(m);
  }
  {
    const WorkspaceStore file = WorkspaceStore::openLocal(local(), Workspace::firm);
    WorkspaceStore to = openEmptyFirmStore(copied, local());
    copyWorkspace(file, to);
  }
  const auto open = [](const std::string& address) {
    const auto server = parseStoreAddress(address);
    return sql::openPostgres(server.params, server.shown);
  };
  const auto expected = open(oneByOne);
  const auto got = open(copied);
  const std::vector<std::pair<std::string, std::set<int>>> queries = {
      {"SELECT rowid, id, no, title, status, area, created_at, updated_at, open_flags, urgent, "
       "first_call_start, synthetic, json FROM matters ORDER BY rowid",
       {0, 8, 9, 11}},
      {"SELECT matter_id, decision FROM matter_decisions ORDER BY matter_id", {}},
      {"SELECT intake_id, matter_id FROM matter_intakes ORDER BY intake_id", {}},
      {"SELECT matter_id, seq, name, role, kind, phone, email, person_tokens, canonical_first, "
       "company_key, phone_key, email_key, last_token FROM matter_parties ORDER BY matter_id, seq",
       {1}},
      {"SELECT kind, key FROM party_name_keys ORDER BY kind, key", {0}},
      {"SELECT key, given, matter_id FROM party_surnames ORDER BY key, given, matter_id", {}},
      {"SELECT key, given FROM party_surname_givens ORDER BY key, given", {}},
      {"SELECT rowid, field, label, body FROM matter_search ORDER BY rowid", {0}},
      {"SELECT term, search_row FROM matter_search_terms ORDER BY term, search_row", {1}},
      {"SELECT matter_id, seq, date, no, title, deadline_id, what, status, area, urgent, "
       "open_flags FROM matter_docket ORDER BY matter_id, seq",
       {1, 9, 10}},
  };
  for (const auto& [query, numbers] : queries) {
    SCOPED_TRACE(query);
    const auto rows = rowsOf(expected.get(), query, numbers);
    EXPECT_FALSE(rows.empty());
    EXPECT_EQ(rowsOf(got.get(), query, numbers), rows);
  }
}

}  // namespace
}  // namespace ordovan::workspace
