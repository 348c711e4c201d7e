// The intake line's address as a workspace setting: the build's address until one is saved, the
// saved one for the pull and the post-call address, the environment's ORDOVAN_APP_URL over both,
// and every address that may not be contacted refused with nothing saved; through the command
// API (Settings) and `ordovan firm --line-url`.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/api.hpp"
#include "app/controller.hpp"
#include "records/json.hpp"
#include "support/api_command.hpp"
#include "support/cli_runner.hpp"
#include "support/fixed_environment.hpp"
#include "support/scripted_line.hpp"
#include "support/temp_dir.hpp"
#include "workspace/inbox_request.hpp"

namespace ordovan::app {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

const std::string kBuilt = workspace::builtInServiceUrl();
constexpr const char* kIntakePath = "/api/intake?firm=";

// Addresses refused, with a part of the reason each gives.
struct Refused {
  std::string url;
  std::string reason;
};
const std::vector<Refused> kRefused = {
    {"http://line.firm.test", "must be an https address"},
    {"http://10.0.0.7:8787", "must be an https address"},
    {"ftp://line.firm.test", "must be an https address"},
    {"line.firm.test", "not a valid URL"},
    {"https://", "not a valid URL"},
    {"https://line.firm.test/api/intake?firm=", "without ? or #"},
    {"https://line.firm.test/#inbox", "without ? or #"},
};

class LineAddressApiTest : public ::testing::Test {
 protected:
  void SetUp() override { unsetenv("ORDOVAN_APP_URL"); }
  void TearDown() override { unsetenv("ORDOVAN_APP_URL"); }

  Json call(const std::string& command, const Json& args = Json::object(), int expectStatus = 200) {
    const ApiResponse res = ordovan::testing::sendCommand(api, command, args);
    EXPECT_EQ(res.status, expectStatus) << command << ": " << res.body;
    return Json::parse(res.body);
  }

  ordovan::testing::TempDir dir;
  Controller controller{workspace::Locations{dir / "data", dir / "config"},
                        testing::fixedEnvironment("2026-03-03T15:00:00.000Z")};
  Api api{controller};
};

TEST_F(LineAddressApiTest, TheSavedAddressLeadsThePostCallAddressAndTheEnvironmentWins) {
  const Json first = call("open", Json{{"workspace", "firm"}});
  EXPECT_EQ(first["settings"]["postCallPrefix"], kBuilt + kIntakePath);
  EXPECT_EQ(
      call("lineAddress"),
      (Json{{"url", kBuilt}, {"saved", ""}, {"builtIn", kBuilt}, {"fromEnvironment", false}}));

  // Trimmed, its trailing slashes dropped; the answer's settings and every later view follow.
  const Json saved = call("saveLineAddress", Json{{"url", "  https://line.firm.test/ordovan// "}});
  EXPECT_EQ(saved["url"], "https://line.firm.test/ordovan");
  EXPECT_EQ(saved["saved"], "https://line.firm.test/ordovan");
  EXPECT_EQ(saved["settings"]["postCallPrefix"],
            std::string("https://line.firm.test/ordovan") + kIntakePath);
  EXPECT_EQ(call("list")["settings"]["postCallPrefix"], saved["settings"]["postCallPrefix"]);
  // It is the workspace's: the firm profile saved from Settings neither carries nor drops it.
  Json firm = first["firm"];
  firm["name"] = "Okafor Law";
  call("saveFirm", Json{{"firm", firm}});
  EXPECT_EQ(call("lineAddress")["url"], "https://line.firm.test/ordovan");

  setenv("ORDOVAN_APP_URL", "http://127.0.0.1:9/", 1);
  const Json overridden = call("lineAddress");
  EXPECT_EQ(overridden["url"], "http://127.0.0.1:9");
  EXPECT_EQ(overridden["saved"], "https://line.firm.test/ordovan");
  EXPECT_TRUE(overridden["fromEnvironment"].get<bool>());
  EXPECT_EQ(call("list")["settings"]["postCallPrefix"],
            std::string("http://127.0.0.1:9") + kIntakePath);
  unsetenv("ORDOVAN_APP_URL");

  // An empty address goes back to the build's.
  EXPECT_EQ(call("saveLineAddress", Json{{"url", ""}})["url"], kBuilt);
  EXPECT_EQ(call("open", Json{{"workspace", "firm"}})["settings"]["postCallPrefix"],
            kBuilt + kIntakePath);
}

TEST_F(LineAddressApiTest, AnAddressThatMayNotBeContactedIsRefusedAndNothingIsSaved) {
  call("open", Json{{"workspace", "firm"}});
  call("saveLineAddress", Json{{"url", "http://localhost:8787"}});
  for (const Refused& c : kRefused) {
    SCOPED_TRACE(c.url);
    const Json refused = call("saveLineAddress", Json{{"url", c.url}}, 400);
    EXPECT_THAT(refused.dump(), HasSubstr(c.reason));
    EXPECT_EQ(call("lineAddress")["url"], "http://localhost:8787");
  }
  call("open", Json{{"workspace", "sample"}});
  const Json sample = call("saveLineAddress", Json{{"url", "https://line.firm.test"}}, 400);
  EXPECT_THAT(sample.dump(), HasSubstr("not connected to a phone line"));
}

// The command line: `firm --line-url`, the pull that follows it, and the environment over both.
class LineAddressCliTest : public ::testing::Test {
 protected:
  testing::CliResult run(const std::vector<std::string>& args, const std::string& env = "",
                         const std::string& input = "") {
    return testing::runCli(dir / "data", dir.path(), args, input, env);
  }
  std::string lineUrlShown(const std::string& env = "") {
    const testing::CliResult shown = run({"firm"}, env);
    EXPECT_EQ(shown.status, 0) << shown.err;
    return parseJson(shown.out).value("lineUrl", std::string("(none)"));
  }
  ordovan::testing::TempDir dir;
};

TEST_F(LineAddressCliTest, FirmSetsTheAddressAndThePullAsksIt) {
  EXPECT_EQ(lineUrlShown(), kBuilt);

  testing::ScriptedLine line;
  testing::ScriptedLine other;
  line.reply(testing::answer({}, "2026-06-12T12:00:00.000Z"));
  other.reply(testing::answer({}, "2026-06-12T12:00:00.000Z"));
  const testing::CliResult set = run(
      {"firm", "--firm-key", "k", "--secret-stdin", "--line-url", line.url() + "/"}, "", "s3cret");
  ASSERT_EQ(set.status, 0) << set.err;
  EXPECT_EQ(parseJson(set.out)["lineUrl"], line.url());
  EXPECT_EQ(parseJson(set.out)["intakeLine"]["endpoint"], line.url());

  const testing::CliResult pulled = run({"pull"});
  EXPECT_EQ(pulled.status, 0) << pulled.err;
  EXPECT_EQ(line.targets().size(), 1U);

  // The environment's address wins over the saved one, for the pull as for what is shown.
  const std::string env = "ORDOVAN_APP_URL=" + testing::shellQuoted(other.url());
  EXPECT_EQ(lineUrlShown(env), other.url());
  EXPECT_EQ(run({"pull"}, env).status, 0);
  EXPECT_EQ(other.targets().size(), 1U);
  EXPECT_EQ(line.targets().size(), 1U);

  // A refused address changes nothing, not even the options given with it.
  for (const Refused& c : kRefused) {
    SCOPED_TRACE(c.url);
    const testing::CliResult refused = run({"firm", "--name", "Renamed", "--line-url", c.url});
    EXPECT_EQ(refused.status, 1);
    EXPECT_THAT(refused.err, StartsWith("ordovan: "));
    EXPECT_THAT(refused.err, HasSubstr(c.reason));
  }
  const Json after = parseJson(run({"firm"}).out);
  EXPECT_EQ(after["lineUrl"], line.url());
  EXPECT_NE(after["name"], "Renamed");

  EXPECT_EQ(run({"firm", "--line-url", ""}).status, 0);
  EXPECT_EQ(lineUrlShown(), kBuilt);

  const testing::CliResult sample =
      run({"firm", "--workspace", "sample", "--line-url", line.url()});
  EXPECT_EQ(sample.status, 1);
  EXPECT_EQ(sample.err, "ordovan: The sample workspace is not connected to a phone line.\n");
  EXPECT_FALSE(parseJson(run({"firm", "--workspace", "sample"}).out).contains("lineUrl"));
}

}  // namespace
}  // namespace ordovan::app
