// Fact extraction: reads one call's transcript answer by answer (each by the rule of the question
// it answers) and returns the facts, parties, dates, practice area and deadline flags of the
// call, every statement cited to the transcript lines it came from. Pure; "now" is the call start.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "analysis/answers.hpp"
#include "records/json.hpp"
#include "records/records.hpp"
#include "text/regex.hpp"

namespace ordovan::analysis {

struct AnalysisResult {
  Facts facts;                     // always holds `injuries`; other fields only when found
  std::vector<Party> parties;      // without `id`: matter assembly numbers them
  std::vector<DateMention> dates;  // at most one per pair of date and kind
  std::string area = "other";      // practice-area key
  Citation areaCite;               // the narrative's lines, or empty
  bool governmentDefendant = false;
  bool federalDefendant = false;
  bool death = false;
  bool motorVehicle = false;
  std::vector<AnswerGroup> qa;  // the answer groups as paired, for qualification
  bool operator==(const AnalysisResult&) const = default;
};

// Throws text::ZoneError (text/calendar.hpp) when the zone name or the start instant is unusable;
// any transcript otherwise gives a result.
AnalysisResult extractFacts(const std::vector<TranscriptLine>& lines, std::string_view startedAt,
                            std::string_view timeZone);

// A pattern with the label (or severity, or state) it gives; `then`, when set, must match later
// on the same line as `pattern` (the row reads "pattern, anything, then"), which keeps the search
// linear where a single expression with ".*" between the parts would backtrack.
struct LabelledPattern {
  std::string_view pattern;
  std::string_view label;
  std::string_view then = {};
};

// Tried in order; the first matching row names the incident. Labels are part of the contract:
// matter assembly recognises the medical case by "Medical negligence".
const std::vector<LabelledPattern>& incidentTypes();
// Tried in order against one sentence; the label is "severe", "moderate" or "minor".
const std::vector<LabelledPattern>& injurySeverities();
// Tried in order against the location and narrative; the label is a two-letter state.
const std::vector<LabelledPattern>& stateHints();

// The label of a date kind ("incident" → "Incident"); empty when the kind is unknown.
std::string_view dateKindLabel(std::string_view kind);

// JSON form: facts, parties (without ids), dates, area, areaCite, the four flags, and qa as
// {key, q: the question's line number, a: the answer line numbers}.
Json analysisToJson(const AnalysisResult& result);

// Every pattern of this unit, for the differential test against ECMAScript, and answers that
// exercise them beyond the shared corpus.
const std::vector<text::PatternSource>& factPatterns();
const std::vector<std::string>& factRegexCorpus();

}  // namespace ordovan::analysis
