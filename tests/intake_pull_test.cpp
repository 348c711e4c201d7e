// The intake-line pull against a scripted service in this process (for answers a real service
// would not give) and against the ordovan-line executable, including the CLI round trip.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <set>
#include <thread>

#include "analysis/transcript.hpp"
#include "line/line_config.hpp"
#include "line/post_call.hpp"
#include "records/instant.hpp"
#include "records/json.hpp"
#include "records/tables.hpp"
#include "support/scripted_line.hpp"
#include "support/slow_clients.hpp"
#include "support/temp_dir.hpp"
#include "workspace/inbox_request.hpp"
#include "workspace/pull.hpp"
#include "workspace/secret_vault.hpp"

using namespace ordovan;
using namespace ordovan::workspace;
using ordovan::testing::answer;
using ordovan::testing::intakeJson;
using ordovan::testing::ScriptedLine;
using ordovan::testing::TempDir;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

constexpr const char* kSecret = "s3cret-value-9f2c";
constexpr const char* kKey = "smith law";
// The instant every pull of these tests is signed and built at, and the computer's zone.
constexpr const char* kNow = "2026-06-12T12:00:00.000Z";
constexpr const char* kLocalZone = "UTC";

// The matter numbers' year is read in the computer's zone; the tests pin it.
struct UtcZone : ::testing::Environment {
  void SetUp() override {
    setenv("TZ", "UTC", 1);
    tzset();
  }
};
const auto* const kUtc = ::testing::AddGlobalTestEnvironment(new UtcZone);

std::string fixture(const std::string& name) {
  return ordovan::testing::readFile(std::string(ORDOVAN_SOURCE_DIR) + "/tests/fixtures/matters/" +
                                    name);
}

Firm connectedFirm() {
  Firm f = defaultFirmProfile();
  f.timezone = "America/New_York";
  f.intakeLine = IntakeLine{"", kKey, kSecret};
  return f;
}

class PullTest : public ::testing::Test {
 protected:
  TempDir dir;
  WorkspaceStore store{dir / "ordovan-firm.sqlite3", Workspace::firm,
                       std::shared_ptr<SecretVault>(makeSealedFileVault(dir / "keys"))};
  ScriptedLine line;
  Firm firm = connectedFirm();

  PullResult pull(HttpLimits limits = {}) {
    PullOptions o;
    o.baseUrl = line.url();
    o.limits = limits;
    return pullInbox(store, firm, o, *parseInstantMs(kNow), kLocalZone);
  }
  std::optional<Json> cursor() const { return store.getMeta(kInboxCursorKey); }
};

}  // namespace

TEST(InboxRequest, EncodesAsAUriComponent) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"1970-01-01T00:00:00.000Z", "1970-01-01T00%3A00%3A00.000Z"},
      {"smith law/miami", "smith%20law%2Fmiami"},
      {"a&b=c?d#e+f", "a%26b%3Dc%3Fd%23e%2Bf"},
      {"-_.!~*'()", "-_.!~*'()"},
      {"é ✓", "%C3%A9%20%E2%9C%93"},
      {"100%", "100%25"},
  };
  for (const auto& [raw, encoded] : cases) EXPECT_EQ(encodeUriComponent(raw), encoded) << raw;
  EXPECT_EQ(inboxPathAndQuery("k 1", "2026-03-01T10:00:00.000Z"),
            "/api/inbox?firm=k%201&since=2026-03-01T10%3A00%3A00.000Z");
  EXPECT_EQ(postCallAddress("https://line.example", "a&b"),
            "https://line.example/api/intake?firm=a%26b");
}

TEST(InboxRequest, SignsWithHmacSha256) {
  // RFC 4231, test case 2.
  EXPECT_EQ(hmacSha256Hex("Jefe", "what do ya want for nothing?"),
            "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
  const std::string pq = inboxPathAndQuery(kKey, std::string(kInboxEpoch));
  EXPECT_EQ(inboxSignatureAt(kSecret, pq, 1767225600),
            "t=1767225600,v1=" + hmacSha256Hex(kSecret, "1767225600." + pq));
  // Signing the decoded query is a different text.
  EXPECT_NE(
      inboxSignatureAt(kSecret, "/api/inbox?firm=smith law&since=1970-01-01T00:00:00.000Z", 1),
      inboxSignatureAt(kSecret, pq, 1));
}

TEST(InboxRequest, OnlyLoopbackMayUsePlainHttp) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"https://line.ordovan.example", true},
      {"http://127.0.0.1:8080", true},
      {"http://127.200.3.4", true},
      {"http://localhost:9", true},
      {"http://[::1]:8080", true},
      {"http://line.ordovan.example", false},
      {"http://127.0.0.1.evil.example", false},
      {"http://128.0.0.1", false},
      {"http://10.0.0.5", false},
      {"ftp://127.0.0.1", false},
      {"", false},
      {"not a url", false},
  };
  for (const auto& [url, allowed] : cases) EXPECT_EQ(!serviceUrlProblem(url), allowed) << url;
}

TEST_F(PullTest, FirstPullAsksFromTheEpochAndTheNextFromTheAnswersNow) {
  line.reply(answer({}, "2026-03-01T10:00:00.000Z"));
  const PullResult first = pull();
  EXPECT_EQ(first.outcome, PullResult::Outcome::done);
  EXPECT_FALSE(first.sinceMessage);
  EXPECT_FALSE(first.toast);
  pull();
  const std::vector<std::string> targets = line.targets();
  ASSERT_EQ(targets.size(), 2u);
  EXPECT_EQ(targets[0], "/api/inbox?firm=smith%20law&since=1970-01-01T00%3A00%3A00.000Z");
  EXPECT_EQ(targets[1], "/api/inbox?firm=smith%20law&since=2026-03-01T10%3A00%3A00.000Z");

  // The header signs the seconds and the query exactly as sent; the secret itself travels
  // nowhere, and no header beyond Host and the signature is set.
  for (std::size_t i = 0; i < targets.size(); ++i) {
    const std::string sig = line.signatures()[i];
    const std::size_t comma = sig.find(",v1=");
    ASSERT_NE(comma, std::string::npos) << sig;
    const std::string t = sig.substr(2, comma - 2);
    EXPECT_EQ(sig.substr(comma + 4), hmacSha256Hex(kSecret, t + "." + targets[i]));
    EXPECT_THAT(targets[i] + line.headerDumps()[i], Not(HasSubstr(kSecret)));
    EXPECT_THAT(line.headerDumps()[i], Not(HasSubstr("Accept")));
    EXPECT_THAT(line.headerDumps()[i], Not(HasSubstr("User-Agent")));
  }
}

TEST_F(PullTest, NewIntakesBecomeNumberedMattersInOneMessage) {
  Matter older;
  older.id = "m_older";
  older.no = "OV-2026-0007";
  // 31 December in the computer's zone (UTC here) takes the old year's next number even
  // though the firm's zone and the calls around it are in the new year.
  line.reply(answer({intakeJson("vl-1", "2026-12-31T23:50:00.000Z"),
                     intakeJson("vl-2", "2027-01-01T00:10:00.000Z"),
                     intakeJson("vl-3", "2027-01-01T07:14:00.000Z")},
                    "2027-01-01T08:00:00.000Z"));
  store.putMatter(older);
  const PullResult r = pull();
  ASSERT_EQ(r.outcome, PullResult::Outcome::done) << r.detail;
  ASSERT_EQ(r.added.size(), 3u);
  EXPECT_EQ(r.added[0].no, "OV-2026-0008");
  EXPECT_EQ(r.added[1].no, "OV-2027-0001");
  EXPECT_EQ(r.added[2].no, "OV-2027-0002");
  for (const Matter& m : r.added) EXPECT_EQ(m.intakes.front().firmId, firm.id);
  EXPECT_EQ(r.sinceMessage, "Since you last looked: 3 new matters, 6:50 PM, 7:10 PM, 2:14 AM");
  EXPECT_EQ(store.matters().size(), 4u);
  EXPECT_EQ(cursor(), Json("2027-01-01T08:00:00.000Z"));

  // The same answer again: everything is held already, nothing is stored or said, and the
  // cursor still moves.
  line.reply(answer({intakeJson("vl-1", "2026-12-31T23:50:00.000Z"),
                     intakeJson("vl-1", "2026-12-31T23:50:00.000Z")},
                    "2027-01-02T08:00:00.000Z"));
  const PullResult again = pull();
  EXPECT_EQ(again.outcome, PullResult::Outcome::done);
  EXPECT_TRUE(again.added.empty());
  EXPECT_FALSE(again.sinceMessage);
  EXPECT_EQ(cursor(), Json("2027-01-02T08:00:00.000Z"));
}

// A pulled call is numbered in the year its own call started in the computer's zone, whenever
// the pull runs.
TEST_F(PullTest, APulledCallKeepsTheYearOfItsOwnStartInTheComputersZone) {
  const struct {
    const char* startedAt;
    const char* zone;
    int year;
  } cases[] = {
      {"2027-01-01T00:10:00.000Z", "UTC", 2027},
      {"2027-01-01T00:10:00.000Z", "America/New_York", 2026},
      {"2027-01-01T04:59:59.000Z", "America/New_York", 2026},
      {"2027-01-01T05:00:00.000Z", "America/New_York", 2027},
      {"2026-12-31T11:00:00.000Z", "Pacific/Auckland", 2027},
      {"2028-02-29T23:59:59.000Z", "America/New_York", 2028},
  };
  for (const auto& c : cases) {
    const InboxAnswer read =
        readInbox(firm, dumpJson(answer({intakeJson("vl-y", c.startedAt)}, kNow)), c.zone,
                  [](const std::string&) { return true; });
    ASSERT_FALSE(read.failure) << c.startedAt;
    ASSERT_EQ(read.calls.size(), 1u);
    EXPECT_EQ(read.calls[0].year, c.year) << c.startedAt << " in " << c.zone;
  }
}

TEST_F(PullTest, OneIntakeListedTwiceInOneAnswerMakesOneMatter) {
  line.reply(answer({intakeJson("vl-9", "2026-05-01T12:00:00.000Z"),
                     intakeJson("vl-9", "2026-05-01T12:00:00.000Z")},
                    "2026-05-02T00:00:00.000Z"));
  const PullResult r = pull();
  EXPECT_EQ(r.added.size(), 1u);
  EXPECT_EQ(r.sinceMessage, "Since you last looked: 1 new matter, 8:00 AM");
}

TEST_F(PullTest, TheSecondIntakeOfAnAnswerIsCheckedAgainstTheFirst) {
  const std::string call = fixture("ana-reyes.txt");
  line.reply(answer({intakeJson("vl-a", "2026-06-10T01:07:00.000Z", call),
                     intakeJson("vl-b", "2026-06-10T02:07:00.000Z", call)},
                    "2026-06-10T03:00:00.000Z"));
  const PullResult r = pull();
  ASSERT_EQ(r.added.size(), 2u) << r.detail;
  EXPECT_TRUE(r.added[0].conflicts.empty());
  ASSERT_FALSE(r.added[1].conflicts.empty());
  EXPECT_EQ(r.added[1].conflicts.front().matterId, r.added[0].id);
}

// A longer answer, its calls in two years and all of one caller: each number follows the one
// issued before it in its year (past four digits too), and each call is checked against the
// stored matters and every matter the pull built before it, as the plain check over the records
// in the pull's order (by id, then the pull's own) flags them.
TEST_F(PullTest, EachCallOfALongAnswerIsNumberedAndCheckedAfterTheOnesBefore) {
  const std::string call = fixture("ana-reyes.txt");
  Matter older;
  older.id = "m_older";
  older.no = "OV-2026-9998";
  Party client;
  client.id = "p1";
  client.name = "Ana Reyes";
  client.role = "client";
  client.kind = "person";
  older.parties = {client};
  store.putMatter(older);
  Matter otherYear = older;
  otherYear.id = "m_other";
  otherYear.no = "OV-2027-0041";
  store.putMatter(otherYear);
  const std::vector<std::pair<std::string, std::string>> calls = {
      {"vl-1", "2026-06-10T01:07:00.000Z"},
      {"vl-2", "2027-02-01T01:07:00.000Z"},
      {"vl-3", "2026-06-11T01:07:00.000Z"},
      {"vl-4", "2026-06-12T01:07:00.000Z"},
      {"vl-5", "2027-02-02T01:07:00.000Z"}};
  std::vector<Json> intakes;
  for (const auto& [id, start] : calls) intakes.push_back(intakeJson(id, start, call));
  line.reply(answer(intakes, "2027-03-01T00:00:00.000Z"));

  const PullResult r = pull();
  ASSERT_EQ(r.added.size(), calls.size()) << r.detail;
  std::vector<std::string> numbers;
  for (const Matter& m : r.added) numbers.push_back(m.no);
  EXPECT_EQ(numbers, (std::vector<std::string>{"OV-2026-9999", "OV-2027-0042", "OV-2026-10000",
                                               "OV-2026-10001", "OV-2027-0043"}));
  std::vector<Matter> before = {otherYear, older};  // by id: "m_older" < "m_other"
  std::sort(before.begin(), before.end(),
            [](const Matter& a, const Matter& b) { return a.id < b.id; });
  for (const Matter& m : r.added) {
    EXPECT_EQ(m.conflicts, analysis::checkConflicts(m.parties, m.id, before)) << m.no;
    std::set<std::string> flagged;
    for (const ConflictFlag& f : m.conflicts) flagged.insert(f.matterId);
    EXPECT_EQ(flagged.size(), before.size()) << m.no << ": every matter before it holds the caller";
    before.push_back(*store.findMatter(m.id));
  }
}

// The answer is read and analysed before the workspace is taken; only what will be built is
// analysed, and the answer applied later builds what the one-step pull would have built.
TEST_F(PullTest, AnAnswerReadBeforehandAnalysesOnlyWhatItBuilds) {
  const std::string call = fixture("ana-reyes.txt");
  const std::string body = dumpJson(answer({intakeJson("vl-held", "2026-06-10T00:07:00.000Z", call),
                                            intakeJson("vl-a", "2026-06-10T01:07:00.000Z", call),
                                            intakeJson("vl-a", "2026-06-10T01:07:00.000Z", call),
                                            intakeJson("vl-b", "2026-06-10T02:07:00.000Z", call)},
                                           "2026-06-10T03:00:00.000Z"));
  InboxAnswer read =
      readInbox(firm, body, kLocalZone, [](const std::string& id) { return id == "vl-held"; });
  ASSERT_FALSE(read.failure);
  ASSERT_EQ(read.calls.size(), 4u);
  EXPECT_FALSE(read.calls[0].reading) << "held already";
  EXPECT_TRUE(read.calls[1].reading);
  EXPECT_FALSE(read.calls[2].reading) << "listed before";
  EXPECT_TRUE(read.calls[3].reading);

  const PullResult r = applyInbox(store, firm, std::move(read), kNow);
  ASSERT_EQ(r.added.size(), 2u) << r.detail;
  EXPECT_EQ(r.added[0].intakes.front().id, "vl-a");
  ASSERT_FALSE(r.added[1].conflicts.empty());
  EXPECT_EQ(r.added[1].conflicts.front().matterId, r.added[0].id);
  EXPECT_EQ(cursor(), Json("2026-06-10T03:00:00.000Z"));

  // A call whose reading fails (the firm's zone is unusable) fails the pull before any write.
  Firm broken = firm;
  broken.timezone = "Not/AZone";
  const InboxAnswer unreadable =
      readInbox(broken,
                dumpJson(answer({intakeJson("vl-c", "2026-06-11T01:07:00.000Z", call)},
                                "2026-06-12T00:00:00.000Z")),
                kLocalZone, [](const std::string&) { return false; });
  ASSERT_TRUE(unreadable.failure);
  EXPECT_EQ(unreadable.failure->toast, std::optional<std::string>(kPullUnreachable));
}

TEST_F(PullTest, FailuresStoreNothingAndKeepTheCursor) {
  const std::string before = "2026-01-01T00:00:00.000Z";
  Json unnumbered = intakeJson("vl-x", "2026-02-01T00:00:00.000Z");
  unnumbered["lines"][1]["n"] = 3;
  Json emptyText = intakeJson("vl-x", "2026-02-01T00:00:00.000Z");
  emptyText["lines"][0]["text"] = "";
  Json noLines = intakeJson("vl-x", "2026-02-01T00:00:00.000Z");
  noLines.erase("lines");
  Json mistyped = intakeJson("vl-x", "2026-02-01T00:00:00.000Z");
  mistyped["startedAt"] = 1767225600;
  const Json good = intakeJson("vl-ok", "2026-02-01T00:00:00.000Z");

  struct Case {
    const char* what;
    int status;
    std::string body;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"refused", 401, "{}", kPullRefused},
      {"server error", 500, "{}", kPullUnreachable},
      {"not found", 404, "{}", kPullUnreachable},
      {"not json", 200, "<html>", kPullUnreachable},
      {"no intakes list", 200, R"({"now": "2026-02-02T00:00:00.000Z"})", kPullUnreachable},
      {"element without intake", 200, R"({"intakes": [{}], "now": "x"})", kPullUnreachable},
      {"invalid startedAt", 200,
       dumpJson(answer({good, intakeJson("vl-bad", "31/12/2026")}, "2026-02-02T00:00:00.000Z")),
       kPullUnreachable},
      {"lines not numbered 1..n", 200, dumpJson(answer({good, unnumbered}, "n")), kPullUnreachable},
      {"empty line text", 200, dumpJson(answer({good, emptyText}, "n")), kPullUnreachable},
      {"missing field", 200, dumpJson(answer({good, noLines}, "n")), kPullUnreachable},
      {"mistyped field", 200, dumpJson(answer({good, mistyped}, "n")), kPullUnreachable},
  };
  for (const Case& c : cases) {
    store.setMeta(kInboxCursorKey, Json(before));
    line.reply(c.status, c.body);
    const PullResult r = pull();
    EXPECT_EQ(r.outcome, PullResult::Outcome::failed) << c.what;
    EXPECT_EQ(r.toast, c.message) << c.what;
    EXPECT_TRUE(r.added.empty()) << c.what;
    EXPECT_TRUE(store.matters().empty()) << c.what;
    EXPECT_EQ(cursor(), Json(before)) << c.what;
  }
  // The same failing answer fails again from the same cursor.
  EXPECT_EQ(line.targets().back(), line.targets().front());
}

TEST_F(PullTest, AnAnswerWithoutNowSendsTheNextPullBackToTheEpoch) {
  store.setMeta(kInboxCursorKey, Json("2026-01-01T00:00:00.000Z"));
  line.reply(answer({intakeJson("vl-1", "2026-02-01T15:00:00.000Z")}, std::nullopt));
  const PullResult r = pull();
  ASSERT_EQ(r.outcome, PullResult::Outcome::done) << r.detail;
  ASSERT_EQ(r.added.size(), 1u);
  const PullResult next = pull();
  EXPECT_TRUE(next.added.empty());
  EXPECT_EQ(line.targets().back(),
            "/api/inbox?firm=smith%20law&since=1970-01-01T00%3A00%3A00.000Z");
  EXPECT_EQ(store.matters().size(), 1u);
}

TEST_F(PullTest, ASilentServiceHitsTheTimeOutAndAnOversizeAnswerIsCut) {
  line.hang();
  HttpLimits quick;
  quick.totalTimeoutMs = 300;
  const PullResult silent = pull(quick);
  line.release();
  EXPECT_EQ(silent.toast, kPullUnreachable);

  line.reply(answer({intakeJson("vl-1", "2026-02-01T15:00:00.000Z")}, "2026-03-01T00:00:00.000Z"));
  HttpLimits small;
  small.maxBodyBytes = 64;
  const PullResult big = pull(small);
  EXPECT_EQ(big.toast, kPullUnreachable);
  EXPECT_TRUE(store.matters().empty());
  EXPECT_FALSE(cursor());
}

TEST_F(PullTest, ALoopbackServiceIsAskedDirectlyWhateverProxyTheEnvironmentNames) {
  // A proxy that would see the request and its signature; here nothing listens there at all.
  for (const char* variable : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"})
    setenv(variable, "http://127.0.0.1:9", 1);
  line.reply(answer({intakeJson("vl-p", "2026-05-01T12:00:00.000Z")}, "2026-05-02T00:00:00.000Z"));
  const PullResult r = pull();
  for (const char* variable : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"})
    unsetenv(variable);
  EXPECT_EQ(r.outcome, PullResult::Outcome::done) << r.detail;
  EXPECT_EQ(r.added.size(), 1u);
  EXPECT_EQ(line.targets().size(), 1u);
}

TEST_F(PullTest, NothingIsRequestedWithoutAKeyAndASecretOrInTheSampleWorkspace) {
  for (const IntakeLine& l : {IntakeLine{"", kKey, ""}, IntakeLine{"", "", kSecret}}) {
    firm.intakeLine = l;
    EXPECT_EQ(pull().outcome, PullResult::Outcome::notConnected);
  }
  firm.intakeLine.reset();
  EXPECT_EQ(pull().outcome, PullResult::Outcome::notConnected);
  WorkspaceStore sample(dir / "ordovan-sample.sqlite3", Workspace::sample,
                        std::shared_ptr<SecretVault>(makeSealedFileVault(dir / "keys")));
  PullOptions o;
  o.baseUrl = line.url();
  EXPECT_EQ(pullInbox(sample, connectedFirm(), o, *parseInstantMs(kNow), kLocalZone).outcome,
            PullResult::Outcome::notConnected);
  EXPECT_TRUE(line.targets().empty());
}

TEST(PostCall, ReadsTheProvidersMessage) {
  const std::string body =
      R"({"started_at": "2026-03-03T02:14:00-05:00", "caller_number": "+15551234567",
    "recording_url": "https://rec.example/1.mp3",
    "data": {"transcript": [{"role": "agent", "message": "Hi"}, {"role": "user", "message": "Hello"}]}})";
  const Intake in = line::intakeFromPostCall(body, "line-1", "k", "2026-03-03T07:20:00.000Z");
  EXPECT_EQ(in.startedAt, "2026-03-03T07:14:00.000Z");
  EXPECT_EQ(in.source, "voice-line");
  EXPECT_EQ(in.callerNumber, "+15551234567");
  EXPECT_EQ(in.recordingUrl, "https://rec.example/1.mp3");
  ASSERT_EQ(in.lines.size(), 2u);
  EXPECT_EQ(in.lines[1].speaker, "caller");

  for (const char* bad :
       {"not json", "[]", R"({"started_at": "2026-03-03T02:14:00Z"})",
        R"({"started_at": "yesterday", "transcript": [{"text": "x"}]})",
        R"({"transcript": [{"text": "x"}]})",
        R"({"started_at": "2026-03-03T02:14:00Z", "transcript": [{"text": " "}]})"}) {
    EXPECT_THROW(line::intakeFromPostCall(bad, "id", "k", "r"), line::PostCallError) << bad;
  }
}

TEST(LineConfig, RefusesIncompleteFirms) {
  EXPECT_EQ(line::parseLineConfig(R"({"firms": [{"key": "a", "secret": "s", "token": "t"}]})")
                .firms.size(),
            1u);
  for (const char* bad : {"{}", R"({"firms": [{"key": "a", "secret": "s"}]})",
                          R"({"firms": [{"key": "a", "secret": "", "token": "t"}]})",
                          R"({"firms": [{"key": "a", "secret": "s", "token": "t"},
                                        {"key": "a", "secret": "s2", "token": "t2"}]})"}) {
    try {
      line::parseLineConfig(bad);
      ADD_FAILURE() << bad;
    } catch (const line::ConfigError& e) {
      EXPECT_THAT(e.what(), Not(HasSubstr("s2")));
    }
  }
}

namespace {

// ordovan-line started on a free loopback port, its log in a file.
class RunningLine {
 public:
  explicit RunningLine(const TempDir& dir, const std::string& host = "127.0.0.1")
      : log_(dir / "line.log") {
    ordovan::testing::writeFile(dir / "line.json", std::string(R"({"firms": [{"key": ")") + kKey +
                                                       R"(", "secret": ")" + kSecret +
                                                       R"(", "token": "tok-7Qx"}]})");
    std::filesystem::permissions(dir / "line.json", std::filesystem::perms::owner_read |
                                                        std::filesystem::perms::owner_write);
    int out[2];
    if (pipe(out) != 0) throw std::runtime_error("pipe");
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], 1);
      FILE* err = std::fopen(log_.c_str(), "w");
      if (err != nullptr) dup2(fileno(err), 2);
      close(out[0]);
      const std::string config = (dir / "line.json").string();
      const std::string db = (dir / "line.sqlite3").string();
      execl(ORDOVAN_LINE_BINARY, "ordovan-line", "--config", config.c_str(), "--db", db.c_str(),
            "--port", "0", "--host", host.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(out[1]);
    std::string first;
    char c = 0;
    while (read(out[0], &c, 1) == 1 && c != '\n') first += c;
    close(out[0]);
    url_ = first;
  }
  ~RunningLine() {
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  const std::string& url() const { return url_; }
  int port() const { return std::atoi(url_.substr(url_.rfind(':') + 1).c_str()); }
  std::string log() const { return ordovan::testing::readFile(log_); }

 private:
  std::filesystem::path log_;
  pid_t pid_ = -1;
  std::string url_;
};

int runShell(const std::string& command) {
  const int rc = std::system(command.c_str());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

}  // namespace

TEST(OrdovanLine, AcceptsOnlyTheExactSignatureAndTheFirmsToken) {
  TempDir dir;
  RunningLine service(dir);
  ASSERT_THAT(service.url(), HasSubstr("http://127.0.0.1:"));
  httplib::Client client(service.url());

  const std::string pq = inboxPathAndQuery(kKey, std::string(kInboxEpoch));
  const auto secs = static_cast<std::int64_t>(std::time(nullptr));
  struct Case {
    const char* what;
    std::string target;
    std::string signature;
    int status;
  };
  const std::vector<Case> cases = {
      {"exact", pq, inboxSignatureAt(kSecret, pq, secs), 200},
      {"signed over the decoded query", pq,
       inboxSignatureAt(kSecret, "/api/inbox?firm=smith law&since=1970-01-01T00:00:00.000Z", secs),
       401},
      {"other encoding sent", "/api/inbox?firm=smith+law&since=1970-01-01T00%3A00%3A00.000Z",
       inboxSignatureAt(kSecret, "/api/inbox?firm=smith+law&since=1970-01-01T00%3A00%3A00.000Z",
                        secs),
       401},
      {"wrong secret", pq, inboxSignatureAt("other", pq, secs), 401},
      {"older than five minutes", pq, inboxSignatureAt(kSecret, pq, secs - 600), 401},
      {"unknown firm", inboxPathAndQuery("nobody", std::string(kInboxEpoch)),
       inboxSignatureAt(kSecret, inboxPathAndQuery("nobody", std::string(kInboxEpoch)), secs), 401},
      {"malformed header", pq, "t=abc,v1=00", 401},
  };
  for (const Case& c : cases) {
    const auto res = client.Get(c.target.c_str(), {{"X-Ordovan-Signature", c.signature}});
    ASSERT_TRUE(res) << c.what;
    EXPECT_EQ(res->status, c.status) << c.what;
  }

  const std::string call = R"({"started_at": "2026-03-03T07:14:00Z", "transcript": [
      {"role": "agent", "message": "Thanks for calling."}, {"role": "user", "message": "I was hurt."}]})";
  const std::string intakePath = "/api/intake?firm=smith%20law";
  for (const auto& [auth, status] : std::vector<std::pair<std::string, int>>{
           {"", 401}, {"Bearer tok-7Q", 401}, {"tok-7Qx", 401}, {"Bearer tok-7Qx", 201}}) {
    httplib::Headers h;
    if (!auth.empty()) h.emplace("Authorization", auth);
    const auto res = client.Post(intakePath.c_str(), h, call, "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, status) << auth;
  }
  const auto bad = client.Post(intakePath.c_str(), {{"Authorization", "Bearer tok-7Qx"}},
                               R"({"transcript": []})", "application/json");
  ASSERT_TRUE(bad);
  EXPECT_EQ(bad->status, 400);
  EXPECT_THAT(service.log(), Not(HasSubstr(kSecret)));
  EXPECT_THAT(service.log(), Not(HasSubstr("tok-7Qx")));
}

// Plain http beyond loopback is served, but never silently: the warning says how to put TLS in
// front.
TEST(OrdovanLine, WarnsWhenServingPlainHttpBeyondThisMachine) {
  struct Case {
    const char* host;
    bool warns;
  };
  for (const Case& c :
       {Case{"127.0.0.1", false}, Case{"127.0.0.2", false}, Case{"0.0.0.0", true}}) {
    TempDir dir;
    RunningLine service(dir, c.host);
    ASSERT_NE(service.port(), 0) << c.host << ": " << service.log();
    httplib::Client client(c.warns ? "127.0.0.1" : c.host, service.port());
    const auto res = client.Get("/api/inbox");
    ASSERT_TRUE(res) << c.host << " still serves";
    EXPECT_EQ(res->status, 401) << c.host;
    if (c.warns) {
      EXPECT_THAT(service.log(), HasSubstr("WARNING")) << c.host;
      EXPECT_THAT(service.log(), HasSubstr("reverse proxy")) << c.host;
      EXPECT_THAT(service.log(), HasSubstr("--cert")) << c.host;
    } else {
      EXPECT_THAT(service.log(), Not(HasSubstr("WARNING"))) << c.host;
    }
  }
}

// The phone provider's posts and the firm's pulls go on while clients that never finish a
// request hang on to their connections.
TEST(OrdovanLine, SlowClientsDoNotStallOthers) {
  TempDir dir;
  RunningLine service(dir);
  ordovan::testing::SlowClients slow(service.port(), 1000);
  ASSERT_EQ(slow.connected(), 1000u);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // let them be taken up
  httplib::Client client(service.url());
  client.set_read_timeout(20, 0);
  const auto res =
      client.Post("/api/intake?firm=smith%20law", {{"Authorization", "Bearer tok-7Qx"}},
                  R"({"transcript": []})", "application/json");
  ASSERT_TRUE(res) << "no answer while the slow clients hang";
  EXPECT_EQ(res->status, 400);
}

TEST(OrdovanLine, APostedCallArrivesWithThePullCommand) {
  TempDir dir;
  RunningLine service(dir);
  httplib::Client client(service.url());
  const std::string call =
      R"({"started_at": "2026-03-03T07:14:00Z", "caller_number": "+13055550199",
      "data": {"transcript": [{"role": "agent", "message": "Thanks for calling, what is your name?"},
                              {"role": "user", "message": "Ana Reyes. A truck rear-ended me."}]}})";
  const auto posted = client.Post("/api/intake?firm=smith%20law",
                                  {{"Authorization", "Bearer tok-7Qx"}}, call, "application/json");
  ASSERT_TRUE(posted);
  ASSERT_EQ(posted->status, 201);

  const std::string env = "TZ=UTC ORDOVAN_APP_URL='" + service.url() + "' ";
  const std::string cli = "XDG_CONFIG_HOME='" + (dir / "config").string() + "' " +
                          std::string(ORDOVAN_BINARY) + " --data-dir '" + (dir / "data").string() +
                          "' ";
  ASSERT_EQ(runShell("printf '%s' '" + std::string(kSecret) + "' | " + env + cli +
                     "firm --firm-key '" + kKey + "' --secret-stdin > /dev/null"),
            0);
  const auto out = dir / "pull.txt";
  ASSERT_EQ(runShell(env + cli + "pull > '" + out.string() + "'"), 0);
  EXPECT_THAT(ordovan::testing::readFile(out),
              HasSubstr("Since you last looked: 1 new matter, 2:14 AM"));
  ASSERT_EQ(runShell(env + cli + "pull > '" + out.string() + "'"), 0);
  EXPECT_EQ(ordovan::testing::readFile(out), "Nothing new on the intake line.\n");
  // The refused address and the sample workspace fail plainly; the address fails with the
  // application's own message, its reason after it.
  const auto err = dir / "pull.err";
  EXPECT_EQ(
      runShell("ORDOVAN_APP_URL=http://line.example " + cli + "pull 2>'" + err.string() + "'"), 1);
  EXPECT_THAT(ordovan::testing::readFile(err),
              ::testing::StartsWith(std::string("ordovan: ") + kPullUnreachable + "\n"));
  EXPECT_EQ(runShell(env + cli + "pull --workspace sample 2>/dev/null"), 1);

  // The secret is in no file the workspace or the service wrote.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
    if (!entry.is_regular_file() || entry.path().filename() == "line.json") continue;
    EXPECT_THAT(ordovan::testing::readFile(entry.path()), Not(HasSubstr(kSecret))) << entry.path();
  }
}

namespace {

// Runs SQL on the workspace file from outside the store, as another program would.
void rawSql(const std::filesystem::path& file, const std::string& text) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  char* err = nullptr;
  const int rc = sqlite3_exec(db, text.c_str(), nullptr, nullptr, &err);
  const std::string message = err != nullptr ? err : "";
  sqlite3_free(err);
  sqlite3_close(db);
  ASSERT_EQ(rc, SQLITE_OK) << message;
}

// The store refuses the matter of one intake, as a store may refuse a record for reasons of its
// own.
constexpr const char* kRefuseOneCall =
    "CREATE TRIGGER refuse_one BEFORE INSERT ON matter_intakes WHEN NEW.intake_id = 'vl-bad' "
    "BEGIN SELECT RAISE(ABORT, 'refused for the test'); END;";

}  // namespace

// A call the store refuses is kept aside, whole, with its reason; the calls around it are stored
// and the cursor moves on. The same answer again keeps it aside once.
TEST_F(PullTest, ACallThatCannotBeStoredIsKeptAsideAndHoldsBackNoOther) {
  rawSql(dir / "ordovan-firm.sqlite3", kRefuseOneCall);
  const Json bad = intakeJson("vl-bad", "2026-06-10T01:30:00.000Z");
  line.reply(answer({intakeJson("vl-1", "2026-06-10T01:00:00.000Z"), bad,
                     intakeJson("vl-2", "2026-06-10T02:00:00.000Z")},
                    "2026-06-10T03:00:00.000Z"));
  const PullResult r = pull();
  ASSERT_EQ(r.outcome, PullResult::Outcome::done) << r.detail;
  ASSERT_EQ(r.added.size(), 2u);
  EXPECT_EQ(r.added[0].intakes.front().id, "vl-1");
  EXPECT_EQ(r.added[1].intakes.front().id, "vl-2");
  EXPECT_EQ(cursor(), Json("2026-06-10T03:00:00.000Z"));
  ASSERT_EQ(r.setAside.size(), 1u);
  EXPECT_EQ(r.setAside[0].intakeId, "vl-bad");
  EXPECT_THAT(r.setAside[0].reason, HasSubstr("refused for the test"));
  EXPECT_THAT(setAsideMessage(r.setAside),
              ::testing::StartsWith(
                  "1 call could not be stored: vl-bad (started 2026-06-10T01:30:00.000Z): "));
  const std::optional<Json> kept = store.getMeta(kInboxSetAsideKey);
  ASSERT_TRUE(kept && kept->size() == 1);
  EXPECT_EQ((*kept)[0]["intake"]["lines"], bad["lines"]) << "the call is kept whole";

  pull();
  EXPECT_EQ(setAsideCalls(store).size(), 1u);
  EXPECT_EQ(store.matters().size(), 2u);
}

// A call the workspace refused is tried again by the next pull, once the refusal has passed; one
// kept aside because it could not be built is left for the retry the user asks for. An entry
// kept before the kind was recorded is told by its reason. The cursor never moves for a retry.
TEST_F(PullTest, KeptAsideCallsAreRetriedWhenTheirReasonMayHavePassed) {
  rawSql(dir / "ordovan-firm.sqlite3", kRefuseOneCall);
  line.reply(
      answer({intakeJson("vl-bad", "2026-06-10T01:30:00.000Z")}, "2026-06-10T03:00:00.000Z"));
  ASSERT_EQ(pull().setAside.size(), 1u);
  ASSERT_EQ(setAsideCalls(store).at(0).kind, SetAsideKind::store);
  // Beside it, a call that could not be built and one kept by an older version (no kind).
  Json kept = *store.getMeta(kInboxSetAsideKey);
  kept.push_back(Json{{"intake", intakeJson("vl-unbuilt", "2026-06-10T01:40:00.000Z")},
                      {"reason", "it could not be built into a matter: for the test"},
                      {"kind", "input"},
                      {"at", kNow}});
  kept.push_back(Json{{"intake", intakeJson("vl-older", "2026-06-10T01:50:00.000Z")},
                      {"reason", "the workspace refused it: disk full"},
                      {"at", kNow}});
  store.setMeta(kInboxSetAsideKey, kept);
  const auto keptIds = [&] {
    std::vector<std::string> ids;
    for (const SetAsideCall& c : setAsideCalls(store)) ids.push_back(c.intakeId);
    return ids;
  };

  // Still refused: the next pull stores the older entry and keeps the refused one, once.
  line.reply(answer({}, "2026-06-10T04:00:00.000Z"));
  PullResult r = pull();
  ASSERT_EQ(r.outcome, PullResult::Outcome::done) << r.detail;
  ASSERT_EQ(r.added.size(), 1u);
  EXPECT_EQ(r.added[0].intakes.front().id, "vl-older");
  EXPECT_EQ(keptIds(), (std::vector<std::string>{"vl-unbuilt", "vl-bad"}));

  // The refusal passed: the next pull stores it; the unbuilt call still waits.
  rawSql(dir / "ordovan-firm.sqlite3", "DROP TRIGGER refuse_one;");
  line.reply(answer({}, "2026-06-10T05:00:00.000Z"));
  r = pull();
  ASSERT_EQ(r.added.size(), 1u);
  EXPECT_EQ(r.added[0].intakes.front().id, "vl-bad");
  EXPECT_EQ(keptIds(), (std::vector<std::string>{"vl-unbuilt"}));

  // The user's retry takes every kind, and leaves the cursor where the line's answer put it.
  r = retrySetAside(store, firm, kNow, kLocalZone, false);
  ASSERT_EQ(r.outcome, PullResult::Outcome::done) << r.detail;
  ASSERT_EQ(r.added.size(), 1u);
  EXPECT_EQ(retriedMessage(r), "Stored 1 call that was kept aside.");
  EXPECT_TRUE(keptIds().empty());
  EXPECT_EQ(cursor(), Json("2026-06-10T05:00:00.000Z"));
  EXPECT_EQ(store.matters().size(), 3u);
  EXPECT_EQ(retriedMessage(retrySetAside(store, firm, kNow, kLocalZone, false)),
            "No call is kept aside.");
}

// Only a line that could not be reached is reported as one: a workspace that cannot take the
// answer says so, and the failure's kind travels with it.
TEST_F(PullTest, EachFailureSaysWhatFailed) {
  struct Case {
    const char* what;
    int status;
    std::string body;
    PullFailure kind;
    const char* message;
  };
  const std::string fine = dumpJson(
      answer({intakeJson("vl-k", "2026-06-10T01:00:00.000Z")}, "2026-06-10T03:00:00.000Z"));
  const std::vector<Case> cases = {
      {"refused", 401, "{}", PullFailure::refused, kPullRefused},
      {"failure status", 503, "{}", PullFailure::network, kPullUnreachable},
      {"unreadable answer", 200, "<html>", PullFailure::input, kPullUnreachable},
      {"workspace refuses the cursor", 200, fine, PullFailure::store, kPullNotStored},
  };
  for (const Case& c : cases) {
    if (c.kind == PullFailure::store) {
      rawSql(dir / "ordovan-firm.sqlite3",
             "CREATE TRIGGER refuse_cursor BEFORE INSERT ON meta WHEN NEW.key = 'inboxSince' "
             "BEGIN SELECT RAISE(ABORT, 'no cursor'); END;");
    }
    line.reply(c.status, c.body);
    const PullResult r = pull();
    EXPECT_EQ(r.outcome, PullResult::Outcome::failed) << c.what;
    EXPECT_EQ(r.failure, c.kind) << c.what;
    EXPECT_EQ(r.toast, c.message) << c.what;
    EXPECT_FALSE(cursor()) << c.what;
  }
  // The calls of the answer whose cursor was refused are stored all the same, and are skipped
  // by id when the same answer comes again.
  EXPECT_EQ(store.matters().size(), 1u);
}

// `ordovan pull` says which calls it kept aside, and why.
TEST(OrdovanLine, ThePullCommandSaysWhichCallsItKeptAside) {
  TempDir dir;
  ScriptedLine line;
  line.reply(answer({intakeJson("vl-bad", "2026-06-10T01:30:00.000Z"),
                     intakeJson("vl-1", "2026-06-10T01:00:00.000Z")},
                    "2026-06-10T03:00:00.000Z"));
  const std::string env = "TZ=UTC ORDOVAN_APP_URL='" + line.url() + "' ";
  const std::string cli = "XDG_CONFIG_HOME='" + (dir / "config").string() + "' " +
                          std::string(ORDOVAN_BINARY) + " --data-dir '" + (dir / "data").string() +
                          "' --now 2026-06-12T12:00:00Z ";
  ASSERT_EQ(runShell("printf '%s' '" + std::string(kSecret) + "' | " + env + cli +
                     "firm --firm-key '" + kKey + "' --secret-stdin > /dev/null"),
            0);
  rawSql(dir / "data" / "ordovan-firm.sqlite3", kRefuseOneCall);
  const auto out = dir / "pull.txt";
  ASSERT_EQ(runShell(env + cli + "pull > '" + out.string() + "'"), 0);
  const std::string said = ordovan::testing::readFile(out);
  EXPECT_THAT(said, HasSubstr("Since you last looked: 1 new matter"));
  EXPECT_THAT(said, HasSubstr("1 call could not be stored: vl-bad (started "
                              "2026-06-10T01:30:00.000Z): the workspace refused it: "));
  EXPECT_THAT(said, HasSubstr("refused for the test"));

  // `pull --retry` tries it again without asking the line: still refused (status 1), then stored.
  const std::size_t asked = line.targets().size();
  const auto retried = dir / "retry.txt";
  EXPECT_EQ(runShell(env + cli + "pull --retry > '" + retried.string() + "'"), 1);
  EXPECT_THAT(ordovan::testing::readFile(retried),
              HasSubstr("1 call could not be stored: vl-bad (started 2026-06-10T01:30:00.000Z)"));
  rawSql(dir / "data" / "ordovan-firm.sqlite3", "DROP TRIGGER refuse_one;");
  ASSERT_EQ(runShell(env + cli + "pull --retry > '" + retried.string() + "'"), 0);
  EXPECT_THAT(ordovan::testing::readFile(retried), HasSubstr("Stored 1 call that was kept aside."));
  EXPECT_EQ(line.targets().size(), asked) << "a retry never asks the line";
}
