#include "analysis/answers.hpp"

#include <cstddef>
#include <iterator>

namespace ordovan::analysis {

namespace {

using text::PatternSource;
using text::Regex;

// Question keys in priority order; within one sentence the earlier row wins.
struct QuestionSource {
  QuestionKey key;
  const char* source;  // under the i flag
};

// The names of the keys, in the enumeration's order.
constexpr std::string_view kQuestionKeyNames[] = {
    "email",  "phone",     "name",      "custody",    "court",   "insurance", "witnesses",
    "police", "treatment", "injuries",  "otherParty", "counsel", "callback",  "immigration",
    "where",  "when",      "narrative", "confirm",    "other"};
static_assert(std::size(kQuestionKeyNames) == static_cast<std::size_t>(QuestionKey::other) + 1);

const std::vector<QuestionSource>& questionKeySources() {
  static const std::vector<QuestionSource> rows = {
      {QuestionKey::email, R"(\be-?mail\b)"},
      {QuestionKey::phone,
       R"(\b(phone number|number (to|where) (reach|we can reach)|best number|call you back at|callback number|number is best)\b)"},
      {QuestionKey::name,
       R"(\b(full name|your name|who am i speaking|spell your (last|first) name|may i have your name)\b)"},
      {QuestionKey::custody,
       R"(\b(in custody|in jail|detained|being held|arrested|locked up|bond)\b)"},
      {QuestionKey::court,
       R"(\b(court date|hearing|been served|served with|papers|deadline|notice to appear|letter from|received any (notice|letter))\b)"},
      {QuestionKey::insurance, R"(\binsur)"},
      {QuestionKey::witnesses,
       R"(\b(witness|anyone (else )?(see|saw)|saw what happened|see what happened)\b)"},
      {QuestionKey::police,
       R"(\b(police|crash report|accident report|report number|case number|officer)\b)"},
      {QuestionKey::treatment,
       R"(\b(doctor|hospital|medical (care|attention|treatment)|seen by|been treated|urgent care|emergency room|ambulance)\b)"},
      {QuestionKey::injuries, R"(\b(hurt|injur\w*|pain)\b)"},
      {QuestionKey::otherParty,
       R"(\b(other (driver|party|person|side|vehicle)|who (hit|else was involved|was involved|owns|owned)|owned the|opposing|up against|the other side|name of the (driver|company|business|store|owner)|which company)\b)"},
      {QuestionKey::counsel,
       R"(\b((another|other|a) (attorney|lawyer)|spoken (to|with) (a|any|another) (lawyer|attorney)|represented)\b)"},
      {QuestionKey::callback,
       R"(\b(best time|good time|when (can|should|could) (we|the attorney|someone|an attorney)|what time works)\b)"},
      {QuestionKey::immigration,
       R"(\b(immigration status|visa|came to the united states|entered the (united states|country))\b)"},
      {QuestionKey::where,
       R"(\b(where (did|was|were|is)|what (city|county|state)|which (city|county))\b)"},
      {QuestionKey::when,
       R"(\b(when did|when was|what (date|day)|when (it|this) happened|how long ago)\b)"},
      {QuestionKey::narrative,
       R"(\b(what happened|tell me (a little |a bit )?(about|what)|how can (i|we) help|what(['’ʼ]s| is) going on|what brings you|in your own words|describe)\b)"},
      {QuestionKey::confirm,
       R"(\b(is that (right|correct)|did i get (that|every)|read (that|it) back)\b)"},
  };
  return rows;
}

const PatternSource kSentenceBreak{"answers.sentenceBreak", R"((?<=[.?!])\s+)", "g"};

const Regex& sentenceBreak() {
  static const Regex r(kSentenceBreak.source, kSentenceBreak.flags);
  return r;
}

}  // namespace

std::string_view questionKeyName(QuestionKey key) {
  return kQuestionKeyNames[static_cast<std::size_t>(key)];
}

const std::vector<QuestionRow>& questionKeys() {
  static const std::vector<QuestionRow> keys = [] {
    std::vector<QuestionRow> out;
    for (const auto& row : questionKeySources()) out.push_back({row.key, Regex(row.source, "i")});
    return out;
  }();
  return keys;
}

const std::vector<text::PatternSource>& answerPatterns() {
  static const std::vector<PatternSource> all = [] {
    std::vector<PatternSource> out{kSentenceBreak};
    for (const auto& row : questionKeySources())
      out.push_back({"answers.question." + std::string(questionKeyName(row.key)), row.source, "i"});
    return out;
  }();
  return all;
}

std::vector<std::string> splitSentences(std::string_view text) {
  std::vector<std::string> out;
  for (auto& piece : sentenceBreak().split(text))
    if (!piece.empty()) out.push_back(std::move(piece));
  return out;
}

QuestionKey keyQuestion(std::string_view agentText) {
  const auto sentences = splitSentences(agentText);
  std::vector<const std::string*> kept;
  for (const auto& s : sentences)
    if (s.find('?') != std::string::npos) kept.push_back(&s);
  if (kept.empty())
    for (const auto& s : sentences) kept.push_back(&s);
  // The last question of a turn is the one the caller answers.
  for (auto it = kept.rbegin(); it != kept.rend(); ++it)
    for (const auto& row : questionKeys())
      if (row.pattern.test(**it)) return row.key;
  return QuestionKey::other;
}

std::vector<AnswerGroup> pairAnswers(const std::vector<TranscriptLine>& lines) {
  std::vector<AnswerGroup> groups;
  bool open = false;
  for (const auto& line : lines) {
    if (line.speaker == "agent") {
      groups.push_back({keyQuestion(line.text), line, {}});
      open = true;
      continue;
    }
    if (!open) {
      groups.push_back({QuestionKey::narrative, TranscriptLine{0, "agent", "", std::nullopt}, {}});
      open = true;
    }
    groups.back().a.push_back(line);
  }
  return groups;
}

std::string answerText(const AnswerGroup& group) {
  std::string out;
  for (std::size_t i = 0; i < group.a.size(); ++i) {
    if (i) out.push_back(' ');
    out += group.a[i].text;
  }
  return out;
}

Citation answerLines(const AnswerGroup& group) {
  Citation out;
  out.reserve(group.a.size());
  for (const auto& line : group.a) out.push_back(line.n);
  return out;
}

const std::vector<std::string>& answerRegexCorpus() {
  static const std::vector<std::string> corpus = {
      "Okay, got it. Is that right? And what is the best number to reach you?",
      "What happened? Were you hurt?\u00a0Did anyone see what happened?",
      "Can I get your E-Mail and callback number? Who am I speaking with?",
      "Are you uninsured or insured? Any injuries, injured, pain?",
      "Wait...what?!  Yes.\tNo!\u2028Maybe.",
      "Where did it happen, what county? When was it, how long ago?",
      "Tell me a little about what happened. What's going on? Did I get every detail?",
  };
  return corpus;
}

}  // namespace ordovan::analysis
