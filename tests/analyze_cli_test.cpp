#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "records/json.hpp"

namespace fs = std::filesystem;

namespace {

struct CliRun {
  int status = -1;
  std::string out;
};

// Runs the CLI with standard error folded into the output.
CliRun runCli(const std::string& args) {
  const std::string cmd = std::string("'") + ORDOVAN_BINARY + "' " + args + " 2>&1";
  CliRun r;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  std::array<char, 4096> buf{};
  std::size_t n = 0;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
  const int raw = pclose(p);
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return r;
}

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A path as one shell word (the fixtures' paths hold no quote).
std::string quoted(const fs::path& p) {
  std::string q(1, '\'');
  q.append(p.string()).push_back('\'');
  return q;
}

const fs::path kCalls = fs::path(ORDOVAN_SOURCE_DIR) / "tests/fixtures/calls";
const std::string kAt = " --started-at 2026-03-09T15:00:00Z";

}  // namespace

// Each practice area has one whole call; the expected analysis was checked by hand against the
// extraction rules before it was stored.
TEST(AnalyzeCli, WholeCallsGiveTheirExpectedAnalysis) {
  int seen = 0;
  for (const auto& entry : fs::directory_iterator(kCalls)) {
    if (entry.path().extension() != ".txt") continue;
    ++seen;
    fs::path expected = entry.path();
    expected.replace_extension(".expected.json");
    const CliRun r = runCli("analyze " + quoted(entry.path()) + kAt);
    ASSERT_EQ(r.status, 0) << entry.path() << "\n" << r.out;
    EXPECT_EQ(ordovan::parseJson(r.out), ordovan::parseJson(readFile(expected))) << entry.path();
    EXPECT_EQ(ordovan::parseJson(r.out)["area"], entry.path().stem().string());
  }
  EXPECT_GT(seen, 0);
}

TEST(AnalyzeCli, TruckCollisionCall) {
  const CliRun r = runCli("analyze " + quoted(kCalls / "personal-injury.txt") + kAt +
                          " --timezone America/New_York");
  ASSERT_EQ(r.status, 0) << r.out;
  const auto j = ordovan::parseJson(r.out);
  EXPECT_EQ(j["facts"]["incidentType"], "Commercial truck collision");
  EXPECT_EQ(j["facts"]["state"], "FL");
  EXPECT_EQ(j["area"], "personal-injury");
  EXPECT_EQ(j["motorVehicle"], true);
  bool business = false;
  for (const auto& p : j["parties"]) {
    if (p["name"] != "Blue Heron Trucking, Inc") continue;
    business = true;
    EXPECT_EQ(p["role"], "opposing business");
    EXPECT_EQ(p["cite"], j["facts"]["narrativeCite"]);
  }
  EXPECT_TRUE(business);
  const auto& incident = j["dates"][0];
  EXPECT_EQ(incident["kind"], "incident");
  EXPECT_EQ(incident["date"], "2026-03-08");
  EXPECT_EQ(incident["spoken"], "yesterday");
}

TEST(AnalyzeCli, ZoneAndStartAreCheckedAndDecideTheDay) {
  const std::string file = quoted(kCalls / "criminal.txt");
  // 03:30 UTC is still the evening before in New York, but already the day in UTC.
  const CliRun ny = runCli("analyze " + file + " --started-at 2026-03-09T03:30:00Z");
  ASSERT_EQ(ny.status, 0) << ny.out;
  EXPECT_EQ(ordovan::parseJson(ny.out)["dates"][0]["date"], "2026-03-07");
  const CliRun utc =
      runCli("analyze " + file + " --started-at 2026-03-09T03:30:00Z --timezone UTC");
  ASSERT_EQ(utc.status, 0) << utc.out;
  EXPECT_EQ(ordovan::parseJson(utc.out)["dates"][0]["date"], "2026-03-08");

  const CliRun badZone = runCli("analyze " + file + kAt + " --timezone Mars/Olympus");
  EXPECT_EQ(badZone.status, 1);
  EXPECT_NE(badZone.out.find("Mars/Olympus"), std::string::npos) << badZone.out;
  const CliRun badStart = runCli("analyze " + file + " --started-at yesterday");
  EXPECT_EQ(badStart.status, 1);
  EXPECT_NE(badStart.out.find("yesterday"), std::string::npos) << badStart.out;
  EXPECT_EQ(runCli("analyze " + file).status, 2);
  EXPECT_EQ(runCli("analyze /nonexistent/call.txt" + kAt).status, 1);
}

TEST(AnalyzeCli, EmptyCallFromStandardInput) {
  const CliRun r = runCli("analyze -" + kAt + " < /dev/null");
  ASSERT_EQ(r.status, 0) << r.out;
  const auto j = ordovan::parseJson(r.out);
  EXPECT_EQ(j["facts"], (ordovan::Json{{"injuries", ordovan::Json::array()}}));
  EXPECT_TRUE(j["parties"].empty());
  EXPECT_TRUE(j["dates"].empty());
  EXPECT_EQ(j["area"], "other");
  EXPECT_EQ(j["death"], false);
}
