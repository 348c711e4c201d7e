// The window's granted operations and its link rule: what is allowed, what is refused, and that
// the platform's own error text reaches the interface.
#include "shell/bridge/shell_ops.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "shell/bridge/recording_platform.hpp"
#include "support/temp_dir.hpp"

namespace ordovan::shell {
namespace {

class FakePlatform : public Platform {
 public:
  std::string dir = "/home/u/Documents/Ordovan";
  std::string dirError;
  std::vector<std::string> opened;
  std::string deliverablesDir() override {
    if (!dirError.empty()) throw std::runtime_error(dirError);
    return dir;
  }
  PlatformStatus revealFile(const std::string&) override {
    return {false, "No such file or directory"};
  }
  PlatformStatus openAddress(const std::string& a) override {
    opened.push_back(a);
    return {};
  }
  PlatformStatus openFile(const std::string& path) override {
    opened.push_back("file:" + path);
    return {};
  }
};

nlohmann::json body(const ShellAnswer& a) {
  return nlohmann::json::parse(a.json);
}

TEST(ShellOperations, DeliverablesDirAnswersThePathOrTheSystemError) {
  FakePlatform p;
  auto ok = runShellOperation("deliverables_dir", "", p);
  EXPECT_EQ(ok.status, 200);
  EXPECT_EQ(body(ok)["value"], "/home/u/Documents/Ordovan");

  p.dirError = "File exists";
  auto failed = runShellOperation("deliverables_dir", "{}", p);
  EXPECT_EQ(failed.status, 500);
  EXPECT_EQ(body(failed)["error"], "File exists");
}

TEST(ShellOperations, UngrantedAndMalformedCallsAreRefused) {
  struct Case {
    const char* name;
    const char* args;
    int status;
  };
  const Case cases[] = {
      {"write_file", R"({"path":"/etc/passwd"})", 403},
      {"", "{}", 403},
      {"DELIVERABLES_DIR", "{}", 403},
      {"deliverables_dir/../x", "{}", 403},
      {"open_address", R"({"address":"file:///etc/passwd"})", 403},
      {"open_address", R"x({"address":"javascript:alert(1)"})x", 403},
      {"open_address", R"({"address":42})", 400},
      {"open_address", "not json", 400},
      {"open_address", "[]", 400},
      {"reveal_file", R"({"path":"/nowhere"})", 500},
  };
  for (const auto& c : cases) {
    FakePlatform p;
    const auto a = runShellOperation(c.name, c.args, p);
    EXPECT_EQ(a.status, c.status) << c.name << " " << c.args;
    EXPECT_TRUE(body(a).contains("error")) << c.name;
    EXPECT_TRUE(p.opened.empty()) << c.name;
  }
}

TEST(ShellOperations, OpenAddressHandsAllowedSchemesToThePlatform) {
  FakePlatform p;
  EXPECT_EQ(runShellOperation("open_address", R"({"address":"https://example.com/a"})", p).status,
            200);
  ASSERT_EQ(p.opened.size(), 1u);
  EXPECT_EQ(p.opened[0], "https://example.com/a");
}

// Under --automation the window records what it would have asked of the desktop: a notification
// goes to the automation log with its text, and nothing reaches the platform beneath.
TEST(ShellOperations, ANotificationUnderAutomationIsWrittenToTheLog) {
  testing::TempDir dir;
  FakePlatform inner;
  RecordingPlatform recorder(inner, automationLog(dir.path()));
  const ShellAnswer a = runShellOperation(
      "notify",
      R"({"id":"m1","title":"Urgent: OV-2026-0031 Reyes — crash","body":"Court date in 2 days."})",
      recorder);
  EXPECT_EQ(a.status, 200) << a.json;
  EXPECT_EQ(runShellOperation("notify", R"({"id":"m1"})", recorder).status, 400);
  EXPECT_EQ(testing::readFile(automationLog(dir.path())),
            R"({"body":"Court date in 2 days.","op":"notify","target":"m1",)"
            R"("title":"Urgent: OV-2026-0031 Reyes — crash"})"
            "\n");
  EXPECT_TRUE(inner.opened.empty());
  // A platform without notifications says so instead of pretending.
  EXPECT_EQ(runShellOperation("notify", R"({"id":"m1","title":"t","body":"b"})", inner).status,
            500);
}

TEST(LinkRule, WhichAddressesAreExternal) {
  struct Case {
    const char* address;
    bool external;
  };
  const Case cases[] = {
      {"https://example.com", true},
      {"HTTP://example.com", true},
      {"mailto:a@b.example", true},
      {"tel:+13055550100", true},
      {"file:///etc/passwd", false},
      {"ordovan://app/index.html", false},
      {"javascript:void(0)", false},
      {"https:", false},
      {"http:/x", false},
      {"mailto:", false},
      {"/relative", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isExternalAddress(c.address), c.external) << c.address;
}

TEST(LinkRule, WhichClicksLeaveTheWindow) {
  struct Case {
    const char* address;
    LinkClick click;
    bool external;
  };
  const Case cases[] = {
      {"https://example.com", {true, 1, false, false, false, false}, true},    // new-window link
      {"https://example.com", {false, 1, false, false, false, false}, false},  // plain link stays
      {"https://example.com", {false, 1, true, false, false, false}, true},    // Ctrl
      {"https://example.com", {false, 1, false, true, false, false}, true},    // Shift
      {"https://example.com", {true, 1, false, false, true, false}, false},    // Alt
      {"https://example.com", {true, 1, false, false, false, true}, false},    // system key
      {"https://example.com", {false, 2, true, false, false, false}, false},   // middle button
      {"mailto:a@b.example", {true, 1, false, false, false, false}, true},
      {"file:///etc/passwd", {true, 1, false, false, false, false}, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(opensExternally(c.address, c.click), c.external) << c.address;
}

}  // namespace
}  // namespace ordovan::shell
