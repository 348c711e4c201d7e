// Settings › Firm store through the command table: addresses refused before any connection, a
// test that reports what a database holds and writes nothing, a save that keeps the address in
// the settings file and the password sealed apart and takes effect at the next opening of the
// firm workspace only; and a server that wants a password, reached from Settings and from
// `ordovan store password` without the password ever being written where it can be read.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/api.hpp"
#include "app/controller.hpp"
#include "records/json.hpp"
#include "support/api_command.hpp"
#include "support/cli_runner.hpp"
#include "support/fixed_environment.hpp"
#include "support/postgres_db.hpp"
#include "support/temp_dir.hpp"
#include "workspace/sample.hpp"
#include "workspace/settings_store.hpp"
#include "workspace/sql.hpp"
#include "workspace/store.hpp"
#include "workspace/store_choice.hpp"
#include "workspace/store_schema.hpp"

namespace ordovan::app {
namespace {

using testing::TempDir;

class StoreSettingsTest : public ::testing::Test {
 protected:
  // As the command line lays them out under --data-dir, so that both see the same choice.
  workspace::Locations where() const {
    return workspace::Locations{dir / "data", dir / "xdg-config" / "ordovan",
                                dir / "data" / "config"};
  }
  ApiResponse send(const std::string& command, const Json& args) {
    return testing::sendCommand(api, command, args);
  }
  Json call(const std::string& command, const Json& args = Json::object()) {
    const ApiResponse res = send(command, args);
    EXPECT_EQ(res.status, 200) << command << ": " << res.body;
    return parseJson(res.body);
  }
  std::optional<std::string> savedAddress() const {
    return workspace::SettingsStore(where().settings()).get(workspace::kStoreSettingKey);
  }
  testing::CliResult cli(const std::vector<std::string>& args, const std::string& input = "") {
    return testing::runCli(dir / "data", dir.path(), args, input);
  }

  TempDir dir;
  Controller controller{where(), testing::fixedEnvironment("2026-03-03T15:00:00.000Z")};
  Api api{controller};
};

TEST_F(StoreSettingsTest, AnAddressThatIsNotOneIsRefusedBesideTheFieldBeforeAnyConnection) {
  struct Case {
    std::string address;
    const char* message;
    bool saving = true;  // an empty address saves "this computer" instead
  };
  const std::vector<Case> cases = {
      {"", "Type the PostgreSQL address", false},
      {"   ", "Type the PostgreSQL address", false},
      {"mysql://db.example.com/firm", "starts with postgresql://"},
      {"postgresql://ordovan:hunter2@localhost/firm", "must not hold the password"},
      {"postgresql://ordovan@db.example.com/firm?sslmode=require", "sslmode=verify-full"},
      {"postgresql://ordovan@localhost/firm?colour=blue", "cannot be read"},
  };
  for (const std::string command : {"testStore", "saveStore"}) {
    for (const Case& c : cases) {
      if (command == "saveStore" && !c.saving) continue;
      SCOPED_TRACE(command + " '" + c.address + "'");
      const ApiResponse res = send(command, Json{{"address", c.address}});
      EXPECT_EQ(res.status, 400);
      const Json body = parseJson(res.body);
      EXPECT_NE(body["error"].get<std::string>().find(c.message), std::string::npos) << res.body;
      EXPECT_EQ(body.value("form", false), true);
      EXPECT_EQ(res.body.find("hunter2"), std::string::npos);
    }
  }
  EXPECT_EQ(send("testStore", Json::object()).status, 400);
  EXPECT_EQ(send("saveStore", Json{{"address", 7}}).status, 400);
  EXPECT_FALSE(savedAddress());
}

TEST_F(StoreSettingsTest, AnUnreachableServerIsReportedAndSavingItChangesNothing) {
  const std::string address = "postgresql://ordovan@127.0.0.1:1/firm";
  const Json tested = call("testStore", Json{{"address", address}, {"password", "hunter2"}});
  EXPECT_EQ(tested["ok"], false);
  EXPECT_NE(tested["message"].get<std::string>().find("Cannot reach the firm store " + address),
            std::string::npos)
      << tested;

  const ApiResponse saved = send("saveStore", Json{{"address", address}, {"password", "hunter2"}});
  EXPECT_EQ(saved.status, 400);
  EXPECT_NE(saved.body.find("Nothing was saved"), std::string::npos) << saved.body;
  EXPECT_FALSE(savedAddress());
  EXPECT_FALSE(std::filesystem::exists(where().configDir / "store-passwords.json"));
  EXPECT_EQ(tested.dump().find("hunter2"), std::string::npos);
  EXPECT_EQ(saved.body.find("hunter2"), std::string::npos);

  const Json choice = call("storeChoice");
  EXPECT_EQ(choice["address"], "");
  EXPECT_EQ(choice["source"], "computer");
  EXPECT_TRUE(choice["inEffect"].is_null());
}

TEST_F(StoreSettingsTest, TheOptionAndTheEnvironmentComeBeforeTheSavedChoice) {
  const std::string inSettings = "postgresql://ordovan@localhost/inSettings";
  const std::string onCommandLine = "postgresql://ordovan@localhost/onCommandLine";
  struct Case {
    std::optional<std::string> option;  // --store or $ORDOVAN_STORE
    std::optional<std::string> saved;
    workspace::StoreSource source;
    std::optional<std::string> address;
  };
  const std::vector<Case> cases = {
      {std::nullopt, std::nullopt, workspace::StoreSource::computer, std::nullopt},
      {std::nullopt, inSettings, workspace::StoreSource::settings, inSettings},
      {onCommandLine, inSettings, workspace::StoreSource::option, onCommandLine},
      {onCommandLine, std::nullopt, workspace::StoreSource::option, onCommandLine},
      {"", inSettings, workspace::StoreSource::option, std::nullopt},  // --store '': this computer
  };
  const workspace::SettingsStore settings(where().settings());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option.value_or("-") + " / " + c.saved.value_or("-"));
    if (c.saved)
      ASSERT_TRUE(settings.set(workspace::kStoreSettingKey, *c.saved));
    else
      ASSERT_TRUE(settings.remove(workspace::kStoreSettingKey));
    workspace::Locations at = where();
    at.firmStore = c.option;
    const workspace::StoreChoice chosen = workspace::chosenFirmStore(at);
    EXPECT_EQ(chosen.source, c.source);
    EXPECT_EQ(chosen.address, c.address);
    Controller other(at, testing::fixedEnvironment("2026-03-03T15:00:00.000Z"));
    Api otherApi(other);
    ApiRequest r;
    r.command = "storeChoice";
    const Json view = parseJson(otherApi.handle(r).body);
    EXPECT_EQ(view["address"], c.saved.value_or(""));
    EXPECT_EQ(view.contains("note"), c.option.has_value()) << view;
  }
  // The environment variable reaches the same place as --store.
  workspace::Environment env;
  env.ordovanStore = onCommandLine;
  EXPECT_EQ(workspace::resolveLocations(std::nullopt, env).firmStore, onCommandLine);
  // "This computer" forgets the saved address.
  ASSERT_TRUE(settings.set(workspace::kStoreSettingKey, inSettings));
  const Json back = call("saveStore", Json{{"address", ""}});
  EXPECT_NE(back["message"].get<std::string>().find("this computer"), std::string::npos) << back;
  EXPECT_FALSE(savedAddress());
  EXPECT_EQ(back["store"]["source"], "computer");
}

// ---- against the throwaway cluster ----

class StoreSettingsOnServerTest : public StoreSettingsTest {
 protected:
  void SetUp() override {
    cluster_ = testing::postgresCluster();
    if (!cluster_) GTEST_SKIP() << "no PostgreSQL cluster was started for this run";
  }
  std::unique_ptr<workspace::sql::Connection> connect(const std::string& address) const {
    const auto parsed = workspace::parseStoreAddress(address);
    return workspace::sql::openPostgres(parsed.params, parsed.shown);
  }
  // A fresh database holding an Ordovan store of `matters` sample matters.
  std::string storeOf(std::size_t matters) const {
    const std::string address = testing::freshPostgresDatabase(*cluster_);
    workspace::WorkspaceStore store(connect(address), workspace::Workspace::firm,
                                    workspace::makePlatformVault(where().configDir));
    std::vector<Matter> some = workspace::sampleMatters();
    some.resize(matters);
    store.putMatters(some);
    return address;
  }
  std::int64_t tablesIn(const std::string& address) const {
    auto db = connect(address);
    workspace::sql::Statement st(db.get(),
                                 "SELECT count(*) FROM information_schema.tables WHERE "
                                 "table_schema = current_schema()");
    return st.step() ? st.integer(0) : -1;
  }

  std::optional<std::string> cluster_;
};

TEST_F(StoreSettingsOnServerTest, ATestSaysWhatTheDatabaseHoldsAndOnlyAnOrdovanStoreIsSaved) {
  const std::string empty = testing::freshPostgresDatabase(*cluster_);
  const std::string ours = storeOf(3);
  const std::string foreign = testing::freshPostgresDatabase(*cluster_);
  connect(foreign)->exec("CREATE TABLE invoices(id BIGINT)");
  const std::string newer = storeOf(1);
  connect(newer)->exec("UPDATE ordovan_store SET version = version + 1");

  struct Case {
    const char* what;
    std::string address;
    bool accepted;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"empty", empty, true, "an empty database"},
      {"ours", ours, true,
       "an Ordovan store of 3 matters at schema version " +
           std::to_string(workspace::schema::kVersion)},
      {"foreign", foreign, false, "not an Ordovan store"},
      {"newer", newer, false, "newer version of Ordovan"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Json tested = call("testStore", Json{{"address", c.address}});
    EXPECT_EQ(tested["ok"], c.accepted);
    EXPECT_NE(tested["message"].get<std::string>().find(c.message), std::string::npos) << tested;
    const ApiResponse saved = send("saveStore", Json{{"address", c.address}});
    EXPECT_EQ(saved.status, c.accepted ? 200 : 400) << saved.body;
    EXPECT_EQ(savedAddress() == c.address, c.accepted);
  }
  // Neither the test nor the save made anything in the empty database.
  EXPECT_EQ(tablesIn(empty), 0);
  const Json tested = call("testStore", Json{{"address", ours}});
  EXPECT_EQ(tested["empty"], false);
  EXPECT_EQ(tested["matters"], 3);
  EXPECT_EQ(tested["version"], workspace::schema::kVersion);
}

// The first opening from an empty shared store offers to copy this computer's matters there,
// writing nothing until the copy is asked for; the copy is then what opens, and the header says
// where. An opening that declines makes an empty store, after which nothing is offered again.
TEST_F(StoreSettingsOnServerTest,
       AnEmptySharedStoreIsOfferedThisComputersMattersInsteadOfOpeningEmpty) {
  const auto holdHere = [&](std::size_t matters) {
    workspace::WorkspaceStore local =
        workspace::WorkspaceStore::openLocal(where(), workspace::Workspace::firm);
    workspace::prepareWorkspace(local);
    std::vector<Matter> some = workspace::sampleMatters();
    some.resize(matters);
    for (Matter& m : some) m.firmId = "firm";
    local.putMatters(some);
  };
  call("open", Json{{"workspace", "firm"}});
  holdHere(3);
  const std::string empty = testing::freshPostgresDatabase(*cluster_);
  call("saveStore", Json{{"address", empty}});
  const std::string file = (where().dataDir / "ordovan-firm.sqlite3").string();

  const Json offered = call("open", Json{{"workspace", "firm"}});
  ASSERT_TRUE(offered.contains("copyOffer")) << offered;
  EXPECT_EQ(offered["copyOffer"]["matters"], 3);
  EXPECT_EQ(offered["copyOffer"]["from"], file);
  EXPECT_EQ(offered["copyOffer"]["to"], workspace::parseStoreAddress(empty).shown);
  EXPECT_FALSE(offered.contains("rail")) << "nothing is opened";
  EXPECT_EQ(tablesIn(empty), 0) << "the offer writes nothing";
  EXPECT_EQ(call("copyProgress"), (Json{{"running", false}, {"done", 0}, {"total", 0}}));

  const Json copied = call("copyToStore");
  EXPECT_EQ(copied["matters"], 3);
  EXPECT_EQ(copied["message"].get<std::string>().rfind("Copied 3 matters, ", 0), 0u) << copied;
  EXPECT_EQ(call("copyProgress")["done"], 3);
  const Json opened = call("open", Json{{"workspace", "firm"}});
  EXPECT_EQ(opened["rail"]["count"], 3);
  EXPECT_EQ(opened["header"]["store"]["kind"], "postgresql");
  EXPECT_EQ(opened["header"]["store"]["label"],
            "Kept in PostgreSQL: " + workspace::parseStoreAddress(empty).key);
  EXPECT_NE(send("copyToStore", Json::object()).status, 200) << "nothing is left to move";
  // As `store migrate` leaves it: the file set aside, read-only, so no desk writes to it again.
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_NE(copied["message"].get<std::string>().find("kept, read-only, as " + file + ".migrated-"),
            std::string::npos)
      << copied;

  // Declined: the store is made empty, and the next opening offers nothing.
  holdHere(2);
  const std::string other = testing::freshPostgresDatabase(*cluster_);
  call("saveStore", Json{{"address", other}});
  ASSERT_TRUE(call("open", Json{{"workspace", "firm"}}).contains("copyOffer"));
  EXPECT_EQ(call("open", Json{{"workspace", "firm"}, {"startEmpty", true}})["rail"]["count"], 0);
  call("open", Json{{"workspace", "sample"}});
  EXPECT_EQ(call("open", Json{{"workspace", "firm"}})["rail"]["count"], 0);
}

TEST_F(StoreSettingsOnServerTest, ASavedChoiceTakesEffectAtTheNextOpeningOfTheFirmWorkspaceOnly) {
  const std::string shared = storeOf(4);
  const auto count = [](const Json& view) { return view["rail"]["count"].get<std::int64_t>(); };
  ASSERT_EQ(count(call("open", Json{{"workspace", "firm"}})), 0);

  call("saveStore", Json{{"address", shared}});
  // The window in use keeps its store until the firm workspace is opened again.
  EXPECT_EQ(count(call("list")), 0);
  EXPECT_EQ(count(call("open", Json{{"workspace", "firm"}})), 4);
  // The sample stays on this computer.
  const Json sample = call("open", Json{{"workspace", "sample"}});
  EXPECT_EQ(count(sample), static_cast<std::int64_t>(workspace::sampleMatters().size()));
  EXPECT_TRUE(std::filesystem::exists(where().dataDir /
                                      workspace::databaseFileName(workspace::Workspace::sample)));

  call("saveStore", Json{{"address", ""}});
  EXPECT_EQ(count(call("open", Json{{"workspace", "firm"}})), 0);
}

// A shared store of an older version is not upgraded by opening it: the window is told why
// (`upgradeStore`), and only the upgrade the user then asks for writes to it.
TEST_F(StoreSettingsOnServerTest, AnOlderStoreOpensOnlyOnceTheUpgradeWasAskedFor) {
  const std::string shared = storeOf(2);
  connect(shared)->exec(
      "DROP INDEX matters_by_status; DROP INDEX matters_by_area; DROP INDEX matters_flagged; "
      "DROP INDEX matters_urgent; UPDATE ordovan_store SET version = 7");
  const auto version = [&] {
    const auto db = connect(shared);
    workspace::sql::Statement st(db.get(), "SELECT version FROM ordovan_store");
    return st.step() ? st.integer(0) : -1;
  };
  const Json tested = call("testStore", Json{{"address", shared}});
  EXPECT_NE(tested["message"].get<std::string>().find("`ordovan store upgrade`"), std::string::npos)
      << tested;
  call("saveStore", Json{{"address", shared}});

  for (int attempt = 0; attempt < 2; ++attempt) {
    SCOPED_TRACE(attempt);
    const ApiResponse refused = send("open", Json{{"workspace", "firm"}});
    EXPECT_EQ(refused.status, 409) << refused.body;
    const Json body = parseJson(refused.body);
    EXPECT_EQ(body["upgradeStore"], true);
    EXPECT_NE(body["error"].get<std::string>().find("was saved by an older version of Ordovan"),
              std::string::npos)
        << body;
    EXPECT_EQ(version(), 7);
  }
  const Json upgraded = call("upgradeStore");
  EXPECT_EQ(upgraded["upgraded"], true);
  EXPECT_EQ(version(), workspace::schema::kVersion);
  EXPECT_EQ(call("open", Json{{"workspace", "firm"}})["rail"]["count"], 2);
  EXPECT_EQ(call("upgradeStore")["upgraded"], false);

  // The firm workspace on this computer: there is no shared store to upgrade.
  call("saveStore", Json{{"address", ""}});
  const ApiResponse none = send("upgradeStore", Json::object());
  EXPECT_EQ(none.status, 409);
  EXPECT_NE(none.body.find("no shared store to upgrade"), std::string::npos) << none.body;
}

TEST_F(StoreSettingsOnServerTest, APasswordServerIsReachedWithTheSealedPasswordOnly) {
  const std::filesystem::path state =
      std::filesystem::path(std::getenv("ORDOVAN_TEST_PG")).parent_path();
  const std::string address = testing::readFile(state / "password_address");
  const std::string password = testing::readFile(state / "password");
  if (address.empty() || password.empty())
    GTEST_SKIP() << "the cluster was started without PG_PASSWORD_ROLE";
  const std::string target = address.substr(0, address.find('\n'));

  // Without a password: refused, saying what to do.
  const testing::CliResult none = cli({"store", "check", target});
  EXPECT_EQ(none.status, 1);
  EXPECT_NE(none.err.find("asks for a password"), std::string::npos) << none.err;
  const Json untested = call("testStore", Json{{"address", target}});
  EXPECT_EQ(untested["ok"], false);
  EXPECT_NE(untested["message"].get<std::string>().find("ordovan store password"),
            std::string::npos)
      << untested;
  const Json wrong = call("testStore", Json{{"address", target}, {"password", "not it"}});
  EXPECT_NE(wrong["message"].get<std::string>().find("refused the password"), std::string::npos)
      << wrong;

  // Saved from Settings: the address in the settings file, the password sealed; the command line
  // then finds both without being told either.
  const Json saved = call("saveStore", Json{{"address", target}, {"password", password}});
  EXPECT_NE(saved["message"].get<std::string>().find("an empty database"), std::string::npos)
      << saved;
  EXPECT_EQ(saved["store"]["passwordSaved"], true);
  const testing::CliResult checked = cli({"store", "check"});
  EXPECT_EQ(checked.status, 0) << checked.err;
  EXPECT_NE(checked.out.find("Connected to"), std::string::npos);

  // Forgotten, then saved again with `ordovan store password` (read from standard input).
  ASSERT_EQ(cli({"store", "password", target}, "\n").status, 0);
  EXPECT_NE(cli({"store", "check"}).err.find("asks for a password"), std::string::npos);
  ASSERT_EQ(cli({"store", "password", target}, password + "\n").status, 0);
  EXPECT_EQ(cli({"store", "check"}).status, 0);

  // Nowhere in what Ordovan wrote or answered (the input the test handed it aside).
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir.path())) {
    if (e.is_regular_file() && e.path().filename() != "stdin") {
      EXPECT_EQ(testing::readFile(e.path()).find(password), std::string::npos) << e.path();
    }
  }
  for (const Json& answer : {untested, wrong, saved, call("storeChoice")})
    EXPECT_EQ(answer.dump().find(password), std::string::npos);
  EXPECT_NE(testing::readFile(where().settings() / "settings.json").find(target),
            std::string::npos);
}

}  // namespace
}  // namespace ordovan::app
