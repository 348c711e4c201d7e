// The add-a-call dialog's step texts: counts of one read in the singular, and a recording too
// small to show in tenths of a megabyte is not called 0.0 MB.
#include <gtest/gtest.h>

#include "analysis/transcript.hpp"
#include "app/add_call.hpp"

namespace ordovan::app {
namespace {

// Builds a matter whose parties differ only in role, since the step texts count parties by role
// and the other lists by length.
Matter withParties(const std::vector<std::string>& roles, std::size_t flags, std::size_t deadlines,
                   std::size_t dates) {
  Matter m;
  for (const auto& role : roles) {
    Party p;
    p.name = "Someone";
    p.role = role;
    m.parties.push_back(p);
  }
  // resize fills the three lists with default entries; their contents stay blank because the
  // expected texts use only how many there are.
  m.conflicts.resize(flags);
  m.deadlines.resize(deadlines);
  m.dates.resize(dates);
  return m;
}

TEST(BuildSteps, CountsAgreeAndSmallRecordingsReadUnderATenth) {
  const auto oneAnswer =
      analysis::parseTranscript("Agent: What happened?\nCaller: A truck hit my car.\n");
  const auto twoAnswers = analysis::parseTranscript(
      "Agent: What happened?\nCaller: A truck hit my car.\nAgent: Were you hurt?\nCaller: My neck "
      "hurts.\n");
  // `lines` points at one of the two transcripts above, so those must outlive the table. An empty
  // `recording` means none was kept, while 0 means one was kept with no bytes, and the two read
  // differently.
  struct Case {
    Matter matter;
    const std::vector<TranscriptLine>* lines;
    std::size_t existing;
    std::optional<std::int64_t> recording;
    std::vector<std::string> expected;  // the first five steps
  };
  // The sizes sit on both sides of the rounding edge: 48 * 1024 = 49152 bytes is 0.047 MB and
  // would show as 0.0, while 52429 bytes is just over 0.05 MB and shows as 0.1. In the third case
  // "insurer-opposing" counts as an insurer and not as the other side, giving 1 and 2.
  const Case cases[] = {
      {withParties({"client", "insurer"}, 1, 1, 1),
       &oneAnswer,
       1,
       48 * 1024,
       {"Read 2 transcript lines and kept the recording (under 0.1 MB)",
        "Paired 1 question with the caller's answers",
        "Found 2 parties — 0 on the other side, 1 insurer",
        "Checked every party against 1 matter — 1 flag",
        "1 candidate deadline from 1 date in the call"}},
      {withParties({"client"}, 0, 0, 2),
       &twoAnswers,
       0,
       std::nullopt,
       {"Read 4 transcript lines", "Paired 2 questions with the caller's answers",
        "Found 1 party — 0 on the other side, 0 insurers",
        "Checked every party against 0 matters — no matches",
        "0 candidate deadlines from 2 dates in the call"}},
      {withParties({"opposing-driver", "insurer-opposing", "insurer"}, 2, 2, 2),
       &twoAnswers,
       5,
       52429,
       {"Read 4 transcript lines and kept the recording (0.1 MB)",
        "Paired 2 questions with the caller's answers",
        "Found 3 parties — 1 on the other side, 2 insurers",
        "Checked every party against 5 matters — 2 flags",
        "2 candidate deadlines from 2 dates in the call"}},
      {withParties({}, 0, 0, 0),
       &oneAnswer,
       2,
       0,
       {"Read 2 transcript lines and kept the recording (under 0.1 MB)",
        "Paired 1 question with the caller's answers",
        "Found 0 parties — 0 on the other side, 0 insurers",
        "Checked every party against 2 matters — no matches",
        "0 candidate deadlines from 0 dates in the call"}},
  };
  for (const Case& c : cases) {
    const auto steps = buildSteps(c.matter, *c.lines, c.existing, c.recording);
    // Stops here on a wrong count, because the next lines take begin() + 5 and steps[5].
    ASSERT_EQ(steps.size(), 6u);
    EXPECT_EQ(std::vector<std::string>(steps.begin(), steps.begin() + 5), c.expected);
    EXPECT_EQ(steps[5], "Next action set");
  }
}

}  // namespace
}  // namespace ordovan::app
