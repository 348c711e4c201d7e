#include "app/hand_added_call.hpp"

#include <gtest/gtest.h>

#include "app/environment.hpp"
#include "records/tables.hpp"

using namespace ordovan;
using namespace ordovan::app;

namespace {
HandAddedCall twoLineCall() {
  HandAddedCall call;
  call.lines = {{1, "agent", "Hello?", 0.0}, {2, "caller", "Hi.", 95.5}};
  call.startedAt = "2026-06-10T01:07:00Z";
  call.receivedAt = "2026-06-10T01:30:00.000Z";
  call.callerNumber = "  (305) 555-0199 ";
  return call;
}
}  // namespace

TEST(HandAddedCall, IntakeFields) {
  const auto intake = makeIntake(twoLineCall(), {});
  ASSERT_TRUE(intake);
  EXPECT_EQ(intake->id, "upload-" + base36(1781053620000) + "-2");
  EXPECT_EQ(intake->startedAt, "2026-06-10T01:07:00.000Z");
  EXPECT_EQ(intake->durationSecs, 95.5);
  EXPECT_EQ(intake->callerNumber, "(305) 555-0199");
  EXPECT_EQ(intake->source, "upload");

  HandAddedCall blank = twoLineCall();
  blank.callerNumber = "   ";
  blank.lines.back().t.reset();
  const auto other = makeIntake(blank, {});
  EXPECT_FALSE(other->callerNumber);
  EXPECT_FALSE(other->durationSecs);

  blank.startedAt = "yesterday";
  EXPECT_FALSE(makeIntake(blank, {}));
}

TEST(HandAddedCall, SecondCallWithSameMinuteAndLinesNeverReplacesTheFirst) {
  const HandAddedCall call = twoLineCall();
  const auto first = makeIntake(call, {});
  const std::int64_t ms = 1781053620000;
  const std::string firstMatter = matterIdFor(first->id, ms);
  const auto second = makeIntake(call, {firstMatter});
  EXPECT_EQ(second->id, first->id + "-2");
  const std::string secondMatter = matterIdFor(second->id, ms);
  EXPECT_NE(secondMatter, firstMatter);
  const auto third = makeIntake(call, {firstMatter, secondMatter});
  EXPECT_EQ(third->id, first->id + "-3");
}

TEST(HandAddedCall, RecordingDocument) {
  HandAddedCall call = twoLineCall();
  call.recording = RecordingFile{"call.m4a", "", 3355443, ""};
  const auto intake = makeIntake(call, {});
  EXPECT_EQ(intake->recordingFile->type, "audio/mp4");
  Matter m;
  m.id = "m_x";
  m.intakes = {*intake};
  m = withRecording(m, *intake->recordingFile, "2026-06-10T01:30:00.000Z");
  ASSERT_EQ(m.documents.size(), 1u);
  EXPECT_EQ(m.documents[0].id, "m_x-rec");
  EXPECT_EQ(m.documents[0].blobKey, "m_x/recording/call.m4a");
  EXPECT_EQ(m.documents[0].type, "audio/mp4");
  EXPECT_EQ(m.documents[0].kind, "recording");
  EXPECT_EQ(m.intakes[0].recordingFile->blobKey, "m_x/recording/call.m4a");
}

TEST(Clock, LocalDateTimeForms) {
  Environment env = systemEnvironment();
  env.localZone = "UTC";
  EXPECT_FALSE(env.localDateTimeToInstant("2026-02-30T10:00"));
  EXPECT_FALSE(env.localDateTimeToInstant("2026-06-09 21:07"));
  EXPECT_FALSE(env.localDateTimeToInstant(""));
  EXPECT_EQ(env.localDateTimeToInstant("2026-06-09T21:07"), "2026-06-09T21:07:00.000Z");
}
