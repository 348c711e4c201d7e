#include "analysis/summary.hpp"

#include <gtest/gtest.h>

#include "analysis/assemble.hpp"
#include "analysis/facts.hpp"

using namespace ordovan;
using namespace ordovan::analysis;

namespace {

AnalysisResult anaReyes() {
  AnalysisResult r;
  Facts& f = r.facts;
  f.clientName = "Ana Reyes";
  f.clientNameCite = Citation{2};
  f.phone = "(305) 555-0199";
  f.narrative = "I got rear-ended yesterday.";
  f.narrativeCite = Citation{4};
  f.location = "On I-95 near the Ives Dairy exit, Miami";
  f.locationCite = Citation{6};
  f.incidentType = "Rear-end collision";
  f.injuries = {{"yeah, my neck hurts and I have headaches.", "moderate", {8}},
                {"I broke my wrist.", "severe", {8}}};
  f.noTreatmentYet = true;
  f.treatmentCite = Citation{10};
  r.parties = {{"Ana Reyes", "client", "person", "(305) 555-0199", {}, {}, Citation{2}, "m-p1"},
               {"Progressive", "insurer (opposing)", "company", {}, {}, {}, Citation{12}, "m-p2"},
               {"State Farm", "insurer (client)", "company", {}, {}, {}, Citation{12}, "m-p3"}};
  r.dates = {{"incident", "2026-06-08", "Incident", "yesterday", {4}}};
  r.area = "personal-injury";
  return r;
}

}  // namespace

TEST(Summary, WritesTheFiveSentencesOfAHandAddedCall) {
  Intake intake;
  intake.source = "upload";
  intake.callerNumber = "(305) 555-0199";
  const auto parts = writeSummary(anaReyes(), intake, "2026-06-09", "9:07 PM");
  const std::vector<SummaryPart> expected = {
      {"Ana Reyes called the firm at 9:07 PM on Tuesday, June 9, 2026 from (305) 555-0199.", {2}},
      {"A rear-end collision on June 8, 2026 — On I-95 near the Ives Dairy exit, Miami.", {4}},
      {"Their carrier is Progressive.", {12}},
      {"Injuries, in the caller's words: \u201Cmy neck hurts and I have headaches.\u201D "
       "\u201CI broke my wrist.\u201D",
       {8}},
      {"No medical treatment yet.", {10}},
  };
  EXPECT_EQ(parts, expected);
}

TEST(Summary, WhatHappenedNeedsATypeOrANarrative) {
  AnalysisResult r;
  Intake intake;
  intake.source = "voice-line";
  auto parts = writeSummary(r, intake, "2026-06-09", "9:07 PM");
  ASSERT_EQ(parts.size(), 1u);
  EXPECT_EQ(parts[0].text, "A caller called the intake line at 9:07 PM on Tuesday, June 9, 2026.");
  r.facts.narrative = "Something happened.";
  parts = writeSummary(r, intake, "2026-06-09", "9:07 PM");
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(parts[1].text, "The matter.");
  r.facts.incidentType = "Intersection collision";
  EXPECT_EQ(writeSummary(r, intake, "2026-06-09", "9:07 PM")[1].text, "An intersection collision.");
}

TEST(Summary, PartsRecoveredFromStoredText) {
  Matter m;
  m.facts.clientNameCite = Citation{2};
  m.facts.narrativeCite = Citation{5, 4};
  m.facts.treatmentCite = Citation{9};
  m.dates = {{"incident", "2026-06-08", "Incident", "yesterday", {4, 3}}};
  m.parties = {
      {"Blue Heron Trucking, Inc", "opposing business", "company", {}, {}, {}, Citation{7}, ""}};
  m.summary =
      "Ana Reyes called the firm at 9:07 PM. A truck hit her. On the other side: Blue Heron "
      "Trucking, Inc (business). She said \u201Cit hurts.\u201D Treatment so far: none.";
  const auto parts = summaryPartsOf(m);
  ASSERT_EQ(parts.size(), 4u);
  EXPECT_EQ(parts[0].cite, (Citation{3, 4, 5}));  // "called the firm" is not the name sentence
  EXPECT_EQ(parts[1].cite, (Citation{3, 4, 5}));
  EXPECT_EQ(parts[2].cite, (Citation{7}));
  EXPECT_EQ(parts[3].text, "She said \u201Cit hurts.\u201D Treatment so far: none.");
  EXPECT_EQ(parts[3].cite, (Citation{9}));

  m.summaryParts = {{"Sample summary.", {}}};
  EXPECT_EQ(summaryPartsOf(m), m.summaryParts);
}

TEST(Summary, LabelsKeepCapitalisedWordsAndPlacesLoseTheirLastComma) {
  const struct {
    const char* label;
    const char* inSentence;
  } labels[] = {
      {"DUI arrest", "DUI arrest"},
      {"Rear-end collision", "rear-end collision"},
      {"Slip and fall (premises)", "slip and fall (premises)"},
      {"Hit by a USPS truck", "hit by a USPS truck"},
      {"A ER visit", "a ER visit"},
      {"Entry to the U.S.", "entry to the U.S."},
      {"\u00c9TAT civil", "\u00c9TAT civil"},
      {"", ""},
  };
  for (const auto& l : labels) EXPECT_EQ(labelInSentence(l.label), l.inSentence) << l.label;

  AnalysisResult r;
  Intake intake;
  r.facts.incidentType = "DUI arrest";
  r.facts.location = "On Broward Boulevard, Fort Lauderdale,";
  EXPECT_EQ(writeSummary(r, intake, "2026-06-09", "9:07 PM")[1].text,
            "A DUI arrest — On Broward Boulevard, Fort Lauderdale.");
  r.facts.location = "Fort Lauderdale ,. ";
  EXPECT_EQ(writeSummary(r, intake, "2026-06-09", "9:07 PM")[1].text,
            "A DUI arrest — Fort Lauderdale.");
  r.facts.location = ",";
  EXPECT_EQ(writeSummary(r, intake, "2026-06-09", "9:07 PM")[1].text, "A DUI arrest.");
}

TEST(Summary, ArticleAndMissingList) {
  EXPECT_EQ(articleFor("Intersection collision"), "An");
  EXPECT_EQ(articleFor("DUI arrest"), "A");
  EXPECT_EQ(articleFor(""), "A");

  Matter m;
  m.facts.clientName = "Ana Reyes";
  m.facts.email = "ana@example.com";
  m.conflicts.resize(3);
  m.conflicts[2].resolution = FlagResolution{"cleared", "ok", "Attorney", "x"};
  EXPECT_EQ(missingForCompletion(m),
            (std::vector<std::string>{"What happened", "2 conflict flags to clear or confirm"}));
  m.facts = Facts{};
  m.conflicts.resize(1);
  EXPECT_EQ(missingForCompletion(m),
            (std::vector<std::string>{"Client name", "A phone number or email", "What happened",
                                      "1 conflict flag to clear or confirm"}));
}

TEST(MatterTitle, PlaceRules) {
  struct Case {
    std::optional<std::string> name, type, location;
    std::string area, expected;
  } cases[] = {
      {"Ana Reyes", "Rear-end collision", "On I-95 near the Ives Dairy exit, Miami",
       "personal-injury", "Reyes — rear-end collision, Miami"},
      {std::nullopt, "Rear-end collision", std::nullopt, "personal-injury",
       "caller — rear-end collision"},
      {"Ana Reyes", "Slip and fall (premises)",
       "at the parking lot of the Dadeland Mall in Kendall", "personal-injury",
       "Reyes — slip and fall (premises)"},
      {"Ana  Reyes ", std::nullopt, "Main Street, Tampa, ", "family", "Reyes — family law, Tampa"},
      // Words written in capitals keep them; a generational suffix is not the surname.
      {"Ana Reyes", "DUI arrest", "the corner on The Mall", "criminal", "Reyes — DUI arrest, Mall"},
      {"Owen R. Tillery Jr", "Rear-end collision", std::nullopt, "personal-injury",
       "Tillery — rear-end collision"},
      {"Tessa Ann Marlowe III", std::nullopt, std::nullopt, "family", "Marlowe — family law"},
      {"Owen Tillery sr.", std::nullopt, std::nullopt, "family", "Tillery — family law"},
      {"Jr", std::nullopt, std::nullopt, "family", "Jr — family law"},
      {"Mar\u00eda Jos\u00e9 Ib\u00e1\u00f1ez", "Immigration detention", "Krome, ICE",
       "immigration", "Ib\u00e1\u00f1ez — immigration detention, ICE"},
  };
  for (const Case& c : cases) {
    Facts f;
    f.clientName = c.name;
    f.incidentType = c.type;
    f.location = c.location;
    EXPECT_EQ(matterTitle(f, c.area), c.expected);
  }
}
