// The pull against the real line service and scripted ones, on both stores (the workspace in a
// file, and in a database of the throwaway PostgreSQL cluster): a backlog of several pages comes
// in over one pull, a pull stopped between pages keeps what it stored and repeats nothing, the
// service's cursor is kept as the text it is, and a call's text comes back exactly as it went in,
// U+0000 included.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

#include "records/instant.hpp"
#include "records/json.hpp"
#include "records/tables.hpp"
#include "support/local_line.hpp"
#include "support/postgres_db.hpp"
#include "support/scripted_line.hpp"
#include "support/temp_dir.hpp"
#include "workspace/pull.hpp"

using namespace ordovan;
using namespace ordovan::workspace;
using ordovan::testing::answer;
using ordovan::testing::intakeJson;
using ordovan::testing::LocalLine;
using ordovan::testing::postCallBody;
using ordovan::testing::ScriptedLine;
using ordovan::testing::TempDir;

namespace {

constexpr const char* kSecret = "s3cret-value-9f2c";
constexpr const char* kKey = "smith law";
constexpr const char* kNow = "2026-06-12T12:00:00.000Z";

struct UtcZone : ::testing::Environment {
  void SetUp() override {
    setenv("TZ", "UTC", 1);
    tzset();
  }
};
const auto* const kUtc = ::testing::AddGlobalTestEnvironment(new UtcZone);

enum class Backend { sqlite, postgresql };

class PullPages : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    Locations at{dir.path() / "data", dir.path() / "config"};
    if (GetParam() == Backend::postgresql) {
      const auto cluster = ordovan::testing::postgresCluster();
      if (!cluster) GTEST_SKIP() << "no PostgreSQL cluster was started for this run";
      at.firmStore = ordovan::testing::freshPostgresDatabase(*cluster);
    }
    store.emplace(WorkspaceStore::open(at, Workspace::firm));
    firm = defaultFirmProfile();
    firm.timezone = "America/New_York";
    firm.intakeLine = IntakeLine{"", kKey, kSecret};
  }

  PullResult pull(const std::string& url) {
    PullOptions o;
    o.baseUrl = url;
    return pullInbox(*store, firm, o, *parseInstantMs(kNow), "UTC");
  }
  std::optional<Json> cursor() const { return store->getMeta(kInboxCursorKey); }

  TempDir dir;
  std::optional<WorkspaceStore> store;
  Firm firm;
};

std::vector<std::string> intakeIds(const std::vector<Matter>& list) {
  std::vector<std::string> out;
  for (const Matter& m : list) out.push_back(m.intakes.front().id);
  return out;
}

}  // namespace

// Three pages' worth of calls waiting on the real service: one pull takes them all, in the order
// they were received, numbered one after another, and leaves the cursor at the line's now.
TEST_P(PullPages, ABacklogOfSeveralPagesComesInOverOnePull) {
  line::LineOptions options;
  options.pageCalls = 4;
  const std::int64_t at = *parseInstantMs(kNow);
  LocalLine line(
      dir / "line.sqlite3", kKey, kSecret, [at] { return at; }, options);
  std::vector<std::string> posted;
  for (int i = 0; i < 12; ++i)
    posted.push_back(*line.post(postCallBody("Caller Number" + std::to_string(i),
                                             "2026-06-11T0" + std::to_string(i % 10) + ":15:00Z")));
  const PullResult r = pull(line.url());
  ASSERT_EQ(r.outcome, PullResult::Outcome::done) << r.detail;
  EXPECT_EQ(intakeIds(r.added), posted);
  std::set<std::string> numbers;
  for (const Matter& m : r.added) numbers.insert(m.no);
  EXPECT_EQ(numbers.size(), 12u);
  EXPECT_EQ(*numbers.begin(), "OV-2026-0001");
  EXPECT_EQ(*numbers.rbegin(), "OV-2026-0012");
  EXPECT_THAT(*r.sinceMessage, ::testing::StartsWith("Since you last looked: 12 new matters, "));
  EXPECT_EQ(store->matters().size(), 12u);
  // The clock stood still: the stamps ran on past it, and the last page's now is the last stamp.
  EXPECT_EQ(cursor(), Json(r.added.back().intakes.front().receivedAt));
  EXPECT_TRUE(pull(line.url()).added.empty());
}

// Each page is stored with its cursor: a pull that fails on its second page keeps the first and
// asks from its cursor next time, and a page listing a call again does not store it twice. A
// line that says more without moving its cursor is not asked again.
TEST_P(PullPages, APullStoppedBetweenPagesKeepsWhatItStoredAndRepeatsNothing) {
  ScriptedLine line;
  const Json a = intakeJson("vl-a", "2026-06-10T01:00:00.000Z");
  const Json b = intakeJson("vl-b", "2026-06-10T02:00:00.000Z");
  const Json c = intakeJson("vl-c", "2026-06-10T03:00:00.000Z");
  line.replyInTurn(
      {{200, dumpJson(answer({a, b}, "2026-06-10T02:00:00.000Z", true))}, {500, "{}"}});
  const PullResult stopped = pull(line.url());
  EXPECT_EQ(stopped.outcome, PullResult::Outcome::failed);
  EXPECT_EQ(stopped.failure, PullFailure::network);
  EXPECT_EQ(stopped.toast, kPullUnreachable);
  EXPECT_EQ(intakeIds(stopped.added), (std::vector<std::string>{"vl-a", "vl-b"}));
  EXPECT_EQ(cursor(), Json("2026-06-10T02:00:00.000Z"));

  line.replyInTurn({{200, dumpJson(answer({b, c}, "2026-06-10T04:00:00.000Z"))}});
  const PullResult resumed = pull(line.url());
  ASSERT_EQ(resumed.outcome, PullResult::Outcome::done) << resumed.detail;
  EXPECT_EQ(intakeIds(resumed.added), std::vector<std::string>{"vl-c"});
  EXPECT_EQ(line.targets().back(),
            "/api/inbox?firm=smith%20law&since=2026-06-10T02%3A00%3A00.000Z");
  EXPECT_EQ(store->matters().size(), 3u);

  const std::size_t asked = line.targets().size();
  line.replyInTurn({{200, dumpJson(answer({}, "2026-06-10T04:00:00.000Z", true))}});
  EXPECT_EQ(pull(line.url()).outcome, PullResult::Outcome::done);
  EXPECT_EQ(line.targets().size(), asked + 1);
}

// The answer's now is the service's cursor: any text is stored as it came and sent back as it
// is, and the calls of that answer are stored.
TEST_P(PullPages, TheServicesCursorIsKeptAsTheTextItIs) {
  ScriptedLine line;
  for (const std::string now : {"page:7/abc", "2026-06-10T04:00:00Z", "tomorrow"}) {
    line.reply(answer({intakeJson("vl-" + now, "2026-06-10T01:00:00.000Z")}, now));
    const PullResult r = pull(line.url());
    ASSERT_EQ(r.outcome, PullResult::Outcome::done) << now << ": " << r.detail;
    EXPECT_EQ(r.added.size(), 1u) << now;
    EXPECT_EQ(cursor(), Json(now));
    line.reply(answer({}, now));
    pull(line.url());
    EXPECT_EQ(line.targets().back(),
              "/api/inbox?firm=smith%20law&since=" + encodeUriComponent(now));
  }
}

// Text holding U+0000 (and the characters around it) comes back from either store byte for byte.
TEST_P(PullPages, ACallWithANulCharacterIsStoredExactly) {
  ScriptedLine line;
  static constexpr char kWords[] =
      "This is Ana Reyes.\0 A truck hit me \xEF\xBF\xBF on I-95 \\u0000.";
  const std::string words(kWords, sizeof kWords - 1);
  Json in = intakeJson("vl-nul", "2026-06-10T01:00:00.000Z",
                       "Agent: Who am I speaking with?\nCaller: placeholder");
  in["lines"][1]["text"] = words;
  line.reply(
      answer({in, intakeJson("vl-plain", "2026-06-10T02:00:00.000Z")}, "2026-06-10T04:00:00.000Z"));
  const PullResult r = pull(line.url());
  ASSERT_EQ(r.outcome, PullResult::Outcome::done) << r.detail;
  EXPECT_TRUE(r.setAside.empty()) << setAsideMessage(r.setAside);
  ASSERT_EQ(r.added.size(), 2u);
  const std::optional<Matter> stored = store->findMatter(r.added[0].id);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->intakes.front().lines[1].text, words);
  EXPECT_EQ(*stored, r.added[0]);
  EXPECT_EQ(store->summary(r.added[0].id), summaryOf(r.added[0]));
}

std::string backendName(const ::testing::TestParamInfo<Backend>& info) {
  return info.param == Backend::sqlite ? "SQLite" : "PostgreSQL";
}

INSTANTIATE_TEST_SUITE_P(Stores, PullPages, ::testing::Values(Backend::sqlite, Backend::postgresql),
                         backendName);
