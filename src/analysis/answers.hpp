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

// What an agent's turn asks for, in the question table's priority order; `other` when no row
// matches. A key the extractor dispatches on is a name the compiler checks, never a text.
enum class QuestionKey {
  email,
  phone,
  name,
  custody,
  court,
  insurance,
  witnesses,
  police,
  treatment,
  injuries,
  otherParty,
  counsel,
  callback,
  immigration,
  where,
  when,
  narrative,
  confirm,
  other
};
// The key as the analysis JSON writes it ("otherParty").
std::string_view questionKeyName(QuestionKey key);

// One agent turn and the caller lines that follow it up to the next agent turn.
struct AnswerGroup {
  QuestionKey key = QuestionKey::other;
  TranscriptLine q;               // the asking line; n = 0 with empty text for the opening group
  std::vector<TranscriptLine> a;  // the answering caller lines, in transcript order
  bool operator==(const AnswerGroup&) const = default;
};

// One row of the question-key table: tried in table order, the first match wins.
struct QuestionRow {
  QuestionKey key;
  text::Regex pattern;
};
const std::vector<QuestionRow>& questionKeys();

// Cuts at every run of white space that directly follows ".", "?" or "!"; the punctuation stays
// with its sentence and empty pieces are dropped.
std::vector<std::string> splitSentences(std::string_view text);

// The key of an agent turn: the last question asked decides; `other` when nothing matches.
QuestionKey keyQuestion(std::string_view agentText);

// Groups in transcript order. Caller lines before the first agent line form one `narrative` group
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
