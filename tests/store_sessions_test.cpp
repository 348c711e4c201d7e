// The firm store in daily use: a connection the server dropped between two requests, libpq's
// environment variables against the rule that a server elsewhere is reached over verified TLS,
// and reads that go on while a write waits for another workstation.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/controller.hpp"
#include "support/fixed_environment.hpp"
#include "support/postgres_db.hpp"
#include "support/temp_dir.hpp"
#include "workspace/postgres_address.hpp"
#include "workspace/sample.hpp"
#include "workspace/search_index.hpp"
#include "workspace/sql.hpp"
#include "workspace/store.hpp"

namespace ordovan::workspace {
namespace {

using testing::TempDir;

Matter matterNo(const std::string& no, const std::string& createdAt) {
  return sampleMatter(no, "Slip at " + no, "personal-injury", createdAt, "new", "Summary.", {},
                      {"Call back.", "2026-01-02"});
}

// Sets environment variables for the scope, restoring what was there before.
class ScopedEnv {
 public:
  explicit ScopedEnv(const std::vector<std::pair<const char*, std::string>>& vars) {
    for (const auto& [name, value] : vars) {
      const char* before = std::getenv(name);
      saved_.emplace_back(name,
                          before != nullptr ? std::optional<std::string>(before) : std::nullopt);
      ::setenv(name, value.c_str(), 1);
    }
  }
  ~ScopedEnv() {
    for (const auto& [name, value] : saved_) {
      if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
      else
        ::unsetenv(name.c_str());
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

class PostgresSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto cluster = testing::postgresCluster();
    if (!cluster) GTEST_SKIP() << "no PostgreSQL cluster was started for this run";
    address_ = testing::freshPostgresDatabase(*cluster);
  }

  std::unique_ptr<sql::Connection> raw() const {
    const auto a = parseStoreAddress(address_);
    return sql::openPostgres(a.params, a.shown);
  }
  WorkspaceStore open() const {
    Locations at{dir_.path() / "data", dir_.path() / "config"};
    at.firmStore = address_;
    return WorkspaceStore::open(at, Workspace::firm);
  }
  // Ends every other session of the database, as a server restart or an idle-connection
  // timeout would, and returns once they are gone.
  void dropOtherConnections() const {
    const auto db = raw();
    sql::Statement st(db.get(),
                      "SELECT count(*) FROM (SELECT pg_terminate_backend(pid, 10000) FROM "
                      "pg_stat_activity WHERE datname = current_database() AND "
                      "pid <> pg_backend_pid()) AS ended");
    ASSERT_TRUE(st.step());
    ASSERT_GE(st.integer(0), 1) << "the store had no session to end";
  }

  TempDir dir_;
  std::string address_;
};

// After the server dropped the store's connection, the next request is answered on a new one,
// read or write; a transaction that loses its connection fails whole and stores nothing.
TEST_F(PostgresSessionTest, ADroppedConnectionIsMadeAgainAndOnlyWhatIsSafeRunsAgain) {
  WorkspaceStore store = open();
  store.insertMatter(matterNo("OV-2026-0001", "2026-03-01T09:00:00Z"));
  const Matter second = matterNo("OV-2026-0002", "2026-03-02T09:00:00Z");

  struct Case {
    const char* what;
    std::function<void(WorkspaceStore&)> request;
    std::size_t mattersAfter;
  };
  const std::vector<Case> cases = {
      {"a read of the list", [](WorkspaceStore& s) { EXPECT_EQ(s.summaries().size(), 1u); }, 1},
      {"a read of one matter", [](WorkspaceStore& s) { EXPECT_TRUE(s.findMatter("OV-2026-0001")); },
       1},
      {"a search (its own read transaction)",
       [](WorkspaceStore& s) {
         SearchQuery q;
         q.text = "slip";
         EXPECT_EQ(searchMatters(s, q).count, 1);
       },
       1},
      {"a new matter (a write whose transaction had not begun)",
       [&](WorkspaceStore& s) { s.insertMatter(second); }, 2},
      {"a change of a stored matter",
       [&](WorkspaceStore& s) {
         EXPECT_TRUE(s.updateMatter(second.id, [](Matter m) {
           m.status = "closed";
           return m;
         }));
       },
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dropOtherConnections();
    c.request(store);
    EXPECT_EQ(store.summaries().size(), c.mattersAfter);
  }
  EXPECT_EQ(store.findMatter("OV-2026-0002")->status, "closed");

  // Lost in the middle of a write: the write fails, nothing of it is stored, the next works.
  EXPECT_THROW(store.transact([&] {
    store.insertMatter(matterNo("OV-2026-0003", "2026-03-03T09:00:00Z"));
    dropOtherConnections();
    store.insertMatter(matterNo("OV-2026-0004", "2026-03-04T09:00:00Z"));
  }),
               StoreError);
  EXPECT_FALSE(store.findMatter("OV-2026-0003"));
  EXPECT_FALSE(store.findMatter("OV-2026-0004"));
  store.insertMatter(matterNo("OV-2026-0005", "2026-03-05T09:00:00Z"));
  EXPECT_EQ(store.summaries().size(), 3u);
}

// libpq reads PGHOST, PGHOSTADDR, PGSSLMODE and service files on its own: whatever they say, a
// server elsewhere is reached over verified TLS or not at all, and nothing is sent to it first.
// 192.0.2.1 is a documentation address: nothing answers there, and nothing needs to.
TEST(FirmStoreTls, TheEnvironmentNeverWeakensVerifiedTlsToAServerElsewhere) {
  const TempDir dir;
  const std::string serviceFile = (dir.path() / "pg_service.conf").string();
  {
    std::ofstream out(serviceFile);
    out << "[firm]\nhost=192.0.2.1\nsslmode=disable\ndbname=firm\n";
  }
  struct Case {
    const char* what;
    std::vector<std::pair<const char*, std::string>> env;
    std::string address;
    std::string refusal;
  };
  const std::vector<Case> cases = {
      {"PGHOST and PGSSLMODE",
       {{"PGHOST", "192.0.2.1"}, {"PGSSLMODE", "disable"}},
       "postgresql:///firm?user=ordovan",
       "not sslmode=disable"},
      {"PGHOST alone (libpq's own default mode)",
       {{"PGHOST", "192.0.2.1"}},
       "postgresql:///firm?user=ordovan",
       "not sslmode=prefer"},
      {"PGHOSTADDR beside a host on this computer",
       {{"PGHOSTADDR", "192.0.2.1"}, {"PGSSLMODE", "require"}},
       "postgresql://ordovan@localhost/firm",
       "not sslmode=require"},
      {"a service file",
       {{"PGSERVICEFILE", serviceFile}, {"PGSERVICE", "firm"}},
       "postgresql:///firm?user=ordovan",
       "not sslmode=disable"},
      {"a service named in the address",
       {{"PGSERVICEFILE", serviceFile}},
       "postgresql:///firm?user=ordovan&service=firm",
       "not sslmode=disable"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ScopedEnv env(c.env);
    const StoreAddress a = parseStoreAddress(c.address);
    try {
      sql::openPostgres(a.params, a.shown);
      ADD_FAILURE() << "connected";
    } catch (const StoreError& e) {
      const std::string said = e.what();
      EXPECT_NE(said.find("Cannot reach the firm store " + a.shown), std::string::npos) << said;
      EXPECT_NE(said.find("(sslmode=verify-full), " + c.refusal), std::string::npos) << said;
    }
  }
}

// The same variables leave an address on this computer alone: it is reached as it says.
TEST(FirmStoreTls, AStoreOnThisComputerIsReachedWhateverTheEnvironmentSays) {
  const auto cluster = testing::postgresCluster();
  if (!cluster) GTEST_SKIP() << "no PostgreSQL cluster was started for this run";
  const ScopedEnv env({{"PGHOST", "192.0.2.1"}, {"PGSSLMODE", "disable"}});
  const StoreAddress a = parseStoreAddress(*cluster);
  const auto db = sql::openPostgres(a.params, a.shown);
  sql::Statement st(db.get(), "SELECT 1");
  EXPECT_TRUE(st.step());
}

enum class Backend { sqlite, postgresql };

// A window's reads while one of its writes waits for another workstation's write lock: the
// other desk holds the lock until the test lets it go, which it does only once every read has
// answered. Reads that queued behind the waiting write would wait for that desk, which waits
// for them: the write would give up, and the test fail.
class ReadsBesideAWriteTest : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    at_ = Locations{dir_.path() / "data", dir_.path() / "config"};
    if (GetParam() == Backend::sqlite) return;
    const auto cluster = testing::postgresCluster();
    if (!cluster) GTEST_SKIP() << "no PostgreSQL cluster was started for this run";
    address_ = testing::freshPostgresDatabase(*cluster);
    at_.firmStore = address_;
  }

  // Returns once the window's write is seen waiting for the lock: in PostgreSQL's lock table, or,
  // since an SQLite file shows no waiter, as the writing thread asleep in SQLite's wait for the
  // lock (the system call it is in: nanosleep or clock_nanosleep).
  void awaitWaitingWriter(const std::atomic<pid_t>& writer) const {
    if (!address_) {
      while (writer.load() == 0) std::this_thread::yield();
      const std::string file = "/proc/self/task/" + std::to_string(writer.load()) + "/syscall";
      while (true) {
        std::ifstream in(file);
        long call = -1;
        if (!(in >> call)) return;  // the system does not say: the case still checks the rest
        if (call == SYS_nanosleep || call == SYS_clock_nanosleep) return;
        std::this_thread::yield();
      }
    }
    const auto a = parseStoreAddress(*address_);
    const auto db = sql::openPostgres(a.params, a.shown);
    sql::Statement st(db.get(),
                      "SELECT count(*) FROM pg_locks WHERE locktype = 'advisory' AND NOT granted");
    while (true) {
      st.reset();
      ASSERT_TRUE(st.step());
      if (st.integer(0) > 0) return;
      std::this_thread::yield();
    }
  }

  TempDir dir_;
  Locations at_;
  std::optional<std::string> address_;
};

TEST_P(ReadsBesideAWriteTest, TheWindowReadsWhileItsWriteWaitsForAnotherDesk) {
  const Matter stored = matterNo("OV-2026-0001", "2026-03-01T09:00:00Z");
  WorkspaceStore otherDesk = WorkspaceStore::open(at_, Workspace::firm);
  otherDesk.insertMatter(stored);

  app::Controller window(at_, testing::fixedEnvironment("2026-06-12T12:00:00Z"));
  ASSERT_TRUE(window.open(Workspace::firm, std::nullopt));

  std::mutex mu;
  std::condition_variable changed;
  bool locked = false, release = false;
  std::thread holder([&] {
    otherDesk.transact([&] {
      otherDesk.getMeta("lock");  // inside the write, which holds the lock from its start
      std::unique_lock<std::mutex> g(mu);
      locked = true;
      changed.notify_all();
      changed.wait(g, [&] { return release; });
    });
  });
  {
    std::unique_lock<std::mutex> g(mu);
    changed.wait(g, [&] { return locked; });
  }
  std::atomic<pid_t> writer{0};
  auto write = std::async(std::launch::async, [&] {
    writer = ::gettid();
    return window.onStatus(stored.id, "closed");
  });
  awaitWaitingWriter(writer);

  struct Read {
    const char* what;
    std::function<void()> run;
  };
  const std::vector<Read> reads = {
      {"the list", [&] { EXPECT_EQ(window.listPage({}, 0, 50).page.count, 1); }},
      {"the workspace", [&] { EXPECT_EQ(window.current().count, 1); }},
      {"a search",
       [&] {
         SearchQuery q;
         q.text = "slip";
         EXPECT_EQ(window.search(q).result.count, 1);
       }},
      {"a matter", [&] { EXPECT_EQ(window.matter(stored.id)->status, "new"); }},
      {"a name check",
       [&] { (void)window.checkName("Dana Whitfield", std::nullopt, std::nullopt); }},
      {"the next number", [&] { EXPECT_FALSE(window.nextMatterNumber().empty()); }},
  };
  for (const Read& r : reads) {
    SCOPED_TRACE(r.what);
    r.run();
  }
  {
    std::lock_guard<std::mutex> g(mu);
    EXPECT_TRUE(locked) << "the other desk let go before the reads answered";
    release = true;
  }
  changed.notify_all();
  holder.join();
  // The write waited its turn and landed.
  EXPECT_EQ(write.get().matter.status, "closed");
  EXPECT_EQ(window.matter(stored.id)->status, "closed");
}

std::string backendName(const ::testing::TestParamInfo<Backend>& info) {
  return info.param == Backend::sqlite ? "sqlite" : "postgresql";
}

INSTANTIATE_TEST_SUITE_P(Stores, ReadsBesideAWriteTest,
                         ::testing::Values(Backend::sqlite, Backend::postgresql), backendName);

}  // namespace
}  // namespace ordovan::workspace
