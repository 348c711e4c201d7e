// Several processes writing one workspace at once, as a firm's machine does: command-line
// add-calls started together, browser mode beside the command line, a pull beside add-calls,
// and changes to one matter from two processes. Every success a process reported is stored, no
// matter number is issued twice, and the all-matters bundle holds every matter's files.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <future>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "deliverables/verify.hpp"
#include "deliverables/zip.hpp"
#include "records/json.hpp"
#include "support/cli_runner.hpp"
#include "support/postgres_db.hpp"
#include "support/scripted_line.hpp"
#include "support/serve_process.hpp"
#include "support/temp_dir.hpp"

extern char** environ;

namespace ordovan {
namespace {

using testing::runCli;
using testing::TempDir;

// Matter numbers carry the local year; the processes share one zone.
struct UtcZone : ::testing::Environment {
  void SetUp() override { setenv("TZ", "UTC", 1); }
};
const auto* const kUtc = ::testing::AddGlobalTestEnvironment(new UtcZone);

constexpr const char* kCall =
    "Agent: Thank you for calling, who am I speaking with?\n"
    "Caller: This is Ana Reyes. A truck hit my car on I-95 last Tuesday.\n"
    "Agent: Was anyone hurt?\n"
    "Caller: My neck hurts and I went to the ER.\n";

std::string callOf(int i) {
  return "Agent: Thank you for calling, who am I speaking with?\n"
         "Caller: This is Caller" +
         std::string(1, static_cast<char>('A' + i % 26)) + " Number" + std::to_string(i) +
         ". My landlord kept my deposit.\n";
}

// Processes started together; each one's exit status and standard output, in start order.
struct Finished {
  int status = -1;
  std::string out;
  std::string err;
};

class Together {
 public:
  explicit Together(const std::filesystem::path& scratch) : scratch_(scratch) {}

  void start(std::vector<std::string> args) {
    const std::size_t k = pids_.size();
    const std::string out = (scratch_ / ("out." + std::to_string(k))).string();
    const std::string err = (scratch_ / ("err." + std::to_string(k))).string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    args.insert(args.begin(), ORDOVAN_BINARY);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, ORDOVAN_BINARY, &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    pids_.push_back(pid);
  }

  std::vector<Finished> wait() {
    std::vector<Finished> runs;
    for (std::size_t k = 0; k < pids_.size(); ++k) {
      Finished r;
      int raw = 0;
      if (pids_[k] > 0 && ::waitpid(pids_[k], &raw, 0) == pids_[k] && WIFEXITED(raw))
        r.status = WEXITSTATUS(raw);
      r.out = testing::readFile(scratch_ / ("out." + std::to_string(k)));
      r.err = testing::readFile(scratch_ / ("err." + std::to_string(k)));
      runs.push_back(std::move(r));
    }
    pids_.clear();
    return runs;
  }

 private:
  std::filesystem::path scratch_;
  std::vector<pid_t> pids_;
};

enum class Backend { sqlite, postgresql };

// Each case runs with the firm workspace in a file of the data folder, and again in a database of
// the throwaway PostgreSQL cluster, named to every process through ORDOVAN_STORE as a firm's
// workstations would name it.
class MultiWriter : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    if (GetParam() == Backend::sqlite) return;
    const auto cluster = testing::postgresCluster();
    if (!cluster) GTEST_SKIP() << "no PostgreSQL cluster was started for this run";
    setenv("ORDOVAN_STORE", testing::freshPostgresDatabase(*cluster).c_str(), 1);
  }
  void TearDown() override { unsetenv("ORDOVAN_STORE"); }
  // Starts the firm workspace afresh.
  void clear() const {
    std::filesystem::remove_all(data());
    if (GetParam() == Backend::postgresql)
      setenv("ORDOVAN_STORE", testing::freshPostgresDatabase(*testing::postgresCluster()).c_str(),
             1);
  }

  std::filesystem::path data() const { return dir / "data"; }
  std::vector<std::string> withData(std::vector<std::string> args) const {
    args.insert(args.begin(), {"--data-dir", data().string(), "--now", testing::kCliNow});
    return args;
  }
  testing::CliResult cli(const std::vector<std::string>& args, const std::string& input = "",
                         const std::string& env = "") const {
    return runCli(data(), dir.path(), args, input, env);
  }
  std::string transcript(const std::string& name, const std::string& text) const {
    const auto path = dir / name;
    testing::writeFile(path, text);
    return path.string();
  }
  Json listed() const {
    const auto r = cli({"list", "--json", "--workspace", "firm"});
    EXPECT_EQ(r.status, 0) << r.err;
    return Json::parse(r.out, nullptr, false);
  }

  // Every stored matter has a number of its own, and the all-matters bundle holds each one's
  // folder and verifies as intact.
  void expectDistinctAndBundled(std::size_t count) const {
    const Json list = listed();
    ASSERT_TRUE(list.is_array());
    EXPECT_EQ(list.size(), count);
    std::set<std::string> numbers, ids;
    for (const Json& m : list) {
      numbers.insert(m["no"].get<std::string>());
      ids.insert(m["id"].get<std::string>());
    }
    EXPECT_EQ(numbers.size(), count) << list.dump();
    EXPECT_EQ(ids.size(), count);

    const auto out = dir / "exports";
    const auto r = cli({"export", "--all", "--workspace", "firm", "--out", out.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string path = r.out.substr(0, r.out.find('\n'));
    const std::string zip = testing::readFile(path);
    EXPECT_TRUE(deliverables::verifyBundle(zip).intact());
    std::set<std::string> folders;
    for (const auto& e : deliverables::listZip(zip)) {
      const std::string prefix = "matters/";
      if (e.name.rfind(prefix, 0) == 0)
        folders.insert(
            e.name.substr(prefix.size(), e.name.find('/', prefix.size()) - prefix.size()));
    }
    EXPECT_EQ(folders, numbers);
  }

  TempDir dir;
};

TEST_P(MultiWriter, TwentyAddCallsAtOnceAreAllStoredUnderTwentyNumbers) {
  struct Case {
    const char* what;
    bool sameCall;
  };
  for (const Case c : {Case{"the same call and minute", true}, Case{"distinct calls", false}}) {
    SCOPED_TRACE(c.what);
    clear();
    Together procs(dir.path());
    for (int i = 0; i < 20; ++i) {
      const std::string file =
          transcript("call" + std::to_string(i) + ".txt", c.sameCall ? kCall : callOf(i));
      procs.start(withData({"add-call", file, "--at", "2026-06-09T21:07", "--workspace", "firm"}));
    }
    std::set<std::string> reported;
    for (const Finished& r : procs.wait()) {
      EXPECT_EQ(r.status, 0) << r.err;
      reported.insert(r.out.substr(0, r.out.find(' ')));
    }
    EXPECT_EQ(reported.size(), 20u);
    expectDistinctAndBundled(20);
    std::set<std::string> stored;
    for (const Json& m : listed()) stored.insert(m["no"].get<std::string>());
    EXPECT_EQ(stored, reported);
  }
}

TEST_P(MultiWriter, BrowserModeAndTheCommandLineAddCallsTogether) {
  testing::ServeProcess server(data(), {"serve", "--port", "0", "--workspace", "firm"});
  ASSERT_NE(server.port(), 0) << server.address();
  httplib::Client client("127.0.0.1", server.port());
  const httplib::Headers auth = {{"X-Ordovan-Token", server.token()}};
  ASSERT_EQ(client.Post("/api/open", auth, R"({"workspace": "firm"})", "application/json")->status,
            200);

  Together procs(dir.path());
  for (int i = 0; i < 10; ++i)
    procs.start(withData({"add-call", transcript("c" + std::to_string(i) + ".txt", callOf(i)),
                          "--workspace", "firm"}));
  std::vector<int> statuses;
  for (int i = 10; i < 20; ++i) {
    const Json body{{"transcript", callOf(i)}, {"when", "2026-06-09T21:07"}};
    auto r = client.Post("/api/addCall", auth, body.dump(), "application/json");
    statuses.push_back(r ? r->status : 0);
  }
  for (const Finished& r : procs.wait()) EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(statuses, ::testing::Each(200));
  expectDistinctAndBundled(20);
}

TEST_P(MultiWriter, APullBesideAddCallsTakesEachIntakeOnce) {
  testing::ScriptedLine line;
  std::vector<Json> intakes;
  for (int i = 0; i < 8; ++i)
    intakes.push_back(testing::intakeJson("vl-" + std::to_string(i),
                                          "2026-06-0" + std::to_string(i + 1) + "T15:00:00.000Z",
                                          callOf(i)));
  line.reply(testing::answer(intakes, "2026-06-10T00:00:00.000Z"));
  ASSERT_EQ(
      cli({"firm", "--workspace", "firm", "--firm-key", "smith law", "--secret-stdin"}, "s3cret")
          .status,
      0);

  // Two pulls of the same answer and four add-calls, all at once.
  setenv("ORDOVAN_APP_URL", line.url().c_str(), 1);
  // The configuration folder runCli gave the command above, where the sealing key now is.
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const std::optional<std::string> savedConfig =
      config ? std::optional<std::string>(config) : std::nullopt;
  setenv("XDG_CONFIG_HOME", (dir.path() / "xdg-config").c_str(), 1);
  Together procs(dir.path());
  procs.start(withData({"pull", "--workspace", "firm"}));
  for (int i = 0; i < 4; ++i)
    procs.start(withData({"add-call", transcript("c" + std::to_string(i) + ".txt", callOf(20 + i)),
                          "--workspace", "firm"}));
  procs.start(withData({"pull", "--workspace", "firm"}));
  const std::vector<Finished> runs = procs.wait();
  unsetenv("ORDOVAN_APP_URL");
  if (savedConfig)
    setenv("XDG_CONFIG_HOME", savedConfig->c_str(), 1);
  else
    unsetenv("XDG_CONFIG_HOME");
  for (const Finished& r : runs) EXPECT_EQ(r.status, 0) << r.err;
  expectDistinctAndBundled(12);
  // The pulled matters are the intake line's, in the trail as in their timelines.
  const auto trail = cli({"audit", "--json", "--workspace", "firm"});
  ASSERT_EQ(trail.status, 0) << trail.err;
  int pulled = 0;
  for (const Json& e : Json::parse(trail.out)) {
    if (e["change"] != "pull") continue;
    ++pulled;
    EXPECT_EQ(e["person"], "Intake line");
  }
  EXPECT_EQ(pulled, 8);
}

// Two desks adding calls and exporting one matter at once: the trail stays one chain, numbered
// without a gap, each entry naming the desk's person, and it verifies against every matter.
TEST_P(MultiWriter, TwoDesksWritingAtOnceKeepOneAuditChain) {
  const char* const people[] = {"Avery Stone", "Blake Ruiz"};
  Together procs(dir.path());
  for (int i = 0; i < 12; ++i)
    procs.start(
        withData({"--as", people[i % 2], "add-call",
                  transcript("c" + std::to_string(i) + ".txt", callOf(i)), "--workspace", "firm"}));
  for (const Finished& r : procs.wait()) EXPECT_EQ(r.status, 0) << r.err;
  const std::string no = listed()[0]["no"];
  for (int i = 0; i < 6; ++i)
    procs.start(withData({"--as", people[i % 2], "export", no, "--workspace", "firm", "--out",
                          (dir / "bundles").string()}));
  for (const Finished& r : procs.wait()) EXPECT_EQ(r.status, 0) << r.err;

  const auto shown = cli({"audit", "--json", "--workspace", "firm"});
  ASSERT_EQ(shown.status, 0) << shown.err;
  const Json trail = Json::parse(shown.out);
  ASSERT_EQ(trail.size(), 18u);
  std::map<std::string, int> byPerson;
  for (std::size_t k = 0; k < trail.size(); ++k) {
    EXPECT_EQ(trail[k]["seq"], static_cast<std::int64_t>(k + 1));
    if (k > 0) {
      EXPECT_EQ(trail[k]["prev"], trail[k - 1]["hash"]);
    }
    ++byPerson[trail[k]["person"].get<std::string>()];
  }
  EXPECT_EQ(byPerson, (std::map<std::string, int>{{"Avery Stone", 9}, {"Blake Ruiz", 9}}));
  const auto verified = cli({"audit", "verify", "--workspace", "firm"});
  EXPECT_EQ(verified.status, 0) << verified.out << verified.err;
}

// A recording of several stored pieces, written by one process while another adds calls and a
// third exports: every export holds either no such matter or its whole recording, byte for
// byte, and nothing of a recording is ever half there.
TEST_P(MultiWriter, ARecordingInPiecesIsReadWholeByAnotherProcessWhileAThirdWrites) {
  std::string recording(3 * (std::size_t{1} << 20) + 77, '\0');
  for (std::size_t i = 0; i < recording.size(); ++i)
    recording[i] = static_cast<char>((i * 7919) >> 3);
  const auto audio = dir / "call.wav";
  testing::writeFile(audio, recording);
  Together procs(dir.path());
  procs.start(withData({"add-call", transcript("rec.txt", kCall), "--recording", audio.string(),
                        "--workspace", "firm"}));
  for (int i = 0; i < 3; ++i)
    procs.start(withData({"add-call", transcript("w" + std::to_string(i) + ".txt", callOf(i)),
                          "--workspace", "firm"}));
  for (int i = 0; i < 3; ++i)
    procs.start(withData({"export", "--all", "--workspace", "firm", "--out",
                          (dir / ("out" + std::to_string(i))).string()}));
  const std::vector<Finished> runs = procs.wait();
  for (std::size_t k = 0; k < 4; ++k) EXPECT_EQ(runs[k].status, 0) << runs[k].err;
  for (std::size_t k = 4; k < runs.size(); ++k) {
    // An export that ran before any matter was stored has nothing to hold and says so.
    if (runs[k].status != 0) continue;
    const std::string zip = testing::readFile(runs[k].out.substr(0, runs[k].out.find('\n')));
    EXPECT_TRUE(deliverables::verifyBundle(zip).intact());
    for (const auto& e : deliverables::listZip(zip)) {
      if (e.name.size() > 10 && e.name.substr(e.name.size() - 10) == "/call.wav") {
        EXPECT_TRUE(deliverables::readZipEntry(zip, e) == recording) << e.name;
      }
    }
  }
  expectDistinctAndBundled(4);
}

TEST_P(MultiWriter, TwoProfileEditsAtOnceBothLand) {
  for (int trial = 0; trial < 5; ++trial) {
    const std::string name = "Okafor & Lindqvist " + std::to_string(trial);
    const std::string state = trial % 2 == 0 ? "TX" : "GA";
    Together procs(dir.path());
    procs.start(withData({"firm", "--workspace", "firm", "--name", name}));
    procs.start(withData({"firm", "--workspace", "firm", "--state", state}));
    for (const Finished& r : procs.wait()) EXPECT_EQ(r.status, 0) << r.err;
    const Json firm = Json::parse(cli({"firm", "--workspace", "firm"}).out);
    EXPECT_EQ(firm["name"], name);
    EXPECT_EQ(firm["state"], state);
  }
}

TEST_P(MultiWriter, ChangesToOneMatterFromTwoProcessesBothLand) {
  const auto added = cli({"add-call", transcript("c.txt", kCall), "--workspace", "firm"});
  ASSERT_EQ(added.status, 0) << added.err;
  const std::string no = added.out.substr(0, added.out.find(' '));
  const Json listedNow = listed();
  const std::string id = listedNow[0]["id"];

  testing::ServeProcess server(data(), {"serve", "--port", "0", "--workspace", "firm"});
  ASSERT_NE(server.port(), 0);
  httplib::Client client("127.0.0.1", server.port());
  const httplib::Headers auth = {{"X-Ordovan-Token", server.token()}};
  ASSERT_EQ(client.Post("/api/open", auth, R"({"workspace": "firm"})", "application/json")->status,
            200);

  // Exports from the command line record themselves in the timeline while the window changes
  // the status back and forth.
  Together procs(dir.path());
  for (int i = 0; i < 6; ++i)
    procs.start(
        withData({"export", no, "--workspace", "firm", "--out", (dir / "bundles").string()}));
  const char* statuses[] = {"consult-scheduled", "declined", "consult-scheduled", "engaged"};
  for (const char* s : statuses) {
    const Json body{{"matterId", id}, {"status", s}};
    auto r = client.Post("/api/status", auth, body.dump(), "application/json");
    EXPECT_TRUE(r && r->status == 200) << (r ? r->body : "no answer");
  }
  for (const Finished& r : procs.wait()) EXPECT_EQ(r.status, 0) << r.err;

  const auto shown = cli({"show", no, "--workspace", "firm"});
  ASSERT_EQ(shown.status, 0);
  const Json m = Json::parse(shown.out);
  int exports = 0, changes = 0;
  for (const Json& e : m["timeline"]) {
    if (e["kind"] == "export") ++exports;
    if (e["kind"] == "status" && e["title"].get<std::string>().rfind("Status: ", 0) == 0) ++changes;
  }
  EXPECT_EQ(exports, 6);
  EXPECT_EQ(changes, 4);
  EXPECT_EQ(m["status"], "engaged");
  // No temporary file of the six saves is left beside the bundle.
  for (const auto& e : std::filesystem::directory_iterator(dir / "bundles" / no))
    EXPECT_EQ(e.path().filename().string().rfind(".ordovan-", 0), std::string::npos) << e.path();
}

// Two workstations' windows on one workspace: a call added in one, and a call added from a
// terminal, move the other's change mark, which its page polls, and its list then shows them; a
// window's own change does not move its own mark (it answers for itself).
TEST_P(MultiWriter, TwoWindowsSeeEachOthersChanges) {
  testing::ServeProcess first(data(), {"serve", "--port", "0", "--workspace", "firm"});
  testing::ServeProcess second(data(), {"serve", "--port", "0", "--workspace", "firm"});
  ASSERT_NE(first.port(), 0);
  ASSERT_NE(second.port(), 0);
  auto post = [](const testing::ServeProcess& s, const std::string& command, const Json& body) {
    httplib::Client client("127.0.0.1", s.port());
    const auto r = client.Post("/api/" + command, {{"X-Ordovan-Token", s.token()}}, body.dump(),
                               "application/json");
    EXPECT_TRUE(r && r->status == 200) << command << ": " << (r ? r->body : "no answer");
    return r && r->status == 200 ? Json::parse(r->body) : Json();
  };
  post(first, "open", {{"workspace", "firm"}});
  post(second, "open", {{"workspace", "firm"}});
  const Json before = post(second, "changes", Json::object())["mark"];
  ASSERT_TRUE(before.is_string());

  post(second, "addCall", {{"transcript", callOf(1)}, {"when", "2026-06-09T21:07"}});
  EXPECT_EQ(post(second, "changes", Json::object())["mark"], before);

  const Json firstBefore = post(first, "changes", Json::object())["mark"];
  post(first, "addCall", {{"transcript", callOf(2)}, {"when", "2026-06-09T21:08"}});
  const Json moved = post(second, "changes", Json::object())["mark"];
  EXPECT_NE(moved, before);
  EXPECT_EQ(post(second, "list", Json::object())["rail"]["count"], 2);

  ASSERT_EQ(cli({"add-call", transcript("c3.txt", callOf(3)), "--workspace", "firm"}).status, 0);
  EXPECT_NE(post(second, "changes", Json::object())["mark"], moved);
  EXPECT_NE(post(first, "changes", Json::object())["mark"], firstBefore);
  EXPECT_EQ(post(second, "list", Json::object())["rail"]["count"], 3);
}

std::string backendName(const ::testing::TestParamInfo<Backend>& info) {
  return info.param == Backend::sqlite ? "SQLite" : "PostgreSQL";
}

INSTANTIATE_TEST_SUITE_P(Stores, MultiWriter,
                         ::testing::Values(Backend::sqlite, Backend::postgresql), backendName);

}  // namespace
}  // namespace ordovan
