// What ordovan-line guarantees the firm: every call it accepts reaches a pull that follows its
// cursor, whatever the timing (posts while answers are being made), the backlog (answers in
// pages), a restart with the clock behind, and whoever else runs on the machine (private files,
// a port of its own).
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include "records/instant.hpp"
#include "support/local_line.hpp"
#include "support/temp_dir.hpp"
#include "workspace/inbox_request.hpp"

using namespace ordovan;
using ordovan::testing::LocalLine;
using ordovan::testing::postCallBody;
using ordovan::testing::TempDir;
using ::testing::HasSubstr;

namespace {

constexpr const char* kKey = "smith law";
constexpr const char* kSecret = "line-secret-41";
const std::int64_t kT0 = *parseInstantMs("2026-06-12T12:00:00.000Z");

// The ids an answer lists.
std::vector<std::string> idsOf(const Json& answer) {
  std::vector<std::string> out;
  for (const Json& e : answer["intakes"]) out.push_back(e["intake"]["id"].get<std::string>());
  return out;
}

bool more(const Json& answer) {
  return answer.contains("more") && answer["more"].get<bool>();
}

// A clock the test moves by hand.
struct HandClock {
  std::shared_ptr<std::atomic<std::int64_t>> ms = std::make_shared<std::atomic<std::int64_t>>(kT0);
  std::function<std::int64_t()> fn() const {
    return [ms = ms] { return ms->load(); };
  }
};

}  // namespace

// Posts from four threads while a poller follows the cursor as the application does: every call
// answered 201 is listed once, in some answer, and none twice. Run twenty times over, as the
// window is a few microseconds wide.
TEST(LineStamps, ACallPostedWhileAnAnswerIsMadeIsNeverPassedOver) {
  for (int round = 0; round < 20; ++round) {
    TempDir dir;
    LocalLine line(dir / "line.sqlite3", kKey, kSecret);
    constexpr int kPosters = 4;
    constexpr int kEach = 8;
    std::atomic<int> posting{kPosters};
    std::vector<std::vector<std::string>> accepted(kPosters);
    std::vector<std::thread> posters;
    for (int p = 0; p < kPosters; ++p) {
      posters.emplace_back([&, p] {
        for (int i = 0; i < kEach; ++i)
          if (auto id =
                  line.post(postCallBody("Caller " + std::to_string(i), "2026-06-12T11:00:00Z")))
            accepted[p].push_back(*id);
        --posting;
      });
    }
    std::multiset<std::string> listed;
    std::string cursor(workspace::kInboxEpoch);
    // Pulls until the posters are done and a whole pull after that has nothing more.
    for (bool last = false;;) {
      const bool finishing = posting == 0;
      const Json answer = line.inbox(cursor);
      ASSERT_TRUE(answer.is_object()) << "round " << round;
      for (const std::string& id : idsOf(answer)) listed.insert(id);
      cursor = answer["now"].get<std::string>();
      if (more(answer)) continue;
      if (last) break;
      last = finishing;
    }
    for (auto& t : posters) t.join();
    std::size_t total = 0;
    for (const auto& ids : accepted) {
      total += ids.size();
      for (const std::string& id : ids) EXPECT_EQ(listed.count(id), 1u) << "round " << round;
    }
    EXPECT_EQ(total, std::size_t{kPosters * kEach}) << "round " << round;
    EXPECT_EQ(listed.size(), total) << "round " << round;
  }
}

// The floor of the stamps is in the database: a line started again an hour behind stamps its
// next call after every `now` it answered before, and the pull from that cursor lists it.
TEST(LineStamps, ARestartWithTheClockBehindStampsAfterEveryAnswer) {
  TempDir dir;
  HandClock clock;
  std::string cursor;
  std::string firstStamp;
  {
    LocalLine line(dir / "line.sqlite3", kKey, kSecret, clock.fn());
    ASSERT_TRUE(line.post(postCallBody("Ana Reyes", "2026-06-12T11:00:00Z")));
    // A frozen clock still gives every call a stamp of its own, in order.
    ASSERT_TRUE(line.post(postCallBody("Ben Ode", "2026-06-12T11:00:00Z")));
    const Json first = line.inbox(std::string(workspace::kInboxEpoch));
    ASSERT_EQ(first["intakes"].size(), 2u);
    firstStamp = first["intakes"][0]["intake"]["receivedAt"].get<std::string>();
    EXPECT_LT(firstStamp, first["intakes"][1]["intake"]["receivedAt"].get<std::string>());
    *clock.ms += 5000;
    cursor = line.inbox(first["now"].get<std::string>())["now"].get<std::string>();
    EXPECT_EQ(cursor, formatInstant(kT0 + 5000));
  }
  *clock.ms = kT0 + 5000 - 3'600'000;
  LocalLine again(dir / "line.sqlite3", kKey, kSecret, clock.fn());
  ASSERT_TRUE(again.post(postCallBody("Cy Dunn", "2026-06-12T11:00:00Z")));
  const Json next = again.inbox(cursor);
  ASSERT_EQ(next["intakes"].size(), 1u);
  EXPECT_GT(next["intakes"][0]["intake"]["receivedAt"].get<std::string>(), cursor);
  EXPECT_GE(next["now"].get<std::string>(), cursor) << "an answer's now never goes back either";
}

// A backlog comes in pages: at most the page's calls, the last one's stamp as `now` and `more`
// while calls wait; the last page without `more`. A pull's `limit` lowers the page.
TEST(LinePages, ABacklogIsHandedOutAPageAtATime) {
  TempDir dir;
  HandClock clock;
  line::LineOptions options;
  options.pageCalls = 3;
  LocalLine line(dir / "line.sqlite3", kKey, kSecret, clock.fn(), options);
  std::vector<std::string> posted;
  for (int i = 0; i < 7; ++i)
    posted.push_back(*line.post(postCallBody("C", "2026-06-12T11:00:00Z")));
  *clock.ms += 60'000;

  std::vector<std::string> listed;
  std::vector<std::size_t> sizes;
  std::string cursor(workspace::kInboxEpoch);
  for (int pages = 0; pages < 10; ++pages) {
    const Json a = line.inbox(cursor);
    const auto ids = idsOf(a);
    sizes.push_back(ids.size());
    listed.insert(listed.end(), ids.begin(), ids.end());
    cursor = a["now"].get<std::string>();
    if (!more(a)) {
      EXPECT_EQ(cursor, formatInstant(kT0 + 60'000)) << "the last page answers the line's now";
      break;
    }
    EXPECT_EQ(cursor, a["intakes"].back()["intake"]["receivedAt"])
        << "a page's now is its last stamp";
  }
  EXPECT_EQ(sizes, (std::vector<std::size_t>{3, 3, 1}));
  EXPECT_EQ(listed, posted);

  // The query member `limit`, signed with the rest of the request.
  httplib::Client client(line.url());
  for (const auto& [limit, status, count] : std::vector<std::tuple<std::string, int, std::size_t>>{
           {"2", 200, 2}, {"50", 200, 3}, {"0", 400, 0}, {"x", 400, 0}}) {
    const std::string pq =
        workspace::inboxPathAndQuery(kKey, std::string(workspace::kInboxEpoch)) + "&limit=" + limit;
    const auto res =
        client.Get(pq.c_str(), {{std::string(workspace::kSignatureHeader),
                                 workspace::inboxSignature(kSecret, pq, clock.ms->load())}});
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, status) << limit;
    if (status == 200) {
      EXPECT_EQ(parseJson(res->body)["intakes"].size(), count) << limit;
    }
  }
}

// A database written before stamps were kept apart may hold two calls of one millisecond: a page
// never ends between them, or a cursor at that stamp would pass over the second.
TEST(LinePages, CallsOfOneOldStampStayOnOnePage) {
  TempDir dir;
  { line::LineStore made(dir / "line.sqlite3"); }
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((dir / "line.sqlite3").c_str(), &db), SQLITE_OK);
  for (const char* id : {"old-1", "old-2", "old-3"}) {
    Intake in;
    in.id = id;
    in.firmId = kKey;
    in.source = "voice-line";
    in.startedAt = "2026-06-12T11:00:00.000Z";
    in.receivedAt =
        std::string(id) == "old-3" ? "2026-06-12T11:00:01.000Z" : "2026-06-12T11:00:00.500Z";
    in.lines = {TranscriptLine{1, "caller", "Hello", std::nullopt}};
    const std::string sql = "INSERT INTO intakes(firm, id, received_at, record) VALUES('" +
                            std::string(kKey) + "', '" + id + "', '" + in.receivedAt + "', '" +
                            dumpJson(toJson(in)) + "')";
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  }
  sqlite3_close(db);
  line::LineOptions options;
  options.pageCalls = 1;
  LocalLine line(dir / "line.sqlite3", kKey, kSecret, HandClock{}.fn(), options);
  const Json first = line.inbox(std::string(workspace::kInboxEpoch));
  EXPECT_EQ(idsOf(first), (std::vector<std::string>{"old-1", "old-2"}));
  EXPECT_TRUE(more(first));
  EXPECT_EQ(idsOf(line.inbox(first["now"].get<std::string>())), std::vector<std::string>{"old-3"});
}

namespace {

// One ordovan-line (or ordovan) process, its standard error in a file; the first line it prints
// (the address), or nothing when it ended first.
class Launched {
 public:
  Launched(const std::filesystem::path& err, std::vector<std::string> args, mode_t mask = 022)
      : err_(err) {
    int out[2];
    if (::pipe(out) != 0) throw std::runtime_error("pipe");
    pid_ = ::fork();
    if (pid_ == 0) {
      ::umask(mask);
      ::dup2(out[1], 1);
      const int fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (fd >= 0) ::dup2(fd, 2);
      ::close(out[0]);
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(out[1]);
    char c = 0;
    while (::read(out[0], &c, 1) == 1 && c != '\n') first_ += c;
    ::close(out[0]);
  }
  ~Launched() { (void)status(); }
  const std::string& address() const { return first_; }
  int port() const { return std::atoi(first_.substr(first_.rfind(':') + 1).c_str()); }
  std::string err() const { return ordovan::testing::readFile(err_); }
  // Stops it when still running; its exit status.
  int status() {
    if (pid_ <= 0) return status_;
    if (!first_.empty()) ::kill(pid_, SIGTERM);
    int raw = 0;
    ::waitpid(pid_, &raw, 0);
    pid_ = -1;
    status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return status_;
  }

 private:
  std::filesystem::path err_;
  pid_t pid_ = -1;
  std::string first_;
  int status_ = -1;
};

std::filesystem::path firmsFile(const TempDir& dir, std::filesystem::perms perms) {
  const auto file = dir / "firms.json";
  ordovan::testing::writeFile(file, std::string(R"({"firms": [{"key": ")") + kKey +
                                        R"(", "secret": ")" + kSecret + R"(", "token": ")" +
                                        ordovan::testing::kLineToken + R"("}]})");
  std::filesystem::permissions(file, perms);
  return file;
}

std::vector<std::string> lineArgs(const std::filesystem::path& config,
                                  const std::filesystem::path& db, int port = 0) {
  return {ORDOVAN_LINE_BINARY, "--config", config.string(),     "--db",
          db.string(),         "--port",   std::to_string(port)};
}

unsigned modeOf(const std::filesystem::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 ? static_cast<unsigned>(st.st_mode & 0777) : 0;
}

using std::filesystem::perms;
constexpr perms kOwnerOnly = perms::owner_read | perms::owner_write;

}  // namespace

// Every caller's words are in the line's database: under umask 000 the folder made for it is the
// user's alone and so are the database and its journal files.
TEST(LineFiles, AreTheServiceUsersAloneWhateverTheUmask) {
  TempDir dir;
  const auto db = dir / "calls" / "line.sqlite3";
  Launched line(dir / "line.err", lineArgs(firmsFile(dir, kOwnerOnly), db), 0);
  ASSERT_THAT(line.address(), HasSubstr("http://127.0.0.1:")) << line.err();
  httplib::Client client(line.address());
  const auto posted =
      client.Post("/api/intake?firm=smith%20law",
                  {{"Authorization", std::string("Bearer ") + ordovan::testing::kLineToken}},
                  postCallBody("Ana Reyes", "2026-06-12T11:00:00Z"), "application/json");
  ASSERT_TRUE(posted);
  ASSERT_EQ(posted->status, 201);
  EXPECT_EQ(modeOf(dir / "calls"), 0700u);
  EXPECT_EQ(modeOf(db), 0600u);
  for (const char* side : {"-wal", "-shm"}) {
    const auto p = db.string() + side;
    if (std::filesystem::exists(p)) {
      EXPECT_EQ(modeOf(p), 0600u) << side;
    }
  }
  EXPECT_EQ(line.status(), 0);

  // A database left readable by an older run is made private again.
  std::filesystem::permissions(db, perms::owner_read | perms::owner_write | perms::others_read);
  Launched again(dir / "again.err", lineArgs(dir / "firms.json", db), 0);
  ASSERT_FALSE(again.address().empty()) << again.err();
  EXPECT_EQ(modeOf(db), 0600u);
}

// A firms file that every user can read has given its signing secrets away: the line refuses to
// start with it and says why.
TEST(LineFiles, AFirmsFileEveryUserCanReadIsRefused) {
  TempDir dir;
  for (const perms p : {kOwnerOnly | perms::others_read, kOwnerOnly | perms::others_write}) {
    Launched line(dir / "line.err", lineArgs(firmsFile(dir, p), dir / "line.sqlite3"));
    EXPECT_TRUE(line.address().empty());
    EXPECT_EQ(line.status(), 1);
    EXPECT_THAT(line.err(), HasSubstr("is open to every user"));
    EXPECT_THAT(line.err(), HasSubstr("chmod 600"));
    EXPECT_THAT(line.err(), ::testing::Not(HasSubstr(kSecret)));
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "line.sqlite3"));
}

// A second line, or browser mode, on a port already listened on fails to start and says so,
// instead of sharing the port and taking half of the calls.
TEST(LinePort, APortInUseIsRefusedWithItsReason) {
  TempDir dir;
  const auto config = firmsFile(dir, kOwnerOnly);
  Launched first(dir / "first.err", lineArgs(config, dir / "a.sqlite3"));
  ASSERT_GT(first.port(), 0) << first.err();
  Launched second(dir / "second.err", lineArgs(config, dir / "b.sqlite3", first.port()));
  EXPECT_TRUE(second.address().empty());
  EXPECT_EQ(second.status(), 1);
  EXPECT_THAT(second.err(), HasSubstr("Address already in use"));
  Launched serve(dir / "serve.err", {ORDOVAN_BINARY, "--data-dir", (dir / "data").string(), "serve",
                                     "--port", std::to_string(first.port())});
  EXPECT_TRUE(serve.address().empty());
  EXPECT_EQ(serve.status(), 1);
  EXPECT_THAT(serve.err(), HasSubstr("Address already in use"));
}
