#include "analysis/answers.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ordovan;
using namespace ordovan::analysis;

namespace {

TranscriptLine agent(int n, std::string text) {
  return {n, "agent", std::move(text), std::nullopt};
}
TranscriptLine caller(int n, std::string text) {
  return {n, "caller", std::move(text), std::nullopt};
}

}  // namespace

TEST(SplitSentences, CutsOnlyAfterSentencePunctuationAndKeepsIt) {
  struct Case {
    std::string text;
    std::vector<std::string> want;
  };
  const std::vector<Case> cases = {
      {"Hi. How are you?  Fine!\nOk", {"Hi.", "How are you?", "Fine!", "Ok"}},
      {"Dr. Lee saw me", {"Dr.", "Lee saw me"}},
      {"3.5 miles, i.e.no break", {"3.5 miles, i.e.no break"}},
      {"Wait...\u00a0what", {"Wait...", "what"}},  // no-break space is white space
      {"", {}},
      {"Trailing. ", {"Trailing."}},
  };
  for (const auto& c : cases) EXPECT_EQ(splitSentences(c.text), c.want) << c.text;
}

TEST(KeyQuestion, LastQuestionDecidesThenTableOrder) {
  struct Case {
    std::string text;
    std::string key;
  };
  const std::vector<Case> cases = {
      {"Okay, got it. Is that right? And what is the best number to reach you?", "phone"},
      {"What happened? Were you hurt?", "injuries"},
      {"Did anyone see what happened?", "witnesses"},  // witnesses row precedes narrative
      {"Where did it happen? When did it happen?", "when"},
      {"I understand. Were you hurt.", "injuries"},  // no question mark: every sentence counts
      {"Were you injured?", "injuries"},
      {"Where?", "other"},
      {"", "other"},
      // Statements are ignored once the turn asks something.
      {"Your email is noted. When did it happen?", "when"},
      // A last question without a key passes the turn to the question before it.
      {"What is your email? Okay?", "email"},
      {"Can I get your e-mail?", "email"},
      {"Could you spell your email and your phone number?", "email"},
      {"Do you have insurance?", "insurance"},
      {"Which insurer covers you?", "insurance"},  // insur with no closing boundary
      {"Are you uninsured?", "other"},             // ... but an opening one
      {"Who was the other driver?", "otherParty"},
      {"Have you spoken with another lawyer?", "counsel"},
      {"What is a good time to call?", "callback"},
      {"Were you detained by immigration?", "custody"},
      {"What city was it in?", "where"},
      {"Tell me a bit about what happened.", "narrative"},
      {"How can I help you today?", "narrative"},
      {"Did I get that right?", "confirm"},
      {"Were you served with papers?", "court"},
      {"Is the officer's report number handy?", "police"},
      {"Did you go to the emergency room?", "treatment"},
      {"What's your visa status?", "immigration"},
      {"May I have your name?", "name"},
      {"WHAT'S YOUR FULL NAME?", "name"},
  };
  for (const auto& c : cases) EXPECT_EQ(questionKeyName(keyQuestion(c.text)), c.key) << c.text;
}

TEST(QuestionKeys, HasEveryKeyOnceInPriorityOrder) {
  std::vector<std::string> keys;
  for (const auto& row : questionKeys()) keys.emplace_back(questionKeyName(row.key));
  EXPECT_EQ(keys, (std::vector<std::string>{
                      "email", "phone", "name", "custody", "court", "insurance", "witnesses",
                      "police", "treatment", "injuries", "otherParty", "counsel", "callback",
                      "immigration", "where", "when", "narrative", "confirm"}));
}

TEST(PairAnswers, OpeningCallerLinesFormOneNarrativeGroupWithABlankQuestion) {
  const auto groups =
      pairAnswers({caller(1, "I was hit."), caller(2, "Yesterday."), agent(3, "What is your name?"),
                   caller(4, "Ann Lee"), agent(5, "Thanks."), agent(6, "Best number to reach you?"),
                   caller(7, "305 555 0112"), caller(8, "or email")});
  ASSERT_EQ(groups.size(), 4u);
  EXPECT_EQ(groups[0].key, QuestionKey::narrative);
  EXPECT_EQ(groups[0].q, (TranscriptLine{0, "agent", "", std::nullopt}));
  EXPECT_EQ(answerLines(groups[0]), (Citation{1, 2}));
  EXPECT_EQ(answerText(groups[0]), "I was hit. Yesterday.");
  EXPECT_EQ(groups[1].key, QuestionKey::name);
  EXPECT_EQ(groups[1].q.n, 3);
  EXPECT_EQ(groups[2].key, QuestionKey::other);  // agent after agent: a group with no answers
  EXPECT_TRUE(groups[2].a.empty());
  EXPECT_EQ(answerText(groups[2]), "");
  EXPECT_TRUE(answerLines(groups[2]).empty());
  EXPECT_EQ(groups[3].key, QuestionKey::phone);
  EXPECT_EQ(answerText(groups[3]), "305 555 0112 or email");
  EXPECT_EQ(answerLines(groups[3]), (Citation{7, 8}));
}

TEST(PairAnswers, EmptyCallAndCallWithoutCallerLines) {
  EXPECT_TRUE(pairAnswers({}).empty());
  const auto groups = pairAnswers({agent(1, "Hello?"), agent(2, "Anyone there?")});
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_TRUE(groups[0].a.empty());
  EXPECT_TRUE(groups[1].a.empty());
}

TEST(PairAnswers, LargeAndDegenerateInputsStillGiveAResult) {
  std::vector<TranscriptLine> lines;
  for (int i = 1; i <= 5000; ++i)
    lines.push_back(i % 2 ? agent(i, "And when did it happen? Were you hurt?") : caller(i, "Yes."));
  const auto groups = pairAnswers(lines);
  ASSERT_EQ(groups.size(), 2500u);
  EXPECT_EQ(groups.back().key, QuestionKey::injuries);

  const std::string noSpaces(1 << 20, 'x');
  EXPECT_EQ(keyQuestion(noSpaces + "?"), QuestionKey::other);
  EXPECT_EQ(splitSentences(std::string(100000, '.')).size(), 1u);
  std::string dots;
  for (int i = 0; i < 50000; ++i) dots += "a. ";
  EXPECT_EQ(splitSentences(dots).size(), 50000u);
}
