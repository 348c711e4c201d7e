// What the workspace keeps outside its matters: the signing secret (never at rest in the clear,
// back in memory after a reload), the per-user settings file, and where both live.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <cstdlib>
#include <functional>
#include <iostream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "app/settings_view.hpp"
#include "app/view_models.hpp"
#include "records/instant.hpp"
#include "records/tables.hpp"
#include "support/temp_dir.hpp"
#include "workspace/data_dir.hpp"
#include "workspace/pull.hpp"
#include "workspace/secret_vault.hpp"
#include "workspace/settings_store.hpp"
#include "workspace/store.hpp"
#include "workspace/workstation_id.hpp"

namespace ordovan::workspace {
namespace {

using testing::filesContaining;
using testing::readFile;
using testing::TempDir;
using testing::writeFile;

constexpr const char* kSecret = "hmac-Secret-7f3a9c2e41b8";

unsigned modeOf(const std::filesystem::path& p) {
  struct stat st {};
  if (::stat(p.c_str(), &st) != 0) return 0;
  return st.st_mode & 0777u;
}

// The stored value of a meta key, read past the store, exactly as it sits in the database.
std::string rawMeta(const std::filesystem::path& dbFile, const std::string& key) {
  sqlite3* db = nullptr;
  sqlite3_open(dbFile.c_str(), &db);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "SELECT json FROM meta WHERE key = ?1", -1, &st, nullptr);
  sqlite3_bind_text(st, 1, key.c_str(), -1, SQLITE_TRANSIENT);
  std::string out;
  if (sqlite3_step(st) == SQLITE_ROW)
    out = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
  sqlite3_finalize(st);
  sqlite3_close(db);
  return out;
}

class SecretTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // No Secret Service here: the sealed-file vault is what runs, as under CI.
    if (const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS")) savedBus_ = bus;
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
  }
  void TearDown() override {
    if (savedBus_) ::setenv("DBUS_SESSION_BUS_ADDRESS", savedBus_->c_str(), 1);
  }
  Locations where() const { return Locations{dir.path() / "data", dir.path() / "config"}; }

  Firm withLine(std::string secret) const {
    Firm f = defaultFirmProfile();
    f.intakeLine = IntakeLine{"https://line.example.test", "harbor-key", std::move(secret)};
    return f;
  }

  TempDir dir;
  std::optional<std::string> savedBus_;
};

TEST_F(SecretTest, TheSecretIsInNoStoredByteAndComesBackAfterAReload) {
  {
    WorkspaceStore store = WorkspaceStore::open(where(), Workspace::firm);
    openWorkspace(store);
    store.saveFirmProfile(withLine(kSecret));
    EXPECT_EQ(store.loadFirmProfile(), withLine(kSecret));
    // Saving other fields again must not leave an older copy in the clear either.
    Firm renamed = withLine(kSecret);
    renamed.name = "Renamed";
    store.saveFirmProfile(renamed);
  }
  EXPECT_EQ(filesContaining(dir.path(), kSecret), std::vector<std::string>{});

  const std::string raw = rawMeta(where().dataDir / databaseFileName(Workspace::firm), "firm");
  const Json stored = parseJson(raw);
  EXPECT_EQ(stored["intakeLine"]["endpoint"], "https://line.example.test");
  EXPECT_EQ(stored["intakeLine"]["firmKey"], "harbor-key");
  EXPECT_EQ(stored["name"], "Renamed");
  EXPECT_EQ(stored["intakeLine"]["secret"].get<std::string>().rfind("sealed:v1:", 0), 0u);

  WorkspaceStore reopened = WorkspaceStore::open(where(), Workspace::firm);
  EXPECT_EQ(reopened.loadFirmProfile()->intakeLine->secret, kSecret);
  EXPECT_EQ(openWorkspace(reopened).firm.intakeLine->secret, kSecret);
  EXPECT_EQ(reopened.getMeta("firm"), toJson(*reopened.loadFirmProfile()));
}

TEST_F(SecretTest, SetMetaOfTheProfileSealsTooAndAnEmptySecretStaysEmpty) {
  WorkspaceStore store = WorkspaceStore::open(where(), Workspace::firm);
  store.setMeta("firm", toJson(withLine(kSecret)));
  EXPECT_EQ(filesContaining(dir.path(), kSecret), std::vector<std::string>{});
  EXPECT_EQ(store.loadFirmProfile()->intakeLine->secret, kSecret);

  store.saveFirmProfile(withLine(""));
  EXPECT_EQ(store.loadFirmProfile(), withLine(""));
}

// However the key is lost, the kept secret is reported, not mistaken for no secret: the pull
// fails with the owner's instruction before asking anything, a save that did not touch the
// secret keeps its sealed form, and once the key is back the secret opens again.
TEST_F(SecretTest, ASecretThatCannotBeOpenedIsReportedAndKeptUntilItsKeyIsBack) {
  const auto keyFile = where().configDir / "secret.key";
  const auto dbFile = where().dataDir / databaseFileName(Workspace::firm);
  struct Case {
    const char* what;
    std::function<void()> loseKey;
  };
  const Case cases[] = {
      {"deleted", [&] { std::filesystem::remove(keyFile); }},
      {"damaged", [&] { writeFile(keyFile, "not a key"); }},
      {"another key", [&] { writeFile(keyFile, std::string(32, 'k')); }},
      {"unreadable",
       [&] {
         std::filesystem::remove(keyFile);
         std::filesystem::create_directory(keyFile);
       }},
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all(dir.path());
    WorkspaceStore store = WorkspaceStore::open(where(), Workspace::firm);
    store.saveFirmProfile(withLine(kSecret));
    const std::string goodKey = readFile(keyFile);
    const std::string token = parseJson(rawMeta(dbFile, "firm"))["intakeLine"]["secret"];
    c.loseKey();

    const Firm loaded = *store.loadFirmProfile();
    ASSERT_TRUE(loaded.intakeLine) << c.what;
    EXPECT_TRUE(isUnopenedSecret(loaded.intakeLine->secret)) << c.what;
    const Json settings =
        app::settingsView(Workspace::firm, loaded, "http://127.0.0.1:1", app::Busy::none);
    EXPECT_EQ(settings["secretProblem"], kSecretUnreadable) << c.what;
    EXPECT_EQ(settings["connected"], false) << c.what;
    EXPECT_EQ(app::publicFirm(loaded)["intakeLine"]["secret"], "") << c.what;

    PullOptions unreachable;
    unreachable.baseUrl = "http://127.0.0.1:1";
    const PullResult pulled =
        pullInbox(store, loaded, unreachable, *parseInstantMs("2026-03-03T15:00:00.000Z"), "UTC");
    EXPECT_EQ(pulled.outcome, PullResult::Outcome::failed) << c.what;
    EXPECT_EQ(pulled.toast, kSecretUnreadable) << c.what;

    // Saves of other fields, however they reach the store, leave the sealed secret alone.
    Firm renamed = loaded;
    renamed.name = "Renamed";
    store.saveFirmProfile(renamed);
    store.updateFirmProfile(renamed, [](Firm f) {
      f.state = "NY";
      return f;
    });
    store.setMeta("firm", toJson(*store.loadFirmProfile()));
    const Json stored = parseJson(rawMeta(dbFile, "firm"));
    EXPECT_EQ(stored["intakeLine"]["secret"], token) << c.what;
    EXPECT_EQ(stored["name"], "Renamed") << c.what;
    EXPECT_EQ(stored["state"], "NY") << c.what;

    std::filesystem::remove_all(keyFile);
    writeFile(keyFile, goodKey);
    EXPECT_EQ(store.loadFirmProfile()->intakeLine->secret, kSecret) << c.what;
  }
}

TEST_F(SecretTest, ANewSecretCanBeEnteredAfterTheKeyIsLost) {
  WorkspaceStore store = WorkspaceStore::open(where(), Workspace::firm);
  store.saveFirmProfile(withLine(kSecret));
  std::filesystem::remove(where().configDir / "secret.key");
  store.saveFirmProfile(withLine("another-secret"));
  EXPECT_EQ(store.loadFirmProfile()->intakeLine->secret, "another-secret");
  // Taking the secret away is still a plain empty secret.
  store.saveFirmProfile(withLine(""));
  EXPECT_EQ(store.loadFirmProfile(), withLine(""));
}

TEST_F(SecretTest, KeyFileAndDirectoriesArePrivate) {
  WorkspaceStore store = WorkspaceStore::open(where(), Workspace::firm);
  store.saveFirmProfile(withLine(kSecret));
  EXPECT_EQ(modeOf(where().dataDir), 0700u);
  EXPECT_EQ(modeOf(where().configDir), 0700u);
  EXPECT_EQ(modeOf(where().configDir / "secret.key"), 0600u);
}

TEST_F(SecretTest, SealedTokensOpenOnlyUnchangedAndInTheirOwnScope) {
  auto vault = makeSealedFileVault(dir.path() / "keys");
  const std::string token = vault->seal("ordovan-firm", kSecret);
  EXPECT_EQ(vault->unseal("ordovan-firm", token), kSecret);
  EXPECT_NE(vault->seal("ordovan-firm", kSecret), token);  // a fresh nonce every time
  EXPECT_FALSE(vault->unseal("ordovan-sample", token));

  // Flip a character in the middle: near the end of the text a character may carry only the
  // base64 padding bits, which decode to the same bytes.
  std::string flipped = token;
  const std::size_t mid = flipped.size() / 2;
  flipped[mid] = flipped[mid] == 'A' ? 'B' : 'A';
  for (const std::string& bad :
       {flipped, token.substr(0, token.size() - 4), std::string("sealed:v1:"),
        std::string("sealed:v1:!!!!"), std::string(kSecret), std::string()}) {
    EXPECT_FALSE(vault->unseal("ordovan-firm", bad)) << bad;
  }
  // Another user's key (another key file) opens nothing.
  auto other = makeSealedFileVault(dir.path() / "other-keys");
  other->seal("ordovan-firm", "x");
  EXPECT_FALSE(other->unseal("ordovan-firm", token));
  // The platform vault without a Secret Service seals the same way.
  auto platform = makePlatformVault(dir.path() / "keys");
  EXPECT_EQ(platform->unseal("ordovan-firm", token), kSecret);
  EXPECT_EQ(platform->seal("ordovan-firm", kSecret).rfind("sealed:v1:", 0), 0u);
}

TEST_F(SecretTest, ADamagedKeyFileIsNeitherUsedNorReplaced) {
  auto vault = makeSealedFileVault(dir.path() / "keys");
  std::filesystem::create_directories(dir.path() / "keys");
  writeFile(dir.path() / "keys" / "secret.key", "short");
  EXPECT_THROW(vault->seal("ordovan-firm", kSecret), std::runtime_error);
  EXPECT_EQ(readFile(dir.path() / "keys" / "secret.key"), "short");
}

// Processes and threads that start together on a new configuration folder agree on one name,
// and a damaged name is an error rather than a new name that would orphan the old tokens.
TEST(WorkstationId, OneNameForEveryoneAtOnceAndADamagedOneIsRefused) {
  TempDir dir;
  const std::filesystem::path config = dir.path() / "config";
  std::vector<std::string> seen(8);
  {
    std::vector<std::thread> starting;
    for (std::string& name : seen) starting.emplace_back([&] { name = workstationId(config); });
    for (std::thread& t : starting) t.join();
  }
  for (const std::string& name : seen) EXPECT_EQ(name, seen.front());
  EXPECT_EQ(seen.front().size(), 32u);
  EXPECT_EQ(workstationId(config), seen.front());
  EXPECT_EQ(modeOf(config / "workstation-id"), 0600u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(config), {}), 1) << "drafts left";
  EXPECT_NE(workstationId(dir.path() / "elsewhere"), seen.front());
  writeFile(config / "workstation-id", "not a name\n");
  EXPECT_THROW(workstationId(config), std::runtime_error);
}

TEST(SettingsStore, ValuesRoundTripAndEveryReadFailureIsNoValue) {
  TempDir dir;
  const SettingsStore settings(dir.path() / "config");
  EXPECT_FALSE(settings.get(kWorkspaceSettingKey));  // no file yet
  ASSERT_TRUE(settings.set(kWorkspaceSettingKey, "sample"));
  ASSERT_TRUE(settings.set(kTourSettingKey, "done"));
  EXPECT_EQ(settings.get(kWorkspaceSettingKey), "sample");
  EXPECT_EQ(settings.get(kTourSettingKey), "done");
  EXPECT_EQ(modeOf(settings.file()), 0600u);
  // Forgetting one key keeps the others.
  ASSERT_TRUE(settings.remove(kTourSettingKey));
  EXPECT_FALSE(settings.get(kTourSettingKey));
  EXPECT_EQ(settings.get(kWorkspaceSettingKey), "sample");
  ASSERT_TRUE(settings.set(kTourSettingKey, "done"));
  // Nothing but the file itself is left behind by the atomic write.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path() / "config"),
                          std::filesystem::directory_iterator()),
            1);

  for (const std::string& broken :
       {std::string("{\"ordovan.ws\": \"sam"), std::string("[\"sample\"]"),
        std::string("{\"ordovan.ws\": 7}"), std::string("\xff\xfe")}) {
    writeFile(settings.file(), broken);
    EXPECT_FALSE(settings.get(kWorkspaceSettingKey)) << broken;
  }
  // A malformed file is replaced on the next write.
  ASSERT_TRUE(settings.set(kWorkspaceSettingKey, "firm"));
  EXPECT_EQ(settings.get(kWorkspaceSettingKey), "firm");

  std::filesystem::remove(settings.file());
  std::filesystem::create_directory(settings.file());  // a directory where the file should be
  EXPECT_FALSE(settings.get(kWorkspaceSettingKey));
  EXPECT_FALSE(settings.set(kWorkspaceSettingKey, "firm"));
}

TEST(DataDir, LocationsFollowTheOptionThenTheEnvironment) {
  struct Case {
    std::optional<std::string> option;
    Environment env;
    std::string data;
    std::string config;
    std::string settings = config;
  };
  const std::vector<Case> cases = {
      // The settings go with an explicit data folder; the sealing key never does.
      {"/srv/ov",
       {"/env/ov", "/xdg/data", "/xdg/config", "/home/u"},
       "/srv/ov",
       "/xdg/config/ordovan",
       "/srv/ov/config"},
      {"/srv/ov",
       {std::nullopt, std::nullopt, std::nullopt, "/home/u"},
       "/srv/ov",
       "/home/u/.config/ordovan",
       "/srv/ov/config"},
      {std::nullopt,
       {"/env/ov", "/xdg/data", "/xdg/config", "/home/u"},
       "/env/ov",
       "/xdg/config/ordovan"},
      {std::nullopt,
       {std::nullopt, "/xdg/data", "/xdg/config", "/home/u"},
       "/xdg/data/ordovan",
       "/xdg/config/ordovan"},
      {std::nullopt,
       {"", "", "", "/home/u"},
       "/home/u/.local/share/ordovan",
       "/home/u/.config/ordovan"},
      // XDG bases must be absolute; a relative one is ignored.
      {std::nullopt,
       {std::nullopt, "rel/data", "rel/config", "/home/u"},
       "/home/u/.local/share/ordovan",
       "/home/u/.config/ordovan"},
      {"",
       {std::nullopt, std::nullopt, std::nullopt, "/home/u"},
       "/home/u/.local/share/ordovan",
       "/home/u/.config/ordovan"},
  };
  for (const Case& c : cases) {
    const Locations l = resolveLocations(c.option, c.env);
    EXPECT_EQ(l.dataDir.string(), c.data);
    EXPECT_EQ(l.configDir.string(), c.config);
    EXPECT_EQ(l.settings().string(), c.settings);
  }
}

TEST(DataDir, CreatedDirectoriesArePrivateAndAFileInTheWayIsAnError) {
  TempDir dir;
  ensurePrivateDir(dir.path() / "a" / "b");
  EXPECT_EQ(modeOf(dir.path() / "a" / "b"), 0700u);
  // A folder of ours that others could look into is tightened.
  for (const unsigned mode : {0755u, 0777u, 0711u, 0750u}) {
    ::chmod((dir.path() / "a" / "b").c_str(), mode);
    ensurePrivateDir(dir.path() / "a" / "b");
    EXPECT_EQ(modeOf(dir.path() / "a" / "b"), 0700u) << std::oct << mode;
  }
  writeFile(dir.path() / "file", "x");
  EXPECT_THROW(ensurePrivateDir(dir.path() / "file"), std::runtime_error);
  EXPECT_THROW(
      WorkspaceStore::open(Locations{dir.path() / "file", dir.path() / "c"}, Workspace::firm),
      StoreError);
}

// A data folder reached through a symbolic link into a shared sticky folder (as /tmp is) keeps
// its mode: it is shared on purpose, or someone else's. The user's own folder, linked from
// elsewhere or not, is made private.
TEST(DataDir, AFolderLinkedIntoASharedStickyFolderIsNotTakenOver) {
  TempDir dir;
  const std::filesystem::path shared = dir.path() / "shared";
  std::filesystem::create_directories(shared);
  ::chmod(shared.c_str(), 01777);
  const std::filesystem::path plain = dir.path() / "plain";
  std::filesystem::create_directories(plain);
  struct Case {
    const char* what;
    std::filesystem::path folder;  // what the link leads to
    bool linked;
    bool otherOwner;  // owned by another user (only where the test may give a folder away)
    unsigned mode;
    unsigned after;
  };
  const std::vector<Case> cases = {
      {"the user's own folder", plain / "own", false, false, 0755u, 0700u},
      {"the user's own folder, through a link", plain / "linked", true, false, 0755u, 0700u},
      {"a folder in a shared sticky folder, through a link", shared / "team", true, false, 0755u,
       0755u},
      {"another user's folder in a shared sticky folder, through a link", shared / "theirs", true,
       true, 0777u, 0777u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::create_directories(c.folder);
    ::chmod(c.folder.c_str(), c.mode);
    if (c.otherOwner && ::chown(c.folder.c_str(), 65534, 65534) != 0) {
      std::cout << "[ SKIPPED  ] " << c.what << ": this user cannot give a folder away\n";
      continue;
    }
    std::filesystem::path data = c.folder;
    if (c.linked) {
      data = dir.path() / (std::string("link-") + c.folder.filename().string());
      std::filesystem::create_directory_symlink(c.folder, data);
    }
    ensurePrivateDir(data);
    EXPECT_EQ(modeOf(c.folder), c.after) << std::oct << modeOf(c.folder);
    // Opening a workspace there goes through the same rule.
    ::chmod(c.folder.c_str(), c.mode);
    if (!c.otherOwner) {
      WorkspaceStore::openLocal(Locations{data, dir.path() / "config"}, Workspace::sample);
      EXPECT_EQ(modeOf(c.folder), c.after) << std::oct << modeOf(c.folder);
    }
  }
}

// A key kept beside the data by an earlier version moves to the configuration folder, so the
// secrets it sealed still open; a different key already there is never replaced.
TEST(DataDir, AKeyFromBesideTheDataMovesToTheConfigurationFolder) {
  struct Case {
    const char* what;
    std::optional<std::string> former;
    std::optional<std::string> present;
    std::string expected;
    bool formerStays;
    bool reported;
  };
  const std::string a(32, 'a');
  const std::string b(32, 'b');
  const Case cases[] = {
      {"only the former", a, std::nullopt, a, false, false},
      {"the same key in both", a, a, a, false, false},
      {"two different keys", a, b, b, true, true},
      {"only the present", std::nullopt, b, b, false, false},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const auto former = dir.path() / "data" / "config";
    const auto keys = dir.path() / "xdg" / "ordovan";
    if (c.former) {
      std::filesystem::create_directories(former);
      writeFile(former / "secret.key", *c.former);
    }
    if (c.present) {
      std::filesystem::create_directories(keys);
      writeFile(keys / "secret.key", *c.present);
    }
    const auto problem = moveFormerSealingKey(former, keys);
    EXPECT_EQ(problem.has_value(), c.reported) << c.what;
    EXPECT_EQ(readFile(keys / "secret.key"), c.expected) << c.what;
    EXPECT_EQ(std::filesystem::exists(former / "secret.key"), c.formerStays) << c.what;
    if (c.former) {
      EXPECT_EQ(modeOf(keys), 0700u) << c.what;
    }
  }
  // A secret sealed under the moved key opens from its new place.
  TempDir dir;
  const std::string token =
      makeSealedFileVault(dir.path() / "data" / "config")->seal("ordovan-firm", kSecret);
  ASSERT_FALSE(moveFormerSealingKey(dir.path() / "data" / "config", dir.path() / "xdg"));
  EXPECT_EQ(makeSealedFileVault(dir.path() / "xdg")->unseal("ordovan-firm", token), kSecret);
}

}  // namespace
}  // namespace ordovan::workspace
