#include "analysis/facts.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "text/calendar.hpp"

using ordovan::Citation;
using ordovan::DateMention;
using ordovan::Injury;
using ordovan::Party;
using ordovan::TranscriptLine;
using ordovan::analysis::AnalysisResult;
using ordovan::analysis::extractFacts;

namespace {

// A call on Monday 2026-03-09 at 10:00 in New York.
constexpr const char* kStart = "2026-03-09T15:00:00Z";
// In this zone the start falls on 9 March, the day the relative dates in the tables are counted
// from: "yesterday" is 2026-03-08 and "2 days ago" is 2026-03-07.
constexpr const char* kZone = "America/New_York";

// 'A' for the agent, 'C' for the caller; lines are numbered from 1.
std::vector<TranscriptLine> call(const std::vector<std::pair<char, std::string>>& turns) {
  std::vector<TranscriptLine> out;
  // The size is read while the new line is being built, before push_back grows the vector, so the
  // first turn gets number 1 and the fourth gets 4. Expected citations rest on this numbering. A
  // letter other than 'A' makes a caller line.
  for (const auto& [who, text] : turns)
    out.push_back(TranscriptLine{static_cast<int>(out.size()) + 1, who == 'A' ? "agent" : "caller",
                                 text, std::nullopt});
  return out;
}

// Tests that need another start or zone call extractFacts directly.
AnalysisResult analyse(const std::vector<std::pair<char, std::string>>& turns) {
  return extractFacts(call(turns), kStart, kZone);
}

// One question and its answer.
AnalysisResult ask(const std::string& question, const std::string& answer) {
  return analyse({{'A', question}, {'C', answer}});
}

// Kind, email and citations are left out, so a matching row says nothing about them; tests that
// care read the Party itself. A row that omits phone or note still checks them: the default
// nullopt means the party must have none.
struct PartyRow {
  std::string name, role;
  std::optional<std::string> phone = std::nullopt;
  std::optional<std::string> note = std::nullopt;
};

// The order of the parties is kept, so comparing two row vectors also checks which party comes
// first.
std::vector<PartyRow> rows(const std::vector<Party>& parties) {
  std::vector<PartyRow> out;
  for (const Party& p : parties) out.push_back({p.name, p.role, p.phone, p.note});
  return out;
}

// It has to share a namespace with PartyRow, because the vector comparison inside GoogleTest finds
// it by argument-dependent lookup.
bool operator==(const PartyRow& a, const PartyRow& b) {
  return a.name == b.name && a.role == b.role && a.phone == b.phone && a.note == b.note;
}

// GoogleTest picks this up by the same lookup and prints readable rows in a failure message
// instead of raw bytes. A "-" marks an absent phone or note.
void PrintTo(const PartyRow& p, std::ostream* os) {
  *os << "{" << p.name << ", " << p.role << ", " << p.phone.value_or("-") << ", "
      << p.note.value_or("-") << "}";
}

// Label and citation are left out; DateKindsByWindowAndKey checks those two on the DateMention
// itself.
struct DateRow {
  std::string kind, date, spoken;
};
bool operator==(const DateRow& a, const DateRow& b) {
  return a.kind == b.kind && a.date == b.date && a.spoken == b.spoken;
}
void PrintTo(const DateRow& d, std::ostream* os) {
  *os << "{" << d.kind << ", " << d.date << ", " << d.spoken << "}";
}
std::vector<DateRow> dateRows(const std::vector<DateMention>& dates) {
  std::vector<DateRow> out;
  for (const DateMention& d : dates) out.push_back({d.kind, d.date, d.spoken});
  return out;
}

// The wording matters: it is what gives the answer the name key, as
// AgentOnlyAndEmptyAnswersGiveNothing confirms with QuestionKey::name.
const std::string kNameQ = "May I have your full name?";

}  // namespace

TEST(ExtractFacts, ClientNameRules) {
  struct Case {
    std::string answer;
    std::optional<std::string> name;
  };
  const Case cases[] = {
      {"Sure, my name is Owen Tillery, that's T-I-L-L-E-R-Y.", "Owen Tillery"},
      {"Owen.", "Owen"},
      // The cut at "that's" leaves only the stop word Yes.
      {"Yes that's right, Owen Tillery.", std::nullopt},
      {"Owen Tillery, thats with two Ls, it's spelled T-I-L-L-E-R-Y", "Owen Tillery"},
      {"um owen tillery", std::nullopt},
      // The introducer takes capitalised words without consulting the stop words.
      {"It's Monday, Owen here.", "Monday"},
      {"i'm Dana Whitlock Reyes Paz", "Dana Whitlock Reyes"},
      // A name hit that ends in an initial once the trailing stop word is dropped loses its point.
      {"Owen R. Okay", "Owen R"},
      // The fallback: capitalised words that are not stop words, at most three.
      {"Dana, yes.", "Dana"},
      {"Well, Ana! Bea, Cy, Di.", "Ana Bea Cy"},
      // Accented capitals, typographic apostrophes and particles.
      {"I\u2019m Mar\u00eda Jos\u00e9 Ib\u00e1\u00f1ez, that\u2019s M-A-R-I-A.",
       "Mar\u00eda Jos\u00e9 Ib\u00e1\u00f1ez"},
      {"I\u2019m Ana Reyes, that\u2019s A-N-A.", "Ana Reyes"},
      {"I\u02bcm Ana Reyes, that\u02bcs A-N-A.", "Ana Reyes"},
      {"it's Rafael de la Vega", "Rafael de la Vega"},
      {"My name is Ana da Silva Pinto Reyes", "Ana da Silva Pinto"},
      {"Name\u2019s \u00c1ngel \u00d1u\u00f1ez.", "\u00c1ngel \u00d1u\u00f1ez"},
      {"Um, Owen R. Tillery Jr.", "Owen R. Tillery Jr"},
      {"\u00c9lodie, s\u00ed.", "\u00c9lodie"},  // the fallback takes any capital
      {"\u00d3scar.", "\u00d3scar"},
  };
  for (const Case& c : cases) {
    const auto r = ask(kNameQ, c.answer);
    EXPECT_EQ(r.facts.clientName, c.name) << c.answer;
    // A name that is found must also open the party list as the client. Without one the list must
    // be empty, since no answer here brings in another party.
    if (c.name) {
      EXPECT_EQ(r.facts.clientNameCite, Citation{2}) << c.answer;
      // front() on an empty vector is undefined, so the test has to stop here rather than carry
      // on.
      ASSERT_FALSE(r.parties.empty());
      EXPECT_EQ(r.parties.front().role, "client");
      EXPECT_EQ(r.parties.front().name, *c.name);
    } else {
      EXPECT_TRUE(r.parties.empty()) << c.answer;
    }
  }
}

TEST(ExtractFacts, FirstNameAnswerWinsAndClientPartyCarriesContacts) {
  const auto r = analyse({{'A', kNameQ},
                          {'C', "This is Mary."},
                          {'A', "What's the best number to reach you?"},
                          {'C', "305-555-0112"},
                          {'A', "Can I get your full name again?"},
                          {'C', "Mary Ann Lopez"},
                          {'A', "And your email?"},
                          {'C', "It's mary.lopez@example.com"}});
  EXPECT_EQ(r.facts.clientName, "Mary");
  ASSERT_EQ(r.parties.size(), 1u);
  const Party& client = r.parties.front();
  EXPECT_EQ(client.role, "client");
  EXPECT_EQ(client.kind, "person");
  EXPECT_EQ(client.cite, Citation{2});
  EXPECT_EQ(client.phone, "(305) 555-0112");
  EXPECT_EQ(client.email, "mary.lopez@example.com");
}

TEST(ExtractFacts, InjurySentences) {
  const auto r = ask("Were you hurt?",
                     "Yeah, my neck and back are sore. I have a broken wrist. No head injury. "
                     "Not my knee. Well, I am fine otherwise.");
  // Of five sentences two remain. "No head injury." and "Not my knee." are dropped for their
  // leading negation, and the last one names no injury. The opening "Yeah, " is stripped, but the
  // rest is kept as spoken, full stop included.
  EXPECT_EQ(r.facts.injuries, (std::vector<Injury>{{"my neck and back are sore.", "moderate", {2}},
                                                   {"I have a broken wrist.", "severe", {2}}}));
}

TEST(ExtractFacts, TreatmentAnswers) {
  struct Case {
    std::string answer;
    bool noTreatmentYet;
    std::vector<Injury> injuries;
  };
  const Case cases[] = {
      {"No, not yet.", true, {}},
      {"No, I went to the hospital that night.", false, {}},
      // Both sentences are severe; the leading "No" of the second is not screened here.
      {"They said I have a concussion. No, I wasn't admitted.",
       false,
       {{"They said I have a concussion.", "severe", {2}},
        {"No, I wasn't admitted.", "severe", {2}}}},
      // One sentence matching two severe rows is added once.
      {"He died after surgery.", false, {{"He died after surgery.", "severe", {2}}}},
      // The hospital must come after the going, on the same line.
      {"No hospital, I never went.", true, {}},
      {"I haven't yet, but they took me to urgent care.", false, {}},
      {"I didn't go to the ER.", false, {}},
  };
  for (const Case& c : cases) {
    const auto r = ask("Have you seen a doctor?", c.answer);
    EXPECT_EQ(r.facts.noTreatmentYet, c.noTreatmentYet) << c.answer;
    // The answer is stored word for word and cited even when it says there was no treatment, so a
    // filled treatment field does not mean that care was given.
    EXPECT_EQ(r.facts.treatment, c.answer);
    EXPECT_EQ(r.facts.treatmentCite, Citation{2});
    EXPECT_EQ(r.facts.injuries, c.injuries) << c.answer;
  }
}

TEST(ExtractFacts, TreatmentSkipsInjuryAlreadyStatedWordForWord) {
  const auto r = analyse({{'A', "Were you hurt?"},
                          {'C', "I have a broken wrist."},
                          {'A', "Did you see a doctor?"},
                          {'C', "I have a broken wrist. Not yet otherwise."}});
  EXPECT_EQ(r.facts.injuries, (std::vector<Injury>{{"I have a broken wrist.", "severe", {2}}}));
  EXPECT_FALSE(r.facts.noTreatmentYet);  // the first sentence holds no negation
}

TEST(ExtractFacts, OtherPartyRoles) {
  struct Case {
    std::string answer;
    std::vector<PartyRow> parties;
  };
  // The role comes from words near the name, and "opposing party" is what remains when none fits:
  // Sam Ortiz follows "driven by", which contains neither "driver" nor "driving". Phone numbers
  // are brought into one form, so "786 555 0199" becomes "(786) 555-0199".
  const Case cases[] = {
      {"The driver was Iris Kessler, her number is 786 555 0199.",
       {{"Iris Kessler", "opposing driver", "(786) 555-0199"}}},
      // Plain substring tests: "ex" inside "next".
      {"I think the next guy was Iris Kessler.", {{"Iris Kessler", "spouse"}}},
      {"The driver was Jos\u00e9 Pe\u00f1a Ruiz.",
       {{"Jos\u00e9 Pe\u00f1a Ruiz", "opposing driver"}}},
      {"A van from Se\u00f1or Pollo LLC, the driver Zo\u00eb \u00c5ngstr\u00f6m.",
       {{"Se\u00f1or Pollo LLC", "opposing business"},
        {"Se\u00f1or Pollo", "opposing party"},
        {"Zo\u00eb \u00c5ngstr\u00f6m", "opposing driver"}}},
      // "driving" lies within the 60 characters before Gary Nunn, and the driver test comes first.
      {"Her husband Tom Kessler was driving. My boss Gary Nunn saw it.",
       {{"Tom Kessler", "spouse"}, {"Gary Nunn", "opposing driver"}}},
      {"My supervisor at the warehouse, Gary Nunn.", {{"Gary Nunn", "employer"}}},
      {"Some lady, Rita Paz, I only got her number: 954 555 0133.",
       {{"Rita Paz", "opposing party", "(954) 555-0133"}}},
      // Companies first, then people; the number goes to the last opposing party.
      // The business's words also read as a person's name; a company and a person merge only
      // when their names are equal.
      {"A truck from Blue Heron Trucking, Inc. driven by Sam Ortiz, 305 555 0100.",
       {{"Blue Heron Trucking, Inc", "opposing business"},
        {"Blue Heron Trucking", "opposing party"},
        {"Sam Ortiz", "opposing party", "(305) 555-0100"}}},
      // The window is counted in characters: 60 of them are more than 60 bytes here.
      {"The driver — “él” — said ¿qué? ¡ay! ñandú ñandú ñandú ñandú Iris Kessler",
       {{"Iris Kessler", "opposing driver"}}},
  };
  for (const Case& c : cases) {
    const auto r = ask("Who was the other driver?", c.answer);
    // The comparison covers order as well, which is how the rule that companies come before people
    // is checked.
    EXPECT_EQ(rows(r.parties), c.parties) << c.answer;
  }
}

TEST(ExtractFacts, InsuranceCarriersAndClaims) {
  struct Case {
    std::string answer;
    std::vector<PartyRow> parties;
  };
  // The owner is read from the words shortly before each carrier, so one sentence can hold both
  // sides: "My insurance is Geico and the other driver's is Progressive" gives Geico to the client
  // and Progressive to the opponent. A carrier with no owner words before it, as in "Allstate,
  // claim: ab-99x12.", counts as the opposing side's.
  const Case cases[] = {
      {"I have State Farm. Their carrier is Orrindale Casualty Insurance, claim number AB-12345.",
       {{"State Farm", "insurer (client)"},
        {"Orrindale Casualty Insurance", "insurer (opposing)", std::nullopt, "Claim AB-12345"}}},
      {"My insurance is Geico and the other driver's is Progressive.",
       {{"Geico", "insurer (client)"}, {"Progressive", "insurer (opposing)"}}},
      // A claim number in a sentence without a carrier is ignored.
      {"I have Geico. My claim is pending.", {{"Geico", "insurer (client)"}}},
      // The capture is case-insensitive.
      {"Allstate, claim: ab-99x12.",
       {{"Allstate", "insurer (opposing)", std::nullopt, "Claim ab-99x12"}}},
      // "their" beyond the last 40 characters before the carrier does not count.
      {"Their guy said a lot of things but we have had USAA for a long, long time now.",
       {{"USAA", "insurer (client)"}}},
      {"I\u2019ve got Geico, the truck\u2019s is Allstate.",
       {{"Geico", "insurer (client)"}, {"Allstate", "insurer (opposing)"}}},
      {"Their carrier is N\u00fa\u00f1ez Mutual.",
       {{"N\u00fa\u00f1ez Mutual", "insurer (opposing)"}}},
  };
  for (const Case& c : cases) {
    const auto r = ask("Do you have insurance?", c.answer);
    EXPECT_EQ(rows(r.parties), c.parties) << c.answer;
  }
}

TEST(ExtractFacts, PoliceReport) {
  struct Case {
    std::string answer;
    std::optional<std::string> report;
  };
  // The text is put together from what was found: agency and number, agency and "report filed", or
  // the number alone, with a "case" number also worded as a report. If neither turns up, the
  // answer itself is kept, and an answer that denies a visit gives nothing.
  const Case cases[] = {
      {"Yes, Florida Highway Patrol came, report number FHP-2026-0042.",
       "Florida Highway Patrol, report FHP-2026-0042"},
      {"No police came.", std::nullopt},
      {"Yes, a report was filed by the Hialeah Police Department.",
       "Hialeah Police Department, report filed"},
      {"An officer came but I don't know from where.",
       "An officer came but I don't know from where."},
      {"Yes. The case number is 2026-118.", "report 2026-118"},
      {"Yes, the Broward Sheriff\u2019s Office, case 12-3456.",
       "Broward Sheriff\u2019s Office, report 12-3456"},
      {"They didn\u2019t come.", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto r = ask("Did the police come?", c.answer);
    EXPECT_EQ(r.facts.policeReport, c.report) << c.answer;
    // The citation has to come and go with the report, so a denied visit must not leave a cited
    // line behind.
    EXPECT_EQ(r.facts.policeReportCite.has_value(), c.report.has_value()) << c.answer;
  }
}

TEST(ExtractFacts, Witnesses) {
  struct Case {
    std::string answer;
    std::vector<PartyRow> parties;
  };
  // With two witnesses and one number, the first witness gets it: Nils Okafor has the phone
  // although Rita Paz is named closer to it. In the other-party answers the last opposing party
  // gets it instead.
  const Case cases[] = {
      {"Yes, a witness named Nils Okafor, 954-555-0133.",
       {{"Nils Okafor", "witness", "(954) 555-0133"}}},
      {"No, nobody.", {}},
      // Only the first 12 characters are screened for a negation.
      {"Yes there was Nils Okafor, he had no phone.", {{"Nils Okafor", "witness"}}},
      {"Nils Okafor and Rita Paz. His is 954 555 0133.",
       {{"Nils Okafor", "witness", "(954) 555-0133"}, {"Rita Paz", "witness"}}},
  };
  for (const Case& c : cases) {
    const auto r = ask("Did anyone see what happened?", c.answer);
    EXPECT_EQ(rows(r.parties), c.parties) << c.answer;
  }
}

TEST(ExtractFacts, CustodyAnswersAndArrestDates) {
  struct Case {
    std::string answer;
    bool custody;
    std::vector<DateRow> dates;
  };
  // "Still there" or "there since" counts as custody without a "yes", but a leading "Nope" wins
  // over a later "Still there?". The call is itself on a Monday, so "on Monday" means the one a
  // week before, 2026-03-02.
  const Case cases[] = {
      {"Yes, he is. They arrested him last night.", true, {{"arrest", "2026-03-08", "last night"}}},
      // The custody key makes the date an arrest date even without the word.
      {"No, he was released on Monday.", false, {{"arrest", "2026-03-02", "on Monday"}}},
      {"Nope. Still there? no.", false, {}},
      {"He's still there since yesterday.", true, {{"arrest", "2026-03-08", "yesterday"}}},
      {"He\u2019s there since yesterday.", true, {{"arrest", "2026-03-08", "yesterday"}}},
  };
  for (const Case& c : cases) {
    const auto r = ask("Is he still in custody?", c.answer);
    EXPECT_EQ(r.facts.custody, c.custody) << c.answer;
    // Only a positive answer is cited; a "no" leaves the citation empty, just as if custody had
    // never come up.
    EXPECT_EQ(r.facts.custodyCite.has_value(), c.custody) << c.answer;
    EXPECT_EQ(dateRows(r.dates), c.dates) << c.answer;
  }
}

TEST(ExtractFacts, DateKindsByWindowAndKey) {
  struct Case {
    std::string question, answer;
    std::vector<DateRow> dates;
  };
  // Words around the date decide its kind first, and the question's key is used when they say
  // nothing, as with "Yes, on Friday." after the doctor question. The window crosses sentences:
  // April 2 becomes a service date because "served with papers" still lies within reach. In the
  // "yesterday" row "judge" starts 32 characters past the date, just beyond the limit of 30. "Last
  // Tuesday, March 3rd." names one day twice, so a single row remains, with the first wording.
  const Case cases[] = {
      {"Do you have a court date?",
       "I was served with papers on March 3. My hearing is on April 2. The judge denied it on "
       "March 1.",
       {{"service", "2026-03-03", "March 3"},
        {"service", "2026-04-02", "April 2"},
        {"court", "2026-03-01", "March 1"}}},
      // A ruling by a judge is a decision, even though "judge" alone means a court date.
      {"Anything else?",
       "The judge ruled against me on March 2.",
       {{"decision", "2026-03-02", "March 2"}}},
      {"Anything else?",
       "They denied my claim on March 2.",
       {{"decision", "2026-03-02", "March 2"}}},
      {"Anything else?",
       "I entered the country on 5/6/2019 and got a letter on March 1.",
       {{"entry", "2019-05-06", "5/6/2019"}, {"notice", "2026-03-01", "March 1"}}},
      {"Anything else?", "It was 2 days ago.", {{"other", "2026-03-07", "2 days ago"}}},
      {"When did it happen?",
       "Last Tuesday, March 3rd.",
       {{"incident", "2026-03-03", "Last Tuesday"}}},
      {"Have you seen a doctor?", "Yes, on Friday.", {{"treatment", "2026-03-06", "on Friday"}}},
      {"Anything else?", "I saw the chiro yesterday.", {{"treatment", "2026-03-08", "yesterday"}}},
      {"Anything else?",
       "They took him on Friday, the arrest was rough.",
       {{"arrest", "2026-03-06", "on Friday"}}},
      // The window reaches 30 characters past the date, not more.
      {"Anything else?",
       "It was yesterday and then, after some time, the judge came.",
       {{"other", "2026-03-08", "yesterday"}}},
      // Same date, different kinds are both kept; same date and kind only once.
      {"How can I help you?",
       "Yesterday I got hurt. Yesterday! And yesterday I saw a doctor.",
       {{"incident", "2026-03-08", "Yesterday"}, {"treatment", "2026-03-08", "Yesterday"}}},
  };
  for (const Case& c : cases) {
    const auto r = ask(c.question, c.answer);
    EXPECT_EQ(dateRows(r.dates), c.dates) << c.answer;
    for (const DateMention& d : r.dates) {
      EXPECT_EQ(d.cite, Citation{2});
      // Comparing with dateKindLabel ties the label to the kind and lets the wording change
      // without touching the table.
      EXPECT_EQ(d.label, ordovan::analysis::dateKindLabel(d.kind));
    }
  }
}

TEST(ExtractFacts, StoryFlagsIncidentTypeAndArea) {
  struct Case {
    std::string narrative;
    std::optional<std::string> incidentType;
    std::string area;
    // The rows fill these five by position, so a new or moved flag shifts the meaning of each row
    // and still compiles.
    bool minors, government, federal, motor, death;
  };
  // Type, area and flags are worked out separately. The first row is a dog bite, yet the school
  // bus and the USPS truck still set the government, federal and motor flags. The neighbor's dog
  // gives the type "Dog bite" while the area stays "other". Government and federal are also
  // independent: the VA hospital sets only the second.
  const Case cases[] = {
      {"My son, he is 12 years old, was bitten by a dog. A county school bus was there. The USPS "
       "mail truck too.",
       "Dog bite", "personal-injury", true, true, true, true, false},
      // my husband (1.2) over crash (1).
      {"My husband was killed in a crash. He died in the hospital.", "Motor vehicle collision",
       "family", false, false, false, true, true},
      {"I was rear-ended on I-95 in Miami yesterday by a box truck from Blue Heron Trucking, Inc.",
       "Commercial truck collision", "personal-injury", false, false, false, true, false},
      // The dog and the bite on the same line, in that order.
      {"The neighbor's dog came over and bit me.", "Dog bite", "other", false, false, false, false,
       false},
      {"I bit my lip when the dog barked.", std::nullopt, "other", false, false, false, false,
       false},
      // "my kids" without an age is not enough.
      {"My kids were with me when my landlord tried to evict us.", "Eviction", "real-estate", false,
       false, false, false, false},
      {"The doctor did the wrong surgery at the VA hospital.", "Medical negligence", "other", false,
       false, true, false, false},
      {"", std::nullopt, "other", false, false, false, false, false},
  };
  for (const Case& c : cases) {
    const auto r = ask("How can I help you today?", c.narrative);
    EXPECT_EQ(r.facts.incidentType, c.incidentType) << c.narrative;
    EXPECT_EQ(r.area, c.area) << c.narrative;
    EXPECT_EQ(r.facts.minorsInvolved, c.minors) << c.narrative;
    EXPECT_EQ(r.governmentDefendant, c.government) << c.narrative;
    EXPECT_EQ(r.federalDefendant, c.federal) << c.narrative;
    EXPECT_EQ(r.motorVehicle, c.motor) << c.narrative;
    EXPECT_EQ(r.death, c.death) << c.narrative;
    // Without a type there is no citation to expect, so those rows leave it unchecked.
    if (c.incidentType) {
      EXPECT_EQ(r.facts.incidentTypeCite, Citation{2});
    }
  }
}

TEST(ExtractFacts, IncidentTextTakesWhenAndOtherPartyAnswers) {
  const auto r = analyse({{'A', "How can I help?"},
                          {'C', "I need help with an accident."},
                          {'A', "Who was the other driver?"},
                          {'C', "A City of Miami police car, it was a wreck."}});
  EXPECT_EQ(r.facts.incidentType, "Motor vehicle collision");  // the wreck is in the other answer
  EXPECT_TRUE(r.governmentDefendant);
  EXPECT_TRUE(r.motorVehicle);
  EXPECT_EQ(r.facts.incidentTypeCite, Citation{2});
}

TEST(ExtractFacts, AreaScoresNarrativeFirstThenEverythingSaid) {
  // The narrative scores nothing, so the whole caller text decides.
  const auto r = analyse({{'A', "How can I help?"},
                          {'C', "I need some advice."},
                          {'A', "Anything else?"},
                          {'C', "My boss fired me."}});
  EXPECT_EQ(r.area, "employment");
  EXPECT_EQ(r.areaCite, Citation{2});
  // No narrative at all: the area comes from everything said, and areaCite is empty.
  const auto q = ask("Anything else?", "They want to deport me.");
  EXPECT_EQ(q.area, "immigration");
  EXPECT_TRUE(q.areaCite.empty());
}

TEST(ExtractFacts, LocationStateAndCallback) {
  const auto r = analyse({{'A', "Where did it happen?"},
                          {'C', "It happened on Biscayne Boulevard in Miami."},
                          {'A', "What's the best time to call you back?"},
                          {'C', "After 5 PM."}});
  // The lead-in "It happened" and the closing full stop are removed, while the preposition stays.
  EXPECT_EQ(r.facts.location, "on Biscayne Boulevard in Miami");
  EXPECT_EQ(r.facts.locationCite, Citation{2});
  // The caller names no state, so it has to be derived from the place.
  EXPECT_EQ(r.facts.state, "FL");
  // The closing full stop is dropped here too, unlike in the treatment and prior-counsel answers,
  // which are kept as spoken.
  EXPECT_EQ(r.facts.callback, "After 5 PM");
  EXPECT_EQ(r.facts.callbackCite, Citation{4});
}

TEST(ExtractFacts, PriorCounsel) {
  const auto yes =
      ask("Have you spoken to another attorney?", "Yes, I talked to Dana Whitlock last year.");
  // The whole sentence is the fact, and the name inside it becomes a party of its own.
  EXPECT_EQ(yes.facts.priorCounsel, "Yes, I talked to Dana Whitlock last year.");
  EXPECT_EQ(rows(yes.parties), (std::vector<PartyRow>{{"Dana Whitlock", "prior counsel"}}));
  // An answer that is nothing but a refusal must leave the field unset rather than store the
  // "No.".
  for (const char* no : {"No.", "Nope, never.", "not yet"}) {
    const auto r = ask("Have you spoken to another attorney?", no);
    EXPECT_FALSE(r.facts.priorCounsel) << no;
  }
}

TEST(ExtractFacts, PhoneAndEmailChoices) {
  // The later phone answer wins.
  const auto two = analyse({{'A', "What's the best number to reach you?"},
                            {'C', "305-555-0112"},
                            {'A', "Is there another phone number?"},
                            {'C', "Use 786-555-0199 instead."}});
  EXPECT_EQ(two.facts.phone, "(786) 555-0199");
  EXPECT_EQ(two.facts.phoneCite, Citation{4});
  // Without a phone question: the first number outside the other-party and witness answers.
  const auto fallback =
      analyse({{'A', "Who was the other driver?"},
               {'C', "Iris Kessler, 954 555 0133."},
               {'A', "Anything else?"},
               {'C', "Call me at three oh five, five five five, oh one one two."},
               {'A', "And your email?"},
               {'C', "I don't have an email, my wife has jo dot lee at mail dot com."}});
  EXPECT_EQ(fallback.facts.phone, "(305) 555-0112");
  EXPECT_EQ(fallback.facts.phoneCite, Citation{4});
  EXPECT_EQ(fallback.facts.email, "jo.lee@mail.com");
  EXPECT_TRUE(fallback.facts.emailUnconfirmed);
  // An e-mail found only outside the e-mail answer.
  const auto mail = analyse({{'A', "How can I help?"}, {'C', "Write to Jo.Lee@Mail.com."}});
  // The address is lower-cased, and the full stop that ends the sentence is not taken as part of
  // it.
  EXPECT_EQ(mail.facts.email, "jo.lee@mail.com");
  EXPECT_EQ(mail.facts.emailCite, Citation{2});
  EXPECT_FALSE(mail.facts.emailUnconfirmed);
}

TEST(ExtractFacts, PartiesMergeByNameAndKind) {
  const auto r =
      analyse({{'A', "How can I help?"},
               {'C', "A truck from Blue Heron Trucking, Inc. hit me. Geico is handling it."},
               {'A', "Who was the other driver?"},
               {'C', "It was a Blue Heron Trucking driver, 305 555 0100."},
               {'A', "Do you have insurance?"},
               {'C', "I have Geico."},
               {'A', "Anything else?"},
               {'C', "Blue Heron Trucking called me."}});
  // The other-party answer names the business by its shorter name (its person-shaped reading
  // merges by equal name); the story's longer name merges into it (contained, same kind); the
  // carrier the caller owns stays the client's when the story names it again.
  EXPECT_EQ(rows(r.parties),
            (std::vector<PartyRow>{{"Blue Heron Trucking", "opposing business", "(305) 555-0100"},
                                   {"Geico", "insurer (client)"}}));
  // The failed comparison above would not end the test, so the size is asserted before the parties
  // are indexed.
  ASSERT_EQ(r.parties.size(), 2u);
  EXPECT_EQ(r.parties[0].cite, (Citation{4, 2}));
  EXPECT_EQ(r.parties[1].cite, (Citation{6, 2}));
}

TEST(ExtractFacts, CustodyFromTheWholeCall) {
  const auto r = analyse({{'A', "How can I help?"},
                          {'C', "My brother is still in jail."},
                          {'A', "Where is he detained?"},
                          {'C', "They have him detained downtown."},
                          {'A', "Anything else?"},
                          {'C', "No."}});
  EXPECT_TRUE(r.facts.custody);
  EXPECT_EQ(r.facts.custodyCite, (Citation{2, 4}));
}

TEST(ExtractFacts, MinorsNeedBothAChildAndAnAge) {
  struct Case {
    std::string text;
    bool minors;
  };
  // An age under 18 is enough without a child word, as "He is 17 years old." shows, while a child
  // word without an age is not. Numbers must be read whole: a match that began at the last digit
  // of 45 or 145 would see 5 and set the flag.
  const Case cases[] = {
      {"My daughter is seven years old.", true},
      {"The minor was 16-year-old Sam.", true},
      {"My daughter was hurt.", false},
      // An age counts only under 18, in digits or in words.
      {"I'm 45 years old.", false},
      {"My son is 45 years old.", false},
      {"My son is 145 years old.", false},
      {"My son is 12 years old.", true},
      {"He is 17 years old.", true},
      {"She is 18 years old.", false},
      {"My kid, a seventeen-year-old.", true},
      {"My son is 4 years old.", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ask("Anything else?", c.text).facts.minorsInvolved, c.minors) << c.text;
}

TEST(ExtractFacts, EmptyCallAndUnusableZone) {
  const auto r = extractFacts({}, kStart, kZone);
  // The whole result is compared with a default-constructed one, so a new field with a different
  // value for an empty call would show up here.
  EXPECT_EQ(r, AnalysisResult{});
  EXPECT_EQ(r.area, "other");
  // Start and zone are checked even when there are no lines to date, and a start that cannot be
  // read raises the same error type as an unknown zone.
  EXPECT_THROW(extractFacts({}, kStart, "Mars/Olympus"), ordovan::text::ZoneError);
  EXPECT_THROW(extractFacts({}, kStart, ""), ordovan::text::ZoneError);
  EXPECT_THROW(extractFacts({}, "yesterday", kZone), ordovan::text::ZoneError);
}

TEST(ExtractFacts, AgentOnlyAndEmptyAnswersGiveNothing) {
  const auto r = analyse({{'A', kNameQ}, {'A', "Hello? Are you there?"}});
  EXPECT_FALSE(r.facts.clientName);
  // Two agent lines in a row make two entries, each with an empty answer; the second does not
  // overwrite or join the first.
  ASSERT_EQ(r.qa.size(), 2u);
  EXPECT_EQ(r.qa[0].key, ordovan::analysis::QuestionKey::name);
  EXPECT_TRUE(r.qa[0].a.empty());
}

TEST(ExtractFacts, HostileInputsGiveAResult) {
  std::vector<std::pair<char, std::string>> many;
  // This makes 5000 lines with the same question throughout. Only the number in the answer
  // changes, so that names and dates have to be merged 2500 times.
  for (int i = 0; i < 2500; ++i) {
    many.push_back({'A', "Who was the other driver?"});
    many.push_back(
        {'C', "Her husband Tom Kessler " + std::to_string(i) + " was driving on March 3."});
  }
  const auto big = analyse(many);
  EXPECT_EQ(big.qa.size(), 2500u);
  // Each answer mentions March 3 with the same kind, so the 2500 mentions collapse into one date.
  EXPECT_EQ(big.dates.size(), 1u);

  std::string capitals;
  for (int i = 0; i < 10000; ++i)
    capitals += "Word" + std::string(1, static_cast<char>('a' + i % 26)) + " ";
  std::string digits(200000, '7');
  // About a million characters without a single word break, for patterns that would otherwise run
  // on to the next space.
  std::string noSpaces(1 << 20, 'x');
  std::string dogs;
  // The words open patterns that are never completed, such as "dog" without a bite or "went"
  // without a hospital. A search that scanned ahead from each of the 20000 starts would grow with
  // the square of the length.
  for (int i = 0; i < 20000; ++i) dogs += "dog went that's report      ";
  for (const std::string& key :
       {std::string(kNameQ), std::string("Who was the other driver?"),
        std::string("Do you have insurance?"), std::string("Did the police come?"),
        std::string("Have you seen a doctor?"), std::string("How can I help?")}) {
    // Each of the six questions sends the four texts down a different path, 24 runs in all.
    // Returning without a throw or a crash is the real check; the single pair in qa only confirms
    // that the answer was taken in.
    for (const std::string* answer : {&capitals, &digits, &noSpaces, &dogs}) {
      const auto r = ask(key, *answer);
      EXPECT_EQ(r.qa.size(), 1u);
    }
  }
  // Invalid UTF-8 is read as repaired text.
  const auto bad = ask(kNameQ, "My name is Owen\xFF Tillery");
  // The byte 0xFF cannot occur in UTF-8. What takes its place after the repair ends the name, so
  // Tillery is not picked up.
  EXPECT_EQ(bad.facts.clientName, "Owen");
}
