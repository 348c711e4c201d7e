// `ordovan backup` and `ordovan restore` on both stores: a backup taken while eight processes add
// calls holds every call reported before it began and passes SQLite's integrity check; a round
// trip file → PostgreSQL → file gives back every matter (`show` byte for byte), every blob, the
// profile with its secret and the pull's cursor; refusals say why and change nothing; a restore
// or backup killed (kill -9) at any point leaves the target empty or complete; no backup holds
// the signing secret in the clear; an all-matters bundle (the sample's, 1,000 generated matters)
// is imported with every record and blob as it was.
#include "workspace/backup.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "deliverables/sha256.hpp"
#include "deliverables/zip.hpp"
#include "support/cli_runner.hpp"
#include "support/postgres_db.hpp"
#include "support/temp_dir.hpp"
#include "workspace/sample.hpp"
#include "workspace/sql.hpp"
#include "workspace/store.hpp"
#include "workspace/store_copy.hpp"
#include "workspace/store_schema.hpp"

extern char** environ;

namespace ordovan::workspace {
namespace {

using testing::CliResult;
using testing::TempDir;

constexpr const char* kSecret = "the-signing-secret-7Qx9";

std::string callOf(int i) {
  return "Agent: Thank you for calling, who am I speaking with?\n"
         "Caller: This is Caller" +
         std::string(1, static_cast<char>('A' + i % 26)) + " Number" + std::to_string(i) +
         ". My landlord kept my deposit.\n";
}

// `count` matters in the shape of the sample's (parties, intakes, timelines), numbered apart.
std::vector<Matter> mattersLikeTheSample(std::size_t count) {
  const std::vector<Matter> base = sampleMatters();
  std::vector<Matter> out;
  for (std::size_t i = 0; i < count; ++i) {
    Matter m = base[i % base.size()];
    m.id = "m-" + std::to_string(100000 + i);
    m.no = "OV-2024-" + std::to_string(10000 + i);
    for (Intake& in : m.intakes) in.id = in.id.empty() ? "" : in.id + "-" + std::to_string(i);
    out.push_back(std::move(m));
  }
  return out;
}

std::string recordingBytes() {
  std::string bytes(2 * kBlobChunkBytes + 4321, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 131) % 251);
  return bytes;
}

// A workspace file's or backup's rows read without writing to it.
std::set<std::string> numbersIn(const std::filesystem::path& file) {
  auto db = sql::openSqlite(file, 1000);
  sql::Statement st(db.get(), "SELECT no FROM matters");
  std::set<std::string> out;
  while (st.step()) out.insert(st.text(0));
  return out;
}

std::string pragmaText(const std::filesystem::path& file, const char* pragma) {
  auto db = sql::openSqlite(file, 1000);
  sql::Statement st(db.get(), pragma);
  return st.step() ? st.text(0) : "";
}

enum class Backend { sqlite, postgresql };

std::string storeName(const ::testing::TestParamInfo<Backend>& p) {
  return p.param == Backend::sqlite ? "file" : "postgresql";
}

class BackupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The sealed-file vault, as every command the tests run uses (runCli leaves no session bus).
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    cluster_ = testing::postgresCluster();
  }
  void TearDown() override { unsetenv("ORDOVAN_STORE"); }

  std::filesystem::path configDir() const { return dir.path() / "xdg-config" / "ordovan"; }
  Locations at(const std::string& data, std::optional<std::string> store = std::nullopt) const {
    Locations where{dir.path() / data, configDir()};
    where.firmStore = std::move(store);
    return where;
  }
  CliResult cli(const std::string& data, const std::vector<std::string>& args,
                const std::string& input = "") const {
    return testing::runCli(dir.path() / data, dir.path(), args, input);
  }
  std::string file(const std::string& name, const std::string& text) const {
    testing::writeFile(dir.path() / name, text);
    return (dir.path() / name).string();
  }

  // A firm workspace with sample-shaped matters, calls added by hand (one with a recording in
  // three pieces), an empty document, a profile with the signing secret and a pull cursor.
  void fill(const std::string& data, std::optional<std::string> store = std::nullopt) {
    {
      WorkspaceStore ws = WorkspaceStore::open(at(data, store), Workspace::firm);
      prepareWorkspace(ws);
      ws.putMatters(mattersLikeTheSample(12));
      ws.putBlob("m-100001/doc/empty", Blob{"", "text/plain", std::nullopt, std::nullopt});
      ws.setMeta("inboxSince", Json("2026-03-02T11:00:00.000Z"));
    }
    std::vector<std::string> pre;
    if (store) pre = {"--store", *store};
    const auto run = [&](std::vector<std::string> args, const std::string& input = "") {
      args.insert(args.begin(), pre.begin(), pre.end());
      const CliResult r = cli(data, args, input);
      ASSERT_EQ(r.status, 0) << r.err;
    };
    run({"firm", "--workspace", "firm", "--firm-key", "firm-key", "--secret-stdin"}, kSecret);
    run({"add-call", file("call0.txt", callOf(0)), "--recording",
         file("call0.wav", recordingBytes()), "--workspace", "firm"});
    for (int i = 1; i < 3; ++i)
      run({"add-call", file("call" + std::to_string(i) + ".txt", callOf(i)), "--workspace",
           "firm"});
  }

  // What a restore must bring back of a workspace: each matter as `show` prints it, each blob's
  // digest, the profile (its secret opened) and the pull cursor.
  struct Seen {
    std::vector<std::string> shown;
    std::vector<std::string> blobs;
    std::optional<Firm> firm;
    std::optional<Json> cursor;
    std::string digest;  // of every matter, blob and meta row
    bool operator==(const Seen&) const = default;
  };
  Seen seen(const std::string& data, std::optional<std::string> store = std::nullopt) const {
    Seen s;
    const WorkspaceStore ws = WorkspaceStore::open(at(data, store), Workspace::firm);
    for (const MatterSummary& m : ws.summaries()) {
      std::vector<std::string> args = {"show", m.no, "--workspace", "firm"};
      if (store) args.insert(args.begin(), {"--store", *store});
      const CliResult r = cli(data, args);
      s.shown.push_back(std::to_string(r.status) + r.out + r.err);
    }
    // Search reads the tables derived from the records, which a restore brings along.
    for (const std::string words : {"quiroga", "305 555", "deposit", "number1"}) {
      std::vector<std::string> args = {"search", words, "--all", "--workspace", "firm"};
      if (store) args.insert(args.begin(), {"--store", *store});
      const CliResult r = cli(data, args);
      s.shown.push_back(std::to_string(r.status) + r.out + r.err);
    }
    std::vector<std::string> keys = {"m-100001/doc/empty"};
    for (const Matter& m : ws.matters())
      for (const MatterDocument& d : m.documents) keys.push_back(d.blobKey);
    for (const std::string& key : keys) {
      std::string bytes;
      std::string line = key;
      if (ws.readBlob(key, 0, std::nullopt, [&](std::string_view p) { bytes.append(p); }))
        line.append(" ").append(deliverables::sha256Hex(bytes));
      else
        line.append(" missing");
      s.blobs.push_back(std::move(line));
    }
    s.firm = ws.loadFirmProfile();
    s.cursor = ws.getMeta("inboxSince");
    s.digest = describeContents(ws).digest;
    return s;
  }

  TempDir dir;
  std::optional<std::string> cluster_;
};

class BackupBothStores : public BackupTest, public ::testing::WithParamInterface<Backend> {
 protected:
  void SetUp() override {
    BackupTest::SetUp();
    if (GetParam() == Backend::postgresql) {
      if (!cluster_) GTEST_SKIP() << "no PostgreSQL cluster was started for this run";
      address_ = testing::freshPostgresDatabase(*cluster_);
      setenv("ORDOVAN_STORE", address_->c_str(), 1);
    }
  }
  std::optional<std::string> address_;
};

// A writer process: `count` add-calls one after another, each printing its matter's number
// once it is stored; its standard output is read through a pipe.
struct Writer {
  pid_t pid = -1;
  FILE* out = nullptr;

  std::optional<std::string> nextNumber() {
    char* line = nullptr;
    std::size_t size = 0;
    const ssize_t n = ::getline(&line, &size, out);
    std::optional<std::string> no;
    if (n > 0) no = std::string(line, static_cast<std::size_t>(n)).substr(0, 12);
    std::free(line);
    return no;
  }
};

Writer startWriter(const std::filesystem::path& data, const std::string& transcript, int count) {
  int fds[2];
  if (::pipe(fds) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> args = {
      "/bin/sh",
      "-c",
      "i=0; while [ $i -lt " + std::to_string(count) + " ]; do \"$@\" || exit 1; i=$((i+1)); done",
      "writer",
      ORDOVAN_BINARY,
      "--data-dir",
      data.string(),
      "--now",
      testing::kCliNow,
      "add-call",
      transcript,
      "--workspace",
      "firm"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  Writer w;
  if (posix_spawn(&w.pid, "/bin/sh", &actions, nullptr, argv.data(), environ) != 0) w.pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  w.out = ::fdopen(fds[0], "r");
  return w;
}

TEST_P(BackupBothStores, ABackupTakenWhileEightProcessesAddCallsHoldsEveryCallReportedBefore) {
  // The workspace exists before the writers start, as it does on a firm's machine.
  const CliResult first =
      cli("data", {"add-call", file("first.txt", callOf(99)), "--workspace", "firm"});
  ASSERT_EQ(first.status, 0) << first.err;
  std::set<std::string> reported = {first.out.substr(0, 12)};
  std::vector<Writer> writers;
  for (int i = 0; i < 8; ++i)
    writers.push_back(
        startWriter(dir.path() / "data", file("w" + std::to_string(i) + ".txt", callOf(i)), 20));
  // Each writer's first stored call is reported before the backup begins.
  for (Writer& w : writers) {
    ASSERT_NE(w.out, nullptr);
    const auto no = w.nextNumber();
    ASSERT_TRUE(no) << "a writer stopped before storing a call";
    reported.insert(*no);
  }
  const auto backup = dir.path() / "during.sqlite3";
  const CliResult taken = cli("data", {"backup", "--workspace", "firm", "-o", backup.string()});
  std::set<std::string> later;
  for (Writer& w : writers) {
    while (const auto no = w.nextNumber()) later.insert(*no);
    std::fclose(w.out);
    int raw = 0;
    ::waitpid(w.pid, &raw, 0);
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0);
  }
  ASSERT_EQ(taken.status, 0) << taken.err;
  EXPECT_NE(taken.out.find("matches its manifest"), std::string::npos) << taken.out;

  const std::set<std::string> held = numbersIn(backup);
  for (const std::string& no : reported) EXPECT_EQ(held.count(no), 1u) << no;
  EXPECT_EQ(later.size() + reported.size(), 1u + 8 * 20);
  EXPECT_EQ(pragmaText(backup, "PRAGMA integrity_check"), "ok");
  EXPECT_EQ(pragmaText(backup, "PRAGMA journal_mode"), "delete");
  EXPECT_FALSE(std::filesystem::exists(backup.string() + "-wal"));
  EXPECT_EQ(std::filesystem::status(backup).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  // The manifest counts what the file holds, and the file restores as a whole.
  const CliResult restored = cli(
      "other", {"restore", backup.string(), "--to", (dir.path() / "restored.sqlite3").string()});
  ASSERT_EQ(restored.status, 0) << restored.err;
  EXPECT_NE(restored.out.find("(" + std::to_string(held.size()) + " matters"), std::string::npos)
      << restored.out;
}

INSTANTIATE_TEST_SUITE_P(Stores, BackupBothStores,
                         ::testing::Values(Backend::sqlite, Backend::postgresql), storeName);

// File → backup → file; and, with the cluster, → PostgreSQL → backup from there → file again.
TEST_F(BackupTest, ARoundTripThroughBothStoresGivesBackEveryMatterBlobProfileAndCursor) {
  fill("a");
  const Seen original = seen("a");
  ASSERT_EQ(original.shown.size(), 15u + 4);
  ASSERT_TRUE(original.firm && original.firm->intakeLine);
  EXPECT_EQ(original.firm->intakeLine->secret, kSecret);

  // Unnamed, the backup goes to the backups folder under the workspace and the instant.
  const CliResult b1 = cli("a", {"backup", "--workspace", "firm"});
  ASSERT_EQ(b1.status, 0) << b1.err;
  const auto named = dir.path() / "a" / "backups" / "ordovan-firm-2026-06-12T120000Z.sqlite3";
  ASSERT_TRUE(std::filesystem::exists(named)) << b1.out;
  const CliResult again = cli("a", {"backup", "--workspace", "firm"});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "a" / "backups" /
                                      "ordovan-firm-2026-06-12T120000Z-2.sqlite3"));
  for (const std::string& f : testing::filesContaining(dir.path() / "a" / "backups", kSecret))
    ADD_FAILURE() << f << " holds the signing secret in the clear";

  const CliResult r1 = cli("b", {"restore", named.string()});
  ASSERT_EQ(r1.status, 0) << r1.err;
  EXPECT_EQ(seen("b"), original);
  // The restored workspace goes on: the next call gets the next number of its year.
  const CliResult next = cli("b", {"add-call", file("next.txt", callOf(7)), "--workspace", "firm"});
  ASSERT_EQ(next.status, 0) << next.err;
  EXPECT_EQ(next.out.substr(0, 12), "OV-2026-0004");

  if (!cluster_) GTEST_SKIP() << "no PostgreSQL cluster: the shared store's half is not run";
  const std::string pg = testing::freshPostgresDatabase(*cluster_);
  const CliResult r2 = cli("c", {"restore", named.string(), "--to", pg});
  ASSERT_EQ(r2.status, 0) << r2.err;
  EXPECT_EQ(seen("c", pg), original);
  const auto fromPg = dir.path() / "from-pg.sqlite3";
  const CliResult b2 = cli("c", {"--store", pg, "backup", "-o", fromPg.string()});
  ASSERT_EQ(b2.status, 0) << b2.err;
  EXPECT_EQ(pragmaText(fromPg, "PRAGMA integrity_check"), "ok");
  EXPECT_EQ(testing::readFile(fromPg).find(kSecret), std::string::npos)
      << "the backup from the shared store holds the signing secret in the clear";
  const CliResult r3 = cli("d", {"restore", fromPg.string()});
  ASSERT_EQ(r3.status, 0) << r3.err;
  EXPECT_EQ(seen("d"), original);
}

// Each refusal says why, exits 1 and leaves the target (and the backup) as they were.
TEST_F(BackupTest, RefusalsSayWhyAndChangeNothing) {
  fill("a");
  const auto backup = dir.path() / "good.sqlite3";
  ASSERT_EQ(cli("a", {"backup", "-o", backup.string(), "--workspace", "firm"}).status, 0);
  const auto copyWith = [&](const std::string& name, const char* change) {
    const auto f = dir.path() / name;
    std::filesystem::copy_file(backup, f);
    auto db = sql::openSqlite(f, 1000);
    db->exec(change);
    return f.string();
  };
  const std::string newer = copyWith(
      "newer.sqlite3", ("PRAGMA user_version = " + std::to_string(schema::kVersion + 1)).c_str());
  const std::string altered =
      copyWith("altered.sqlite3",
               "UPDATE meta SET json = '\"1999-01-01T00:00:00.000Z\"' WHERE "
               "key = 'inboxSince'");
  const std::string noManifest = copyWith("plain.sqlite3", "DROP TABLE backup_manifest");
  const std::string workspaceFile = (dir.path() / "a" / "ordovan-firm.sqlite3").string();
  const std::string text = file("notes.txt", "not a database at all, just words\n");
  const std::string backupBytes = testing::readFile(backup);

  // "b" is a fresh data folder, "a" the filled one.
  struct Case {
    const char* name;
    const char* data;
    std::vector<std::string> args;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"into a workspace that holds matters",
       "a",
       {"restore", backup.string()},
       "is not empty (15 matters, 2 files): a backup is restored only into an empty workspace. "
       "With --replace"},
      {"a newer backup", "b", {"restore", newer}, kNewerBackup},
      {"a changed backup", "b", {"restore", altered}, "does not match its manifest"},
      {"a workspace file", "b", {"restore", workspaceFile}, kNotABackup},
      {"a database without a manifest", "b", {"restore", noManifest}, kNotABackup},
      {"a text file", "b", {"restore", text}, kNotABackup},
      {"a missing file",
       "b",
       {"restore", (dir.path() / "nowhere.sqlite3").string()},
       "Cannot read the backup"},
      {"a backup over a file",
       "a",
       {"backup", "-o", backup.string(), "--workspace", "firm"},
       "already exists: a backup never writes over a file."},
      {"a workspace never made",
       "b",
       {"backup", "--workspace", "firm"},
       "There is no firm workspace in"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CliResult r = cli(c.data, c.args);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "b" / "ordovan-firm.sqlite3") &&
                 !numbersIn(dir.path() / "b" / "ordovan-firm.sqlite3").empty());
  }
  EXPECT_EQ(numbersIn(dir.path() / "a" / "ordovan-firm.sqlite3").size(), 15u);
  EXPECT_EQ(testing::readFile(backup), backupBytes);
  // Nothing staged is left behind.
  for (const auto& e : std::filesystem::directory_iterator(dir.path() / "b"))
    EXPECT_EQ(e.path().filename().string().rfind(".ordovan-", 0), std::string::npos) << e.path();

  if (!cluster_) return;
  const std::string pg = testing::freshPostgresDatabase(*cluster_);
  ASSERT_EQ(cli("b", {"restore", backup.string(), "--to", pg}).status, 0);
  const std::vector<Case> shared = {
      {"into a shared database that holds matters",
       "b",
       {"restore", backup.string(), "--to", pg},
       "is not empty (15 matters, 2 files): a backup is restored only into an empty workspace."},
      {"--replace on a shared database",
       "b",
       {"restore", backup.string(), "--to", pg, "--replace"},
       "--replace is for a workspace on"},
      {"a backup of a database that holds nothing",
       "b",
       {"--store", testing::freshPostgresDatabase(*cluster_), "backup", "-o",
        (dir.path() / "none.sqlite3").string()},
       "There is no firm workspace in"},
      {"the sample in a shared database",
       "b",
       {"restore", backup.string(), "--to", pg, "--workspace", "sample"},
       "Only the firm workspace is kept in a shared database"},
  };
  for (const Case& c : shared) {
    SCOPED_TRACE(c.name);
    const CliResult r = cli(c.data, c.args);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("--replace the current file"), std::string::npos) << r.err;
  }
  EXPECT_EQ(WorkspaceStore::open(at("b", pg), Workspace::firm).matterCount(), 15);
}

// A backup written at the version before the rail's filter indexes (as that build wrote it) is
// brought up to date as opening such a workspace is, and restores whole.
TEST_F(BackupTest, AnOlderBackupIsBroughtUpToDateAndRestored) {
  fill("a");
  const Seen original = seen("a");
  const auto backup = dir.path() / "older.sqlite3";
  ASSERT_EQ(cli("a", {"backup", "-o", backup.string(), "--workspace", "firm"}).status, 0);
  {
    auto db = sql::openSqlite(backup, 1000);
    db->exec(
        "DROP INDEX matters_by_status; DROP INDEX matters_by_area; DROP INDEX matters_flagged; "
        "DROP INDEX matters_urgent; PRAGMA user_version = 8; UPDATE backup_manifest SET json = "
        "json_set(json, '$.schema', 8)");
  }
  const CliResult r = cli("b", {"restore", backup.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(seen("b"), original);
  EXPECT_EQ(pragmaText(dir.path() / "b" / "ordovan-firm.sqlite3", "PRAGMA user_version"),
            std::to_string(schema::kVersion));
}

// A bundle is also an import: the sample's all-matters bundle, and one of 1,000 generated matters
// with documents and a recording, come back with `show` byte for byte and every blob's digest.
TEST_F(BackupTest, AnAllMattersBundleIsImportedIntoAnEmptyWorkspace) {
  const auto exportAll = [&](const std::string& data, const std::string& ws) {
    const CliResult r = cli(
        data, {"export", "--all", "--workspace", ws, "--out", (dir.path() / "bundles").string()});
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out.substr(0, r.out.find('\n'));
  };
  const auto shows = [&](const std::string& data, const std::string& ws) {
    std::vector<std::string> out;
    const CliResult list = cli(data, {"list", "--json", "--workspace", ws});
    for (const Json& row : parseJson(list.out)) {
      const CliResult r = cli(data, {"show", row.at("no").get<std::string>(), "--workspace", ws});
      out.push_back(std::to_string(r.status) + r.out + r.err);
    }
    return out;
  };

  // The sample workspace, into the firm workspace of a new data folder.
  ASSERT_EQ(cli("s", {"list", "--workspace", "sample"}).status, 0);
  const std::string sample = exportAll("s", "sample");
  const CliResult imported = cli("t", {"restore", sample});
  ASSERT_EQ(imported.status, 0) << imported.err;
  EXPECT_NE(imported.out.find("Imported 5 matters and 0 documents and recordings of Harbor & Vale, "
                              "PLLC"),
            std::string::npos)
      << imported.out;
  EXPECT_EQ(shows("t", "firm"), shows("s", "sample"));
  const CliResult again = cli("t", {"restore", sample});
  EXPECT_EQ(again.status, 1);
  EXPECT_NE(again.err.find("is not empty (5 matters, 0 files): a bundle is imported only into an "
                           "empty workspace."),
            std::string::npos)
      << again.err;

  // 1,000 generated matters, some with documents, one call with its recording.
  {
    WorkspaceStore ws = WorkspaceStore::open(at("g"), Workspace::firm);
    const Firm firm = prepareWorkspace(ws);
    std::vector<Matter> many = mattersLikeTheSample(1000);
    for (std::size_t i = 0; i < many.size(); ++i) {
      many[i].firmId = firm.id;
      if (i % 97 != 0) continue;
      MatterDocument d;
      d.id = many[i].id + "-doc";
      d.name = "letter " + std::to_string(i) + ".pdf";
      d.type = "application/pdf";
      d.size = static_cast<double>(100 + i);
      d.blobKey = many[i].id + "/doc/1760000000000-" + d.name;
      d.addedAt = "2026-05-01T10:00:00.000Z";
      d.kind = "document";
      many[i].documents.push_back(d);
      ws.putBlob(d.blobKey, Blob{std::string(100 + i, static_cast<char>('a' + i % 26)), d.type,
                                 d.name, static_cast<std::int64_t>(d.size)});
    }
    ws.putMatters(many);
  }
  ASSERT_EQ(cli("g", {"add-call", file("c.txt", callOf(3)), "--recording",
                      file("c.wav", recordingBytes()), "--workspace", "firm"})
                .status,
            0);
  const std::string generated = exportAll("g", "firm");
  std::optional<std::string> pg;
  if (cluster_) pg = testing::freshPostgresDatabase(*cluster_);
  std::vector<std::string> args = {"restore", generated};
  if (pg) args.insert(args.end(), {"--to", *pg});
  const CliResult many = cli("h", args);
  ASSERT_EQ(many.status, 0) << many.err;
  EXPECT_NE(many.out.find("Imported 1001 matters and 12 documents and recordings"),
            std::string::npos)
      << many.out;
  // Every record as it was (ids, numbers, timelines), and `show` of every fiftieth matter.
  const WorkspaceStore source = WorkspaceStore::open(at("g"), Workspace::firm);
  const WorkspaceStore target = WorkspaceStore::open(at("h", pg), Workspace::firm);
  EXPECT_EQ(target.matters(), source.matters());
  std::vector<std::string> keys;
  for (const Matter& m : source.matters())
    for (const MatterDocument& d : m.documents) keys.push_back(d.blobKey);
  ASSERT_EQ(keys.size(), 12u);
  for (const std::string& key : keys) {
    EXPECT_EQ(target.blobInfo(key), source.blobInfo(key)) << key;
    std::string a, b;
    source.readBlob(key, 0, std::nullopt, [&](std::string_view p) { a.append(p); });
    target.readBlob(key, 0, std::nullopt, [&](std::string_view p) { b.append(p); });
    EXPECT_EQ(deliverables::sha256Hex(b), deliverables::sha256Hex(a)) << key;
  }
  const std::vector<MatterSummary> rows = source.summaries();
  for (std::size_t i = 0; i < rows.size(); i += 50) {
    std::vector<std::string> showArgs = {"show", rows[i].no, "--workspace", "firm"};
    const CliResult a = cli("g", showArgs);
    if (pg) showArgs.insert(showArgs.begin(), {"--store", *pg});
    const CliResult b = cli("h", showArgs);
    EXPECT_EQ(b.out, a.out) << rows[i].no;
  }
  EXPECT_EQ(target.loadFirmProfile()->id, source.loadFirmProfile()->id);
}

// A bundle changed after it was made, or imported with --replace, is refused with nothing written.
TEST_F(BackupTest, AChangedBundleIsRefused) {
  ASSERT_EQ(cli("s", {"list", "--workspace", "sample"}).status, 0);
  const CliResult exported = cli("s", {"export", "--all", "--workspace", "sample", "--out",
                                       (dir.path() / "bundles").string()});
  ASSERT_EQ(exported.status, 0) << exported.err;
  const std::string bundle = exported.out.substr(0, exported.out.find('\n'));
  // The first matter's record changed inside the bundle, its manifest left as it was.
  const std::string bytes = testing::readFile(bundle);
  std::vector<deliverables::ZipEntry> entries;
  bool edited = false;
  for (const deliverables::ZipEntryInfo& e : deliverables::listZip(bytes)) {
    std::string content = deliverables::readZipEntry(bytes, e);
    if (!edited && e.name.find("/matter.json") != std::string::npos) {
      content.replace(content.find("\"title\": \""), 10, "\"title\": \"X");
      edited = true;
    }
    entries.push_back({e.name, std::move(content)});
  }
  ASSERT_TRUE(edited);
  const std::string changed =
      deliverables::writeZip(entries, deliverables::LocalDateTime{2026, 6, 12});
  const std::string changedFile = file("changed.zip", changed);
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* message;
  };
  for (const Case& c : std::vector<Case>{
           {"a digest changed",
            {"restore", changedFile},
            "The bundle does not match its manifest.json"},
           {"with --replace",
            {"restore", bundle, "--replace"},
            "--replace restores a backup; a bundle is imported only into an empty workspace."},
       }) {
    SCOPED_TRACE(c.name);
    const CliResult r = cli("t", c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    const auto f = dir.path() / "t" / "ordovan-firm.sqlite3";
    EXPECT_TRUE(!std::filesystem::exists(f) || numbersIn(f).empty());
  }
}

// --replace keeps the workspace as it was beside it, then restores over it.
TEST_F(BackupTest, ReplaceKeepsTheCurrentFileBesideItAndRestoresOverIt) {
  fill("a");
  const Seen original = seen("a");
  const auto backup = dir.path() / "good.sqlite3";
  ASSERT_EQ(cli("a", {"backup", "-o", backup.string(), "--workspace", "firm"}).status, 0);
  // The workspace moves on after the backup: another call.
  ASSERT_EQ(cli("a", {"add-call", file("x.txt", callOf(5)), "--workspace", "firm"}).status, 0);
  const CopyReport changed = describeContents(WorkspaceStore::open(at("a"), Workspace::firm));

  const CliResult r = cli("a", {"restore", backup.string(), "--replace"});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto kept = dir.path() / "a" / "ordovan-firm.sqlite3.before-restore-2026-06-12T120000Z";
  EXPECT_NE(r.out.find("kept in " + kept.string()), std::string::npos) << r.out;
  EXPECT_EQ(seen("a"), original);
  ASSERT_TRUE(std::filesystem::exists(kept));
  const WorkspaceStore before(kept, Workspace::firm, makePlatformVault(configDir()));
  EXPECT_EQ(describeContents(before).digest, changed.digest);
  EXPECT_EQ(describeContents(before).matters, 16);
}

// A restore killed at any moment, or failing its check, leaves the target as it was: empty
// (or, replacing, the workspace it replaced); the next restore completes.
class InterruptedRestore : public BackupBothStores {
 protected:
  // Runs `body` in a child process and reports whether it ended by SIGKILL.
  static bool killedIn(const std::function<void()>& body) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      try {
        body();
      } catch (...) {
        ::_exit(3);
      }
      ::_exit(0);
    }
    int raw = 0;
    ::waitpid(pid, &raw, 0);
    return WIFSIGNALED(raw) && WTERMSIG(raw) == SIGKILL;
  }
  WorkspaceStore target() const {
    if (address_) {
      auto vault = makePlatformVault(configDir());
      return WorkspaceStore(connectFirmStore(*address_, configDir(), *vault), Workspace::firm,
                            std::move(vault));
    }
    return WorkspaceStore(dir.path() / "target.sqlite3", Workspace::firm,
                          makePlatformVault(configDir()));
  }
};

TEST_P(InterruptedRestore, LeavesTheTargetEmptyOrComplete) {
  unsetenv("ORDOVAN_STORE");
  {
    WorkspaceStore ws = WorkspaceStore::open(at("a"), Workspace::firm);
    prepareWorkspace(ws);
    ws.putMatters(mattersLikeTheSample(1200));
    ws.putBlob("m-100000/recording/call.wav", Blob{recordingBytes(), "audio/wav", "call.wav", 9});
  }
  const auto backup = dir.path() / "big.sqlite3";
  const BackupManifest made = writeBackup(WorkspaceStore::open(at("a"), Workspace::firm), backup,
                                          "2026-06-12T12:00:00.000Z");
  const auto staging = dir.path() / "staged.sqlite3";

  // kill -9 after the first 500 matters are written, once all are written (before the check and
  // the commit), and a check that finds the copy altered.
  struct Moment {
    const char* name;
    int killAtProgress;  // the n-th progress report, or 0
    bool killBeforeCheck;
    bool alterBeforeCheck;
  };
  for (const Moment& m :
       {Moment{"half way", 1, false, false}, Moment{"before the commit", 0, true, false},
        Moment{"a copy that does not match", 0, false, true}}) {
    SCOPED_TRACE(m.name);
    const bool killed = killedIn([&] {
      const StagedBackup staged(backup, staging, makePlatformVault(configDir()));
      WorkspaceStore to = target();
      RestoreOptions options;
      int reports = 0;
      options.progress = [&](std::int64_t, std::int64_t) {
        if (++reports == m.killAtProgress) ::kill(::getpid(), SIGKILL);
      };
      options.beforeCheck = [&](WorkspaceStore& copy) {
        if (m.killBeforeCheck) ::kill(::getpid(), SIGKILL);
        if (m.alterBeforeCheck) copy.setMeta("inboxSince", Json("altered"));
      };
      restoreBackup(staged, to, options);
    });
    EXPECT_EQ(killed, !m.alterBeforeCheck);
    EXPECT_EQ(target().matterCount(), 0);
    EXPECT_EQ(describeContents(target()).blobs, 0);
  }
  {
    const StagedBackup staged(backup, staging, makePlatformVault(configDir()));
    WorkspaceStore to = target();
    EXPECT_EQ(restoreBackup(staged, to).digest, made.contents.digest);
  }
  EXPECT_EQ(describeContents(target()).digest, made.contents.digest);
  EXPECT_FALSE(std::filesystem::exists(staging));

  // Replacing, killed half way: the workspace it replaced is still whole.
  if (!address_) {
    WorkspaceStore other(dir.path() / "other.sqlite3", Workspace::firm,
                         makePlatformVault(configDir()));
    other.putMatters(mattersLikeTheSample(3));
    const CopyReport before = describeContents(other);
    const bool killed = killedIn([&] {
      const StagedBackup staged(backup, staging, makePlatformVault(configDir()));
      WorkspaceStore to(dir.path() / "other.sqlite3", Workspace::firm,
                        makePlatformVault(configDir()));
      RestoreOptions options;
      options.keepBefore = dir.path() / "other.before";
      options.progress = [&](std::int64_t, std::int64_t) { ::kill(::getpid(), SIGKILL); };
      restoreBackup(staged, to, options);
    });
    EXPECT_TRUE(killed);
    EXPECT_EQ(describeContents(other).digest, before.digest);
  }
}

INSTANTIATE_TEST_SUITE_P(Stores, InterruptedRestore,
                         ::testing::Values(Backend::sqlite, Backend::postgresql), storeName);

// A backup killed while it copies leaves nothing under its name, and the workspace as it was.
TEST_P(BackupBothStores, ABackupKilledWhileItCopiesLeavesNothingUnderItsName) {
  {
    WorkspaceStore ws = WorkspaceStore::open(at("a", address_), Workspace::firm);
    prepareWorkspace(ws);
    ws.putMatters(mattersLikeTheSample(600));
  }
  const auto backup = dir.path() / "killed.sqlite3";
  const pid_t pid = ::fork();
  if (pid == 0) {
    try {
      const WorkspaceStore ws = WorkspaceStore::open(at("a", address_), Workspace::firm);
      writeBackup(ws, backup, "2026-06-12T12:00:00.000Z",
                  [](std::int64_t, std::int64_t) { ::kill(::getpid(), SIGKILL); });
    } catch (...) {
      ::_exit(3);
    }
    ::_exit(0);
  }
  int raw = 0;
  ::waitpid(pid, &raw, 0);
  EXPECT_TRUE(WIFSIGNALED(raw));
  EXPECT_FALSE(std::filesystem::exists(backup));
  EXPECT_EQ(WorkspaceStore::open(at("a", address_), Workspace::firm).matterCount(), 600);
  // The next backup, by the same name, is whole.
  const BackupManifest m = writeBackup(WorkspaceStore::open(at("a", address_), Workspace::firm),
                                       backup, "2026-06-12T12:00:01.000Z");
  EXPECT_EQ(m.contents.matters, 600);
  EXPECT_EQ(numbersIn(backup).size(), 600u);
  // The killed one's partial file went with it.
  for (const auto& e : std::filesystem::directory_iterator(dir.path()))
    EXPECT_EQ(e.path().filename().string().find("-backup-"), std::string::npos) << e.path();
}

}  // namespace
}  // namespace ordovan::workspace
