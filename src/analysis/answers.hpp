// Pairs a call's agent turns with the caller lines that answer them, and keys each turn by the
// question it asks, so that later readers can interpret an answer in the light of its question.
// Pure functions over TranscriptLines; nothing here looks beyond the lines it is given.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "records/records.hpp"
#include "text/regex.hpp"

namespace ordovan::analysis {

// One agent turn and the caller lines that follow it up to the next agent turn.
struct AnswerGroup {
  std::string key;                  // question key ("phone", "name", ..., "other")
  TranscriptLine q;                 // the asking line; n = 0 with empty text for the opening group
  std::vector<TranscriptLine> a;    // the answering caller lines, in transcript order
  bool operator==(const AnswerGroup&) const = default;
};

// One row of the question-key table: tried in table order, the first match wins.
struct QuestionKey {
  std::string key;
  text::Regex pattern;
};
const std::vector<QuestionKey>& questionKeys();

// Cuts at every run of white space that directly follows ".", "?" or "!"; the punctuation stays
// with its sentence and empty pieces are dropped.
std::vector<std::string> splitSentences(std::string_view text);

// The key of an agent turn: the last question asked decides; "other" when nothing matches.
std::string keyQuestion(std::string_view agentText);

// Groups in transcript order. Caller lines before the first agent line form one "narrative" group
// whose question is a blank agent line numbered 0.
std::vector<AnswerGroup> pairAnswers(const std::vector<TranscriptLine>& lines);

// The answer's texts joined by one space (empty when there are none).
std::string answerText(const AnswerGroup& group);
// The answer lines' numbers, in order.
Citation answerLines(const AnswerGroup& group);

// The patterns of this unit, for the differential test against ECMAScript.
const std::vector<text::PatternSource>& answerPatterns();
// Inputs that reach the corners of these patterns, for the same test.
const std::vector<std::string>& answerRegexCorpus();


}  // namespace ordovan::analysis
