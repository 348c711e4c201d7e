// The intake-line pull as the page drives it through the command API: `open` says a pull is due,
// `pull` brings the calls in (stored, marked New, selected, announced), failures come back as the
// toast with the busy marker cleared, and the settings data follows the profile and workspace.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <map>
#include <mutex>
#include <thread>

#include "app/api.hpp"
#include "app/controller.hpp"
#include "records/instant.hpp"
#include "records/json.hpp"
#include "support/api_command.hpp"
#include "support/fixed_environment.hpp"
#include "support/scripted_line.hpp"
#include "support/temp_dir.hpp"
#include "workspace/pull.hpp"

namespace ordovan::app {
namespace {

using ordovan::testing::answer;
using ordovan::testing::intakeJson;
using ordovan::testing::ScriptedLine;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr const char* kSecret = "line-secret-7Qx2";
constexpr const char* kKey = "smith & co";

struct UtcZone : ::testing::Environment {
  void SetUp() override {
    setenv("TZ", "UTC", 1);
    tzset();
  }
};
const auto* const kUtc = ::testing::AddGlobalTestEnvironment(new UtcZone);

class IntakeLineApiTest : public ::testing::Test {
 protected:
  void SetUp() override { setenv("ORDOVAN_APP_URL", line.url().c_str(), 1); }
  void TearDown() override { unsetenv("ORDOVAN_APP_URL"); }

  // Sends a command; every answer is kept so that a test can look for the secret in all of them.
  Json call(const std::string& command, const Json& args = Json::object(), int expectStatus = 200) {
    const ApiResponse res = ordovan::testing::sendCommand(api, command, args);
    {
      const std::lock_guard<std::mutex> g(answersMutex);
      answers.push_back(res.body);
    }
    EXPECT_EQ(res.status, expectStatus) << command << ": " << res.body;
    return Json::parse(res.body);
  }

  Json connectedFirm(const std::string& secret = kSecret) {
    return Json{{"id", "firm"},
                {"name", "Smith & Co"},
                {"state", "FL"},
                {"areas", {"personal-injury"}},
                {"serviceStates", {"FL"}},
                {"timezone", "America/New_York"},
                {"intakeLine", {{"endpoint", ""}, {"firmKey", kKey}, {"secret", secret}}}};
  }

  // Opens the firm workspace, connects it and opens it again, as the page does after a restart.
  Json openConnected() {
    call("open", Json{{"workspace", "firm"}});
    call("saveFirm", Json{{"firm", connectedFirm()}});
    return call("open", Json{{"workspace", "firm"}});
  }

  ordovan::testing::TempDir dir;
  ScriptedLine line;
  // Hand-added calls take this year's numbers.
  Controller controller{workspace::Locations{dir / "data", dir / "config"},
                        testing::fixedEnvironment("2026-03-03T15:00:00.000Z")};
  Api api{controller};
  std::mutex answersMutex;
  std::vector<std::string> answers;
};

TEST_F(IntakeLineApiTest, APullAfterOpeningStoresMarksSelectsAndAnnounces) {
  line.reply(answer({intakeJson("in-1", "2026-03-03T07:14:00.000Z")}, "2026-03-03T12:00:00.000Z"));

  const Json opened = openConnected();
  EXPECT_TRUE(opened["pullDue"].get<bool>());
  EXPECT_EQ(opened["busy"], "pull");
  EXPECT_TRUE(opened["since"].is_null());
  EXPECT_TRUE(line.targets().empty()) << "open answers before the service is asked";

  const Json pulled = call("pull");
  ASSERT_EQ(line.targets().size(), 1U);
  EXPECT_TRUE(pulled["toast"].is_null());
  EXPECT_TRUE(pulled["busy"].is_null());
  EXPECT_EQ(pulled["since"], "Since you last looked: 1 new matter, 2:14 AM");
  ASSERT_EQ(pulled["rail"]["count"], 1);
  const Json& item = pulled["rail"]["items"][0];
  EXPECT_TRUE(item["isNew"].get<bool>());
  EXPECT_EQ(pulled["selected"], item["id"]);
  EXPECT_EQ(pulled["newCount"], 1);
  EXPECT_EQ(call("list")["since"], pulled["since"]);
  const Json stored = call("matter", Json{{"id", item["id"]}});
  EXPECT_EQ(stored["document"]["no"], item["no"]);

  // The same answer again: nothing new, the message and marks stay, the selection is left alone,
  // and the request asks from the first answer's `now`.
  const Json again = call("pull");
  EXPECT_THAT(line.targets().back(), HasSubstr("since=2026-03-03T12%3A00%3A00.000Z"));
  EXPECT_EQ(again["rail"]["count"], 1);
  EXPECT_TRUE(again["selected"].is_null());
  EXPECT_EQ(again["since"], pulled["since"]);
  EXPECT_EQ(again["newCount"], 1);
  EXPECT_TRUE(again["rail"]["items"][0]["isNew"].get<bool>());

  // The next opening clears the message.
  EXPECT_TRUE(call("open", Json{{"workspace", "firm"}})["since"].is_null());

  for (const std::string& body : answers) EXPECT_THAT(body, Not(HasSubstr(kSecret)));
}

TEST_F(IntakeLineApiTest, SeveralCallsAreNumberedInOrderAndTheLastIsSelected) {
  line.reply(answer({intakeJson("in-1", "2026-03-03T07:14:00.000Z"),
                     intakeJson("in-2", "2026-03-03T16:05:00.000Z")},
                    "2026-03-03T17:00:00.000Z"));
  openConnected();
  const Json pulled = call("pull");
  EXPECT_EQ(pulled["since"], "Since you last looked: 2 new matters, 2:14 AM, 11:05 AM");
  ASSERT_EQ(pulled["rail"]["count"], 2);
  EXPECT_EQ(pulled["newCount"], 2);
  // Both marked, numbered in the order they arrived; the last to arrive is selected.
  std::map<std::string, std::string> byNumber;
  for (const Json& item : pulled["rail"]["items"]) {
    EXPECT_TRUE(item["isNew"].get<bool>());
    byNumber[call("matter", Json{{"id", item["id"]}})["document"]["no"]] = item["id"];
  }
  ASSERT_EQ(byNumber.size(), 2U);
  EXPECT_EQ(byNumber.begin()->first, "OV-2026-0001");
  EXPECT_EQ(pulled["selected"], byNumber["OV-2026-0002"]);
}

TEST_F(IntakeLineApiTest, AFailedPullShowsItsToastClearsBusyAndKeepsTheCursor) {
  struct Case {
    int status;
    std::string body;
    std::string toast;
  };
  const std::vector<Case> cases = {
      {401, "{}", workspace::kPullRefused},
      {500, "{}", workspace::kPullUnreachable},
      {200, "not json", workspace::kPullUnreachable},
      {200, R"({"intakes": [{"intake": {"id": "x"}}], "now": "2026-03-04T00:00:00.000Z"})",
       workspace::kPullUnreachable},
  };
  openConnected();
  for (const Case& c : cases) {
    line.reply(c.status, c.body);
    const Json pulled = call("pull");
    EXPECT_EQ(pulled["toast"], c.toast) << c.status << " " << c.body;
    EXPECT_TRUE(pulled["busy"].is_null());
    EXPECT_EQ(pulled["rail"]["count"], 0);
    EXPECT_TRUE(pulled["since"].is_null());
    EXPECT_THAT(line.targets().back(), HasSubstr("since=1970-01-01T00%3A00%3A00.000Z"));
  }
  EXPECT_TRUE(call("list")["busy"].is_null());

  // An address that may not be contacted is never asked, and fails the same way.
  setenv("ORDOVAN_APP_URL", "http://line.ordovan.example", 1);
  const std::size_t asked = line.targets().size();
  const Json refused = call("pull");
  EXPECT_EQ(refused["toast"], workspace::kPullUnreachable);
  EXPECT_TRUE(refused["busy"].is_null());
  EXPECT_EQ(line.targets().size(), asked);

  for (const std::string& body : answers) EXPECT_THAT(body, Not(HasSubstr(kSecret)));
}

TEST_F(IntakeLineApiTest, WithoutAConnectedLineNothingIsAsked) {
  // The default profile, a key without a secret, and the sample workspace.
  const Json first = call("open", Json{{"workspace", "firm"}});
  EXPECT_FALSE(first["pullDue"].get<bool>());
  EXPECT_TRUE(first["busy"].is_null());
  EXPECT_FALSE(first["settings"]["connected"].get<bool>());
  EXPECT_TRUE(call("pull")["toast"].is_null());

  call("saveFirm", Json{{"firm", connectedFirm("")}});
  EXPECT_FALSE(call("open", Json{{"workspace", "firm"}})["pullDue"].get<bool>());
  EXPECT_TRUE(call("pull")["toast"].is_null());

  const Json sample = call("open", Json{{"workspace", "sample"}});
  EXPECT_FALSE(sample["pullDue"].get<bool>());
  const Json pulled = call("pull");
  EXPECT_TRUE(pulled["toast"].is_null());
  EXPECT_EQ(pulled["rail"]["count"], 5);
  EXPECT_TRUE(line.targets().empty());
}

TEST_F(IntakeLineApiTest, SettingsCarryThePostCallAddressOrTheSampleNote) {
  const Json first = call("open", Json{{"workspace", "firm"}});
  const std::string file = (dir / "data" / "ordovan-firm.sqlite3").string();
  const Json store{
      {"kind", "computer"},
      {"label", "Kept on this computer"},
      {"text", "The firm workspace open now is kept on this computer, in " + file + "."}};
  EXPECT_EQ(first["settings"], (Json{{"sample", false},
                                     {"connected", false},
                                     {"pulling", false},
                                     {"postCallPrefix", line.url() + "/api/intake?firm="},
                                     {"postCallAddress", line.url() + "/api/intake?firm="},
                                     {"lastCheck", nullptr},
                                     {"setAside", Json::array()},
                                     {"store", store}}));
  EXPECT_EQ(first["header"]["store"], store);

  const Json saved = call("saveFirm", Json{{"firm", connectedFirm()}});
  EXPECT_EQ(saved["settings"]["postCallAddress"], line.url() + "/api/intake?firm=smith%20%26%20co");
  EXPECT_TRUE(saved["settings"]["connected"].get<bool>());
  EXPECT_EQ(saved["card"]["line"], "0 matters · 1 practice area · intake line connected");

  // A trailing slash on the configured address does not double the slash.
  setenv("ORDOVAN_APP_URL", (line.url() + "/").c_str(), 1);
  EXPECT_EQ(call("list")["settings"]["postCallAddress"],
            line.url() + "/api/intake?firm=smith%20%26%20co");

  const Json sample = call("open", Json{{"workspace", "sample"}});
  EXPECT_EQ(sample["settings"],
            (Json{{"sample", true},
                  {"connected", false},
                  {"pulling", false},
                  {"note", "The sample workspace is not connected to a phone line."},
                  {"lastCheck", nullptr},
                  {"setAside", Json::array()}}));
  EXPECT_FALSE(sample["header"].contains("store")) << "the sample workspace is always local";
  for (const std::string& body : answers) EXPECT_THAT(body, Not(HasSubstr(kSecret)));
}

// Settings and the card say how the last check ended, not only what the profile holds: a line
// that refused the firm or could not be reached is not "connected". A new opening starts over.
TEST_F(IntakeLineApiTest, SettingsShowHowTheLastCheckEnded) {
  struct Case {
    int status;
    std::string body;
    bool connected;
    std::string lastCheck;
  };
  const std::string unreachable = workspace::kPullUnreachable;
  const std::vector<Case> cases = {
      {401, "{}", false, std::string("Not connected: ") + workspace::kPullRefused},
      {503, "{}", false, "Not connected: " + unreachable},
      {200, dumpJson(answer({}, "2026-03-03T12:00:00.000Z")), true,
       "Connected: the last check for new calls reached the intake line."},
      {200, "not json", true, "The last check for new calls failed: " + unreachable},
  };
  EXPECT_TRUE(openConnected()["settings"]["lastCheck"].is_null());
  for (const Case& c : cases) {
    line.reply(c.status, c.body);
    const Json pulled = call("pull");
    EXPECT_EQ(pulled["settings"]["connected"], c.connected) << c.status << " " << c.body;
    EXPECT_EQ(pulled["settings"]["lastCheck"]["text"], c.lastCheck) << c.status << " " << c.body;
    EXPECT_EQ(pulled["card"]["line"], std::string("0 matters · 1 practice area · intake line ") +
                                          (c.connected ? "connected" : "not connected"))
        << c.status;
    EXPECT_EQ(call("list")["settings"]["lastCheck"], pulled["settings"]["lastCheck"]);
  }
  line.reply(401, "{}");
  call("pull");
  const Json reopened = call("open", Json{{"workspace", "firm"}});
  EXPECT_TRUE(reopened["settings"]["lastCheck"].is_null());
  EXPECT_TRUE(reopened["settings"]["connected"].get<bool>());
  EXPECT_EQ(call("retrySetAside")["toast"], "No call is kept aside.");
}

// While the service keeps the request waiting, the workspace stays usable: the marker shows, a
// second pull starts nothing, and a call added meanwhile keeps its number and its matter.
TEST_F(IntakeLineApiTest, WorkGoesOnWhileAPullWaitsAndNothingIsLost) {
  line.reply(answer({intakeJson("in-1", "2026-03-03T07:14:00.000Z")}, "2026-03-03T12:00:00.000Z"));
  openConnected();
  line.hang();
  Json pulled;
  std::thread pulling([&] { pulled = call("pull"); });
  for (int i = 0; i < 500 && line.targets().empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(line.targets().size(), 1U);

  const Json during = call("list");
  EXPECT_EQ(during["busy"], "pull");
  EXPECT_TRUE(during["settings"]["pulling"].get<bool>());
  const Json second = call("pull");
  EXPECT_EQ(second["busy"], "pull");
  EXPECT_TRUE(second["toast"].is_null());
  const Json added =
      call("addCall", Json{{"transcript", "Agent: What happened?\nCaller: I slipped at the store."},
                           {"when", "2026-03-03T09:00"}});
  EXPECT_EQ(added["no"], "OV-2026-0001");

  line.release();
  pulling.join();
  EXPECT_EQ(line.targets().size(), 1U) << "the second pull asked nothing";
  EXPECT_TRUE(pulled["busy"].is_null());
  ASSERT_EQ(pulled["rail"]["count"], 2);
  EXPECT_EQ(call("matter", Json{{"id", pulled["selected"]}})["document"]["no"], "OV-2026-0002");
  EXPECT_EQ(pulled["newCount"], 2);
}

// A pull that answers after a switch to the sample workspace stores its matters in the firm's
// workspace, and shows, marks and selects nothing in the one now open.
TEST_F(IntakeLineApiTest, APullOvertakenByASwitchKeepsItsMattersInTheirWorkspace) {
  line.reply(answer({intakeJson("in-1", "2026-03-03T07:14:00.000Z")}, "2026-03-03T12:00:00.000Z"));
  openConnected();
  line.hang();
  Json pulled;
  std::thread pulling([&] { pulled = call("pull"); });
  for (int i = 0; i < 500 && line.targets().empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(line.targets().size(), 1U);
  const Json sample = call("open", Json{{"workspace", "sample"}});
  line.release();
  pulling.join();

  EXPECT_EQ(pulled["workspace"], "sample");
  EXPECT_TRUE(pulled["selected"].is_null());
  EXPECT_TRUE(pulled["since"].is_null());
  EXPECT_EQ(pulled["newCount"], sample["newCount"]);
  EXPECT_EQ(pulled["rail"]["count"], 5);
  EXPECT_EQ(call("open", Json{{"workspace", "firm"}})["rail"]["count"], 1);
}

}  // namespace
}  // namespace ordovan::app
