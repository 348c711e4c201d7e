#include "analysis/assemble.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "analysis/transcript.hpp"
#include "records/tables.hpp"
#include "text/calendar.hpp"

using namespace ordovan;
using namespace ordovan::analysis;

namespace {

std::string readFixture(const std::string& name) {
  std::ifstream in(std::string(ORDOVAN_SOURCE_DIR) + "/tests/fixtures/matters/" + name);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

Intake handAdded(const std::string& transcript, const std::string& startedAt) {
  Intake intake;
  intake.id = "upload-test-16";
  intake.firmId = "firm";
  intake.source = "upload";
  intake.startedAt = startedAt;
  intake.receivedAt = "2026-06-10T01:30:00.000Z";
  intake.lines = parseTranscript(transcript);
  intake.callerNumber = "(305) 555-0199";
  return intake;
}

constexpr const char* kNow = "2026-06-10T01:31:00.000Z";

}  // namespace

TEST(BuildMatter, AnaReyesHandAddedCall) {
  const Intake intake = handAdded(readFixture("ana-reyes.txt"), "2026-06-10T01:07:00.000Z");
  const Matter m = buildMatter(intake, defaultFirmProfile(), {}, "OV-2026-0031", kNow);
  EXPECT_EQ(m.title, "Reyes — rear-end collision, Miami");
  EXPECT_EQ(m.no, "OV-2026-0031");
  EXPECT_EQ(m.status, "new");
  EXPECT_EQ(m.createdAt, "2026-06-10T01:30:00.000Z");
  EXPECT_EQ(m.updatedAt, kNow);
  EXPECT_EQ(m.conflictCheckedAt, kNow);
  EXPECT_EQ(m.summaryParts.front().text,
            "Ana Reyes called the firm at 9:07 PM on Tuesday, June 9, 2026 from (305) 555-0199.");
  EXPECT_EQ(m.nextAction.text,
            "Call Ana Reyes back at (305) 555-0199 to schedule the consultation (after 5 pm).");
  EXPECT_EQ(m.nextAction.due, "2026-06-10");
  EXPECT_EQ(m.nextAction.why, "Serious injury reported: I broke my wrist.");
  ASSERT_EQ(m.timeline.size(), 1u);
  EXPECT_EQ(m.timeline[0].kind, "upload");
  EXPECT_EQ(m.timeline[0].title, "Call recording added (call at 9:07 PM)");
  EXPECT_EQ(m.timeline[0].detail, "16 transcript lines · from (305) 555-0199");
  EXPECT_EQ(m.timeline[0].intakeId, "upload-test-16");
  EXPECT_EQ(m.id.rfind("m_uploadtest16_", 0), 0u);
  ASSERT_FALSE(m.parties.empty());
  EXPECT_EQ(m.parties[0].id, m.id + "-p1");
  EXPECT_FALSE(m.synthetic);
  EXPECT_EQ(m.intakes, std::vector<Intake>{intake});
}

TEST(BuildMatter, EmptyTranscriptStillYieldsAMatter) {
  Intake intake = handAdded("", "2026-06-10T01:07:00.000Z");
  intake.callerNumber.reset();
  intake.source = "voice-line";
  Firm firm = defaultFirmProfile();
  firm.synthetic = true;
  const Matter m = buildMatter(intake, firm, {}, "OV-2026-0001", kNow);
  EXPECT_EQ(m.area, "other");
  EXPECT_EQ(m.qualification.decision, "refer");
  EXPECT_EQ(m.summary, "A caller called the intake line at 9:07 PM on Tuesday, June 9, 2026.");
  EXPECT_EQ(m.nextAction.text, "Call the caller back with a referral.");
  EXPECT_EQ(m.timeline[0].title, "Call to the intake line, 9:07 PM");
  EXPECT_EQ(m.timeline[0].detail, "0 transcript lines");
  EXPECT_EQ(m.title, "caller — other");
  EXPECT_TRUE(m.synthetic);
}

TEST(BuildMatter, DurationMinutesRoundHalfUp) {
  const std::pair<double, std::string> cases[] = {{29, "2 transcript lines · 0 min"},
                                                  {90, "2 transcript lines · 2 min"},
                                                  {0, "2 transcript lines"}};
  for (const auto& [secs, detail] : cases) {
    Intake intake = handAdded("Agent: Hi.\nCaller: Hello.", "2026-06-10T01:07:00.000Z");
    intake.callerNumber.reset();
    intake.durationSecs = secs;
    EXPECT_EQ(
        buildMatter(intake, defaultFirmProfile(), {}, "OV-2026-0001", kNow).timeline[0].detail,
        detail);
  }
}

TEST(BuildMatter, RefusesUnusableStartOrZone) {
  Intake intake = handAdded("Agent: Hi.\nCaller: Hello.", "not a time");
  EXPECT_THROW(buildMatter(intake, defaultFirmProfile(), {}, "OV-2026-0001", kNow),
               text::ZoneError);
  intake.startedAt = "2026-06-10T01:07:00.000Z";
  Firm firm = defaultFirmProfile();
  firm.timezone = "Mars/Olympus";
  EXPECT_THROW(buildMatter(intake, firm, {}, "OV-2026-0001", kNow), text::ZoneError);
}
