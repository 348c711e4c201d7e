// Callers' words arrive with the straight apostrophe, the typographic one (U+2019) or the modifier
// letter (U+02BC), whichever the transcriber's keyboard gave. Every rule whose pattern quotes an
// apostrophe must read all three alike; this test finds those rules in the pattern catalogue, so
// a new rule that quotes one cannot slip by without an example here.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "analysis/answers.hpp"
#include "analysis/facts.hpp"
#include "analysis/names.hpp"
#include "analysis/qualify.hpp"
#include "records/tables.hpp"
#include "support/pattern_catalog.hpp"
#include "text/regex.hpp"

using namespace ordovan;
using namespace ordovan::analysis;

namespace {

const std::string kApostrophes[] = {"'", "\u2019", "\u02bc"};

std::string withApostrophe(std::string text, const std::string& apostrophe) {
  std::string out;
  for (char c : text) {
    if (c == '\'')
      out += apostrophe;
    else
      out.push_back(c);
  }
  return out;
}

// One example per pattern that quotes an apostrophe, written with the straight one; each must
// match whichever apostrophe it is written with.
const std::map<std::string, std::string>& examples() {
  static const std::map<std::string, std::string> table = {
      {"transcript.textLabel", "Dara O'Brien: hello"},
      {"answers.question.narrative", "What's going on?"},
      {"qualify.existingClient", "I'm the current client"},
      {"facts.nameCut", "that's spelled"},
      {"facts.nameIntro", "I'm Dara O'Brien"},
      {"facts.clientCarrierWords", "i've got State Farm"},
      {"facts.otherCarrierWords", "the truck's insurance"},
      {"facts.policeAgency", "Broward Sheriff's Office"},
      {"facts.custodyYes", "he's there"},
      {"facts.emailUnconfirmed", "I don't have email"},
      {"facts.negation", "I haven't"},
      {"facts.dateFutureCue", "we'll see the judge then"},
      // Its apostrophes only keep a possessive ("the 15th's") from being read as the day.
      {"spokenDates.dayAlone", "it was on the 15th"},
      {"spokenDates.holiday", "on New Year's Day"},
      {"names.person", "Mary-Kate O'Neill"},
      {"names.business", "D'Amico Brothers Construction"},
      {"names.carrier", "O'Hara Mutual"},
  };
  return table;
}

}  // namespace

TEST(Apostrophes, EveryPatternThatQuotesOneReadsAllThree) {
  for (const text::PatternSource& p : ordovan::testing::allPatterns()) {
    if (p.source.find('\'') == std::string::npos) continue;
    const auto example = examples().find(p.name);
    if (example == examples().end()) {
      ADD_FAILURE() << p.name << " quotes an apostrophe but has no example here";
      continue;
    }
    const text::Regex re(p.source, p.flags);
    for (const std::string& a : kApostrophes) {
      const std::string text = withApostrophe(example->second, a);
      EXPECT_TRUE(re.test(text)) << p.name << " on " << text;
    }
  }
}

// The rules read through the functions that use them, where a missed apostrophe costs the most:
// the narrative question decides the incident date, the existing-client rule the qualification.
TEST(Apostrophes, RulesGiveTheSameResultWithEachApostrophe) {
  for (const std::string& a : kApostrophes) {
    SCOPED_TRACE(a);
    EXPECT_EQ(keyQuestion(withApostrophe("Okay. What's going on?", a)), QuestionKey::narrative);

    AnalysisResult r;
    r.area = "personal-injury";
    r.areaCite = {2};
    AnswerGroup g;
    g.key = QuestionKey::narrative;
    g.q = {1, "agent", "How can I help?", std::nullopt};
    g.a = {
        {2, "caller", withApostrophe("I'm the current client, about my fall.", a), std::nullopt}};
    r.qa = {g};
    EXPECT_EQ(qualify(r, defaultFirmProfile()).decision, "out");

    const auto people = extractPersonNames(withApostrophe("It was Mary-Kate O'Neill.", a));
    ASSERT_EQ(people.size(), 1u);
    EXPECT_EQ(people[0].name, withApostrophe("Mary-Kate O'Neill", a));
  }
}
