#include "analysis/facts.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

#include "analysis/areas.hpp"
#include "analysis/contacts.hpp"
#include "analysis/names.hpp"
#include "analysis/party_names.hpp"
#include "analysis/spoken_dates.hpp"
#include "text/calendar.hpp"
#include "text/join.hpp"
#include "text/utf8.hpp"

namespace ordovan::analysis {

// ---------------------------------------------------------------------------------------------
// Pattern tables

const std::vector<LabelledPattern>& incidentTypes() {
  static const std::vector<LabelledPattern> rows = {
      {R"(\b(box truck|semi|18[- ]wheeler|tractor[- ]trailer|delivery truck|commercial truck)\b)",
       "Commercial truck collision"},
      {R"(\brear[- ]?ended\b)", "Rear-end collision"},
      {R"(\bt-?boned\b|\bran (a|the) red light\b)", "Intersection collision"},
      {R"(\bmotorcycle\b)", "Motorcycle collision"},
      {R"(\b(pedestrian|crossing the street|in the crosswalk)\b)", "Pedestrian struck by vehicle"},
      {R"(\b(car accident|crash|collision|hit my car|wreck)\b)", "Motor vehicle collision"},
      {R"(\b(slipped|slip and fall|tripped|fell)\b)", "Slip and fall (premises)"},
      // "dog", then "bit..." later on the line; or "bitten by".
      {R"(\bdog\b)", "Dog bite", R"(\bbit)"},
      {R"(\bbitten by\b)", "Dog bite"},
      {R"(\b(surgery|surgeon|misdiagnos\w*|wrong medication|malpractice)\b)", "Medical negligence"},
      {R"(\b(dui|dwi|driving under the influence)\b)", "DUI arrest"},
      {R"(\b(arrested|charged with)\b)", "Criminal charge"},
      {R"(\b(divorce|dissolution)\b)", "Dissolution of marriage"},
      {R"(\b(custody|timesharing|time-sharing|visitation)\b)", "Custody / timesharing"},
      {R"(\b(child support)\b)", "Child support"},
      {R"(\b(injunction|restraining order|domestic violence)\b)", "Domestic violence injunction"},
      {R"(\b(notice to appear|removal proceedings|deport)\b)", "Removal proceedings"},
      {R"(\b(detained by (ice|immigration)|ice (picked|detained|took))\b)",
       "Immigration detention"},
      {R"(\basylum\b)", "Asylum"},
      {R"(\bgreen card|adjustment of status\b)", "Adjustment of status"},
      {R"(\b(fired|terminated)\b)", "Termination of employment"},
      {R"(\bevict)", "Eviction"},
  };
  return rows;
}

const std::vector<LabelledPattern>& injurySeverities() {
  static const std::vector<LabelledPattern> rows = {
      {R"(\b(died|passed away|killed|fatal)\b)", "severe"},
      {R"(\b(broke|broken|fractur\w*|surgery|admitted|hospitali[sz]ed|icu|intensive care|concussion|head injury|brain|paraly\w*|amputat\w*|internal bleeding|unconscious|knocked out)\b)",
       "severe"},
      {R"(\b(whiplash|neck|back|spine|shoulder|knee|hip|wrist|herniat\w*|disc|stitches|sprain\w*|torn|numb\w*|tingling|headaches?|dizz\w*|burns?)\b)",
       "moderate"},
      {R"(\b(bruis\w*|sore|scratch\w*|scrape\w*|shaken up|minor)\b)", "minor"},
  };
  return rows;
}

const std::vector<LabelledPattern>& stateHints() {
  static const std::vector<LabelledPattern> rows = {
      {R"(\b(florida|fla\.?|miami|dade|broward|palm beach|fort lauderdale|ft\.? lauderdale|hialeah|doral|kendall|homestead|orlando|tampa|jacksonville|tallahassee|naples|i-?95 in (miami|broward)|hollywood, fl|pembroke pines|coral gables)\b)",
       "FL"},
      {R"(\b(georgia|atlanta)\b)", "GA"},
      {R"(\b(new york|brooklyn|queens|manhattan)\b)", "NY"},
      {R"(\b(texas|houston|dallas|austin)\b)", "TX"},
      {R"(\b(california|los angeles|san diego)\b)", "CA"},
      {R"(\b(alabama)\b)", "AL"},
      {R"(\b(north carolina|charlotte)\b)", "NC"},
      {R"(\b(new jersey|newark)\b)", "NJ"},
  };
  return rows;
}

namespace {

// The unit's single patterns, by name. Two rules read "a word, anything on the same line, then
// another word"; they are split into their two parts (…First, …Then) and joined by
// `followedOnLine`, so that no search backtracks over the rest of a long line for every start.
enum Pat : std::size_t {
  NameCut,    // the word that's / it's spelled / spelled, and (on its line) all after it
  NameIntro,  // "my name is", "this is", "I'm"... and up to three capitalised words
  NameWordCapital,
  WhiteSpace,
  WhereLead,
  InjurySkip,
  InjuryLead,
  TreatmentWentFirst,
  TreatmentWentThen,
  ClientCarrierWords,
  OtherCarrierWords,
  ClaimNumber,
  ReportNumber,
  PoliceAgency,
  CustodyYes,
  StartsNo,
  CounselNo,
  DateServed,
  DateJudgeRuled,
  DateCourt,
  DateDecision,
  DateEntry,
  DateNotice,
  DateArrest,
  DateTreatment,
  DateFutureCue,
  DatePastCue,
  EmailUnconfirmed,
  CustodyCaller,
  CustodyGroup,
  MinorWords,
  MinorAge,
  DeathInjury,
  DeathCaller,
  Government,
  Federal,
  Negation,
  MotorVehicle,
  PatCount
};

struct SinglePattern {
  Pat id;
  const char* name;
  const char* source;
  const char* flags;
};

const SinglePattern kSingles[] = {
    {NameCut, "nameCut", R"(\b(that['’ʼ]?s|it['’ʼ]?s spelled|spelled)\b)", "i"},
    {NameIntro, "nameIntro",
     R"(\b(?:[Mm]y name is|[Nn]ame['’ʼ]?s|[Tt]his is|[Ii]t['’ʼ]?s|[Ii]['’ʼ]?m|[Ii] am)\s+(\p{Lu}[\w\p{Lu}\p{Ll}\p{M}'’ʼ-]+(?:\s+(?:(?:de la|de|del|van|von|da|di|le|la|mc|st\.)\s*)?\p{Lu}[\w\p{Lu}\p{Ll}\p{M}'’ʼ-]+){0,2}))",
     "u"},
    {NameWordCapital, "nameWordCapital", R"(^\p{Lu})", "u"},
    {WhiteSpace, "whiteSpace", R"(\s+)", ""},
    {WhereLead, "whereLead", R"(^(it was|it happened|this was|we were|i was)\s+)", "i"},
    {InjurySkip, "injurySkip", R"(^\s*(no|not)\b)", "i"},
    {InjuryLead, "injuryLead", R"(^(yeah|yes|um|uh|well)[, ]+)", "i"},
    {TreatmentWentFirst, "treatmentWentFirst", R"(\b(went|go|taken|took)\b)", "i"},
    {TreatmentWentThen, "treatmentWentThen", R"(\b(hospital|er|emergency|urgent care)\b)", "i"},
    {ClientCarrierWords, "clientCarrierWords", R"(\b(my|i have|i['’ʼ]?ve got|we have|our|mine)\b)",
     ""},
    {OtherCarrierWords, "otherCarrierWords",
     R"(\b(their|his|her|the company['’ʼ]?s|the truck['’ʼ]?s|they|the other)\b)", ""},
    {ClaimNumber, "claimNumber", R"(claim(?: number)?\s*(?:is|was|:)?\s*([A-Z0-9-]{5,}))", "i"},
    {ReportNumber, "reportNumber",
     R"(\b(?:report|case)(?: number)?\s*(?:is|was|:)?\s*([A-Z0-9-]{5,}))", "i"},
    {PoliceAgency, "policeAgency",
     R"(\b(Florida Highway Patrol|FHP|Miami-Dade Police|Miami Police|Broward Sheriff['’ʼ]?s Office|BSO|[A-Z][a-z]+ Police Department|[A-Z][a-z]+ County Sheriff))",
     ""},
    {CustodyYes, "custodyYes", R"(\b(yes|yeah|he is|she is|they are|he['’ʼ]?s|she['’ʼ]?s|still)\b)",
     "i"},
    {StartsNo, "startsNo", R"(^\s*no\b)", "i"},
    {CounselNo, "counselNo", R"(^\s*(no|nope|not)\b)", "i"},
    {DateServed, "dateServed", R"(\bserved|papers\b)", ""},
    {DateJudgeRuled, "dateJudgeRuled", R"(\bjudge ruled\b)", ""},
    {DateCourt, "dateCourt", R"(\b(court|hearing|arraignment|judge)\b)", ""},
    {DateDecision, "dateDecision", R"(\b(decision|ordered|denied|judge ruled)\b)", ""},
    {DateEntry, "dateEntry", R"(\b(entered|came to the (us|united states)|arrived)\b)", ""},
    {DateNotice, "dateNotice", R"(\b(letter|notice)\b)", ""},
    {DateArrest, "dateArrest", R"(\barrest)", ""},
    {DateTreatment, "dateTreatment", R"(\b(doctor|hospital|er|urgent care|clinic|chiro)\b)", ""},
    {DateFutureCue, "dateFutureCue",
     R"(\b(will|going to|gonna|scheduled|upcoming|coming up|supposed to|set for|due)\b|['’ʼ]ll\b)",
     ""},
    {DatePastCue, "datePastCue",
     R"(\b(was|were|did|happened|had|got|went|came|left|started|ago)\b)", ""},
    {EmailUnconfirmed, "emailUnconfirmed",
     R"(\b(email needs confirmation|not sure how to spell|don['’ʼ]?t have (an )?email)\b)", "i"},
    {CustodyCaller, "custodyCaller",
     R"(\b(still in jail|in custody|being held|detained (at|by)|locked up)\b)", "i"},
    {CustodyGroup, "custodyGroup",
     R"(\b(still in jail|in custody|being held|detained|locked up)\b)", "i"},
    {MinorWords, "minorWords", R"(\b(my (son|daughter|kid|child|children|kids)|minor|years old)\b)",
     "i"},
    {MinorAge, "minorAge",
     R"(\b(1[0-7]|0?\d|two|three|four|five|six|seven|eight|nine|ten|eleven|twelve|thirteen|fourteen|fifteen|sixteen|seventeen)[- ]years?[- ]old\b)",
     "i"},
    {DeathInjury, "deathInjury", R"(\b(died|passed away|killed|fatal)\b)", "i"},
    {DeathCaller, "deathCaller", R"(\b(was killed|died in|passed away (after|from|because))\b)",
     "i"},
    {Government, "government",
     R"(\b(city of|county|miami-dade transit|metrobus|school board|school bus|police (car|cruiser|vehicle)|sheriff|state of florida|fdot|department of transportation|public works)\b)",
     "i"},
    {Federal, "federal",
     R"(\b(usps|postal (service|truck)|mail truck|post office|federal|va hospital|veterans affairs)\b)",
     "i"},
    {Negation, "negation",
     R"(\b(no|nope|not yet|haven['’ʼ]?t|have not|didn['’ʼ]?t|did not|none|nobody|no one|never)\b)",
     "i"},
    {MotorVehicle, "motorVehicle",
     R"(\b(car|truck|vehicle|driver|drove|driving|motorcycle|bus|rear[- ]?ended|t-?boned|crash|collision|i-?\d+|highway|turnpike)\b)",
     "i"},
};
static_assert(std::size(kSingles) == PatCount, "one row per pattern name");

const text::Regex& re(Pat p) {
  static const std::vector<text::Regex> compiled = [] {
    std::vector<text::Regex> out;
    out.reserve(PatCount);
    for (std::size_t i = 0; i < PatCount; ++i) {
      if (kSingles[i].id != i) throw std::logic_error("pattern rows out of order");
      out.emplace_back(kSingles[i].source, kSingles[i].flags);
    }
    return out;
  }();
  return compiled[p];
}

struct CompiledLabelled {
  text::Regex pattern;
  std::optional<text::Regex> then;
  std::string label;
};

std::vector<CompiledLabelled> compileRows(const std::vector<LabelledPattern>& rows) {
  std::vector<CompiledLabelled> out;
  for (const LabelledPattern& row : rows) {
    CompiledLabelled c{text::Regex(row.pattern, "i"), std::nullopt, std::string(row.label)};
    if (!row.then.empty()) c.then.emplace(row.then, "i");
    out.push_back(std::move(c));
  }
  return out;
}

const std::vector<CompiledLabelled>& compiledIncidents() {
  static const auto rows = compileRows(incidentTypes());
  return rows;
}
const std::vector<CompiledLabelled>& compiledSeverities() {
  static const auto rows = compileRows(injurySeverities());
  return rows;
}
const std::vector<CompiledLabelled>& compiledStates() {
  static const auto rows = compileRows(stateHints());
  return rows;
}

// ---------------------------------------------------------------------------------------------
// Text helpers

bool isContinuation(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Byte offset n characters before byte offset b (or 0).
std::size_t backChars(std::string_view s, std::size_t b, std::size_t n) {
  while (n > 0 && b > 0) {
    --b;
    while (b > 0 && isContinuation(s[b])) --b;
    --n;
  }
  return b;
}

// Byte offset n characters after byte offset b (or the end).
std::size_t forwardChars(std::string_view s, std::size_t b, std::size_t n) {
  while (n > 0 && b < s.size()) {
    ++b;
    while (b < s.size() && isContinuation(s[b])) ++b;
    --n;
  }
  return b;
}

// Maps character indices to byte offsets, walking forward from the last answer so that a run of
// increasing indices costs one pass over the text.
class CharCursor {
 public:
  explicit CharCursor(std::string_view s) : s_(s) {}
  std::size_t byteAt(std::size_t charIndex) {
    if (charIndex < char_) char_ = byte_ = 0;
    while (char_ < charIndex && byte_ < s_.size()) {
      byte_ = forwardChars(s_, byte_, 1);
      ++char_;
    }
    return byte_;
  }

 private:
  std::string_view s_;
  std::size_t char_ = 0;
  std::size_t byte_ = 0;
};

bool isLineTerminatorAt(std::string_view s, std::size_t i, std::size_t& width) {
  if (s[i] == '\n' || s[i] == '\r') {
    width = 1;
    return true;
  }
  // U+2028 and U+2029: E2 80 A8 / E2 80 A9.
  if (static_cast<unsigned char>(s[i]) == 0xE2 && i + 2 < s.size() &&
      static_cast<unsigned char>(s[i + 1]) == 0x80 &&
      (static_cast<unsigned char>(s[i + 2]) == 0xA8 ||
       static_cast<unsigned char>(s[i + 2]) == 0xA9)) {
    width = 3;
    return true;
  }
  return false;
}

// The text as the line it ends with: everything after the last line terminator. "." never
// crosses a line terminator, so "…$" can only match there.
std::size_t lastLineStart(std::string_view s) {
  std::size_t start = 0;
  for (std::size_t i = 0, w = 0; i < s.size(); ++i)
    if (isLineTerminatorAt(s, i, w)) start = i + w;
  return start;
}

// "first.*then": the first part matches and, later on the same line, the second does. Checking
// only the first hit of `first` on each line is enough, because any later hit on that line leaves
// less of the line for `then`.
bool followedOnLine(const text::Regex& first, const text::Regex& then, std::string_view s) {
  std::size_t lineStart = 0;
  for (std::size_t i = 0, w = 0; i <= s.size(); ++i) {
    const bool end = i == s.size();
    if (!end && !isLineTerminatorAt(s, i, w)) continue;
    const std::string_view line = s.substr(lineStart, i - lineStart);
    if (auto m = first.exec(line)) {
      if (then.test(line.substr(m->byteEnd()))) return true;
    }
    if (end) break;
    lineStart = i + w;
    i += w - 1;
  }
  return false;
}

bool rowMatches(const CompiledLabelled& row, std::string_view s) {
  if (!row.then) return row.pattern.test(s);
  return followedOnLine(row.pattern, *row.then, s);
}

const CompiledLabelled* firstRow(const std::vector<CompiledLabelled>& rows, std::string_view s) {
  for (const CompiledLabelled& row : rows)
    if (rowMatches(row, s)) return &row;
  return nullptr;
}

std::string withoutTrailing(std::string s, char c) {
  if (!s.empty() && s.back() == c) s.pop_back();
  return s;
}

std::string firstSentence(std::string_view answer) {
  const auto sentences = splitSentences(answer);
  return sentences.empty() ? std::string(answer) : sentences.front();
}

bool containsAny(std::string_view haystack, std::initializer_list<std::string_view> needles) {
  for (std::string_view n : needles)
    if (haystack.find(n) != std::string_view::npos) return true;
  return false;
}

// Valid UTF-8 in every line, so that character positions agree across every finder.
std::vector<TranscriptLine> repaired(const std::vector<TranscriptLine>& lines) {
  std::vector<TranscriptLine> out = lines;
  for (TranscriptLine& l : out)
    if (!text::isValidUtf8(l.text)) l.text = text::repairUtf8(l.text);
  return out;
}

// ---------------------------------------------------------------------------------------------
// The extractor's working state

// Each kind of date with its label and the way from the call that a phrase naming it looks
// ("Tuesday" of an accident is the Tuesday before the call, of a hearing the one after). A date
// mentioned of no known kind takes its way from the question it answers, read by the same kind
// tests, and else from the tense of the words around it; with neither it names no day in a form
// that needs one.
struct DateKind {
  std::string_view kind;
  std::string_view label;
  DateDirection direction;
};
constexpr DateKind kDateKinds[] = {
    {"incident", "Incident", DateDirection::past},
    {"treatment", "Treatment", DateDirection::past},
    {"notice", "Notice received", DateDirection::past},
    {"arrest", "Arrest", DateDirection::past},
    {"court", "Court date", DateDirection::future},
    {"service", "Served with papers", DateDirection::past},
    {"decision", "Decision", DateDirection::past},
    {"entry", "Entry to the U.S.", DateDirection::past},
    {"other", "Date mentioned", DateDirection::unknown},
};

DateDirection directionOfKind(std::string_view kind) {
  for (const DateKind& k : kDateKinds)
    if (k.kind == kind) return k.direction;
  return DateDirection::unknown;
}

class Extractor {
 public:
  Extractor(const text::ZonedParts& call) : call_(call) {}

  AnalysisResult run(std::vector<AnswerGroup> groups, const std::vector<TranscriptLine>& lines);

 private:
  // Adds the party, or merges it into one with the same name ignoring case, or (same kind) one
  // whose name contains it or is contained in it.
  void addParty(Party p);

  void readName(const std::string& answer, const Citation& cite);
  void readInjuries(const std::string& answer, const Citation& cite);
  void readTreatment(const std::string& answer, const Citation& cite);
  void readOtherParty(const std::string& answer, const Citation& cite);
  void readInsurance(const std::string& answer, const Citation& cite);
  void readPolice(const std::string& answer, const Citation& cite);
  void readWitnesses(const std::string& answer, const Citation& cite);
  void readCustody(const std::string& answer, const Citation& cite);
  void readCounsel(const std::string& answer, const Citation& cite);
  void readDates(QuestionKey key, const std::string& question, const std::string& answer,
                 const Citation& cite);
  void complete(const std::vector<AnswerGroup>& groups, const std::string& callerText);

  // What merging and de-duplication need to know without rescanning the lists they guard.
  struct Merged {
    std::unordered_set<int> lines;  // the party's cite, once something was merged into it
    std::size_t lastGroup = 0;      // the answer group whose lines it holds already
  };

  text::ZonedParts call_;
  AnalysisResult r_;
  std::size_t group_ = 0;  // the answer group being read; its lines are the citation at hand
  PartyNameIndex partyNames_;
  std::vector<Merged> merged_;  // parallel to r_.parties
  std::optional<std::size_t> lastOpposingOrSpouse_;
  std::unordered_set<std::string> injuryTexts_;
  std::unordered_set<std::string> dateKeys_;  // date and kind of every mention kept
};

void Extractor::addParty(Party p) {
  const std::string lower = text::toLower(p.name);
  if (const auto i = partyNames_.firstMatch(lower, p.kind)) {
    Party& q = r_.parties[*i];
    Merged& m = merged_[*i];
    if (!q.cite) q.cite.emplace();
    Citation& cite = *q.cite;
    // Every party added while one group is read carries that group's lines, so a second merge
    // from the same group adds nothing.
    if (p.cite && m.lastGroup != group_) {
      if (m.lines.empty()) m.lines.insert(cite.begin(), cite.end());
      for (int n : *p.cite)
        if (m.lines.insert(n).second) cite.push_back(n);
      m.lastGroup = group_;
    }
    if (!q.phone && p.phone) q.phone = p.phone;
    if (!q.note && p.note) q.note = p.note;
    return;
  }
  partyNames_.add(lower, p.kind, r_.parties.size());
  if (p.role.rfind("opposing", 0) == 0 || p.role == "spouse")
    lastOpposingOrSpouse_ = r_.parties.size();
  r_.parties.push_back(std::move(p));
  merged_.push_back(Merged{{}, group_});  // its lines are this group's
}

Party makeParty(std::string name, std::string_view role, std::string_view kind,
                const Citation& cite) {
  Party p;
  p.name = std::move(name);
  p.role = std::string(role);
  p.kind = std::string(kind);
  p.cite = cite;
  return p;
}

void Extractor::readName(const std::string& answer, const Citation& cite) {
  std::string_view kept = answer;
  const std::size_t lineStart = lastLineStart(answer);
  if (auto cut = re(NameCut).exec(kept.substr(lineStart)))
    kept = kept.substr(0, lineStart + cut->byteIndex);

  std::string name;
  if (auto m = re(NameIntro).exec(kept)) {
    name = m->group(1);
  } else if (auto people = extractPersonNames(kept); !people.empty()) {
    name = people.front().name;
  } else {
    std::string plain;
    for (char c : kept)
      if (c != '.' && c != ',' && c != '!') plain += c;
    std::vector<std::string> words;
    for (const std::string& w : re(WhiteSpace).split(text::trim(plain))) {
      if (words.size() == 3) break;
      if (re(NameWordCapital).test(w) && !isNameStopWord(w)) words.push_back(w);
    }
    name = text::join(words, " ");
  }
  if (name.empty() || r_.facts.clientName) return;
  // A name hit can end in a middle initial once a trailing stop word is dropped.
  if (name.back() == '.' || name.back() == ',') name.pop_back();
  r_.facts.clientName = name;
  r_.facts.clientNameCite = cite;
}

void Extractor::readInjuries(const std::string& answer, const Citation& cite) {
  for (const std::string& sentence : splitSentences(answer)) {
    if (re(InjurySkip).test(sentence)) continue;
    const CompiledLabelled* row = firstRow(compiledSeverities(), sentence);
    if (!row) continue;
    const std::string text = std::string(text::trim(re(InjuryLead).replace(sentence, "")));
    injuryTexts_.insert(text);
    r_.facts.injuries.push_back(Injury{text, row->label, cite});
  }
}

void Extractor::readTreatment(const std::string& answer, const Citation& cite) {
  const std::string first = firstSentence(answer);
  if (re(Negation).test(first) &&
      !followedOnLine(re(TreatmentWentFirst), re(TreatmentWentThen), first))
    r_.facts.noTreatmentYet = true;
  r_.facts.treatment = answer;
  r_.facts.treatmentCite = cite;
  // What the caller says about treatment often names the worst injury; a sentence is not screened
  // for a leading "no" here, since "No, I wasn't admitted" still tells of a hospital.
  for (const std::string& sentence : splitSentences(answer)) {
    for (const CompiledLabelled& row : compiledSeverities()) {
      if (row.label != "severe" || !rowMatches(row, sentence)) continue;
      if (injuryTexts_.contains(sentence)) continue;
      std::string text(text::trim(sentence));
      injuryTexts_.insert(text);
      r_.facts.injuries.push_back(Injury{std::move(text), "severe", cite});
    }
  }
}

void Extractor::readOtherParty(const std::string& answer, const Citation& cite) {
  for (const NameHit& hit : extractCompanies(answer))
    addParty(makeParty(hit.name, "opposing business", "company", cite));
  CharCursor cursor(answer);
  for (const NameHit& hit : extractPersonNames(answer)) {
    // The words just before a name say who the person is. Plain substring tests: "ex" is found
    // inside "next" too.
    const std::size_t at = cursor.byteAt(hit.index);
    const std::size_t from = backChars(answer, at, 60);
    const std::string window = text::toLower(std::string_view(answer).substr(from, at - from));
    std::string_view role = "opposing party";
    if (containsAny(window, {"driver", "driving"}))
      role = "opposing driver";
    else if (containsAny(window, {"husband", "wife", "ex", "spouse", "partner"}))
      role = "spouse";
    else if (containsAny(window, {"boss", "manager", "supervisor"}))
      role = "employer";
    addParty(makeParty(hit.name, role, "person", cite));
  }
  // The most recent opposing party or spouse of the whole list; merging never moves a party
  // nor changes its role, so that is the last one appended.
  for (const std::string& phone : extractPhones(answer)) {
    if (!lastOpposingOrSpouse_) break;
    Party& p = r_.parties[*lastOpposingOrSpouse_];
    if (!p.phone) p.phone = phone;
  }
}

void Extractor::readInsurance(const std::string& answer, const Citation& cite) {
  for (const std::string& sentence : splitSentences(answer)) {
    const auto carriers = extractInsurers(sentence);
    if (carriers.empty()) continue;
    const std::string lower = text::toLower(sentence);
    // A word of the caller's own ("my", "we have"...) anywhere before the carrier. A carrier
    // begins a word, so no such word can end right at it: a match that ends at or before the
    // carrier in the whole sentence is one in the text before it.
    std::size_t firstOwnEnd = std::string::npos;
    for (const text::Match& m : re(ClientCarrierWords).matchAll(lower))
      firstOwnEnd = std::min(firstOwnEnd, m.byteEnd());
    CharCursor cursor(lower);
    for (const NameHit& carrier : carriers) {
      const std::size_t at = cursor.byteAt(carrier.index);
      const std::size_t from = backChars(lower, at, 40);
      const bool own = firstOwnEnd <= at &&
                       !re(OtherCarrierWords).test(std::string_view(lower).substr(from, at - from));
      addParty(makeParty(carrier.name, own ? "insurer (client)" : "insurer (opposing)", "company",
                         cite));
    }
    if (auto claim = re(ClaimNumber).exec(sentence); claim && !r_.parties.empty())
      r_.parties.back().note = "Claim " + claim->group(1);
  }
}

void Extractor::readPolice(const std::string& answer, const Citation& cite) {
  if (re(Negation).test(firstSentence(answer))) return;
  std::vector<std::string> parts;
  if (auto agency = re(PoliceAgency).exec(answer)) parts.push_back(agency->group(1));
  if (auto number = re(ReportNumber).exec(answer)) parts.push_back("report " + number->group(1));
  r_.facts.policeReport = parts.empty() ? answer : text::join(parts, ", ");
  r_.facts.policeReportCite = cite;
}

void Extractor::readWitnesses(const std::string& answer, const Citation& cite) {
  if (re(Negation).test(text::charSlice(firstSentence(answer), 0, 12))) return;
  const auto phones = extractPhones(answer);
  const auto people = extractPersonNames(answer);
  for (std::size_t k = 0; k < people.size(); ++k) {
    Party p = makeParty(people[k].name, "witness", "person", cite);
    if (k < phones.size()) p.phone = phones[k];
    addParty(std::move(p));
  }
}

void Extractor::readCustody(const std::string& answer, const Citation& cite) {
  const std::string head = text::charSlice(firstSentence(answer), 0, 40);
  if (re(CustodyYes).test(head) && !re(StartsNo).test(head)) {
    r_.facts.custody = true;
    r_.facts.custodyCite = cite;
  }
}

void Extractor::readCounsel(const std::string& answer, const Citation& cite) {
  if (re(CounselNo).test(answer)) return;
  r_.facts.priorCounsel = answer;
  r_.facts.priorCounselCite = cite;
  for (const NameHit& hit : extractPersonNames(answer))
    addParty(makeParty(hit.name, "prior counsel", "person", cite));
}

// The kind of the date whose surrounding words (lower-cased) are `window`, in an answer to a
// question of the given key.
std::string_view kindOfDate(const std::string& window, QuestionKey key) {
  if (re(DateServed).test(window)) return "service";
  // A ruling is a decision even though a judge gave it: the appeal clock runs from it.
  if (re(DateJudgeRuled).test(window)) return "decision";
  if (re(DateCourt).test(window)) return "court";
  if (re(DateDecision).test(window)) return "decision";
  if (re(DateEntry).test(window)) return "entry";
  if (re(DateNotice).test(window)) return "notice";
  if (re(DateArrest).test(window) || key == QuestionKey::custody) return "arrest";
  if (key == QuestionKey::treatment || re(DateTreatment).test(window)) return "treatment";
  if (key == QuestionKey::when || key == QuestionKey::narrative) return "incident";
  return "other";
}

// The way a date of the kind "other" looks: that of the kind the question's own words give,
// else the tense of the question and the words around the date.
DateDirection directionFromContext(const std::string& question, const std::string& window) {
  const DateDirection asked = directionOfKind(kindOfDate(question, QuestionKey::other));
  if (asked != DateDirection::unknown) return asked;
  const std::string words = question + " " + window;
  const bool ahead = re(DateFutureCue).test(words);
  const bool back = re(DatePastCue).test(words);
  if (ahead == back) return DateDirection::unknown;
  return ahead ? DateDirection::future : DateDirection::past;
}

void Extractor::readDates(QuestionKey key, const std::string& question, const std::string& answer,
                          const Citation& cite) {
  CharCursor cursor(answer);
  std::optional<std::string> questionLower;
  // The kind and way of each window read so far: an answer that says one phrase over and over
  // gives the same windows again.
  struct Read {
    std::string_view kind;
    DateDirection direction;
  };
  std::unordered_map<std::string, Read> reads;
  for (const SpokenDateFind& m : findSpokenDates(answer, call_.date, call_.dow)) {
    const std::size_t at = cursor.byteAt(m.index);
    const std::size_t from = backChars(answer, at, 50);
    const std::size_t to = forwardChars(answer, std::min(answer.size(), at + m.spoken.size()), 30);
    const std::string window = text::toLower(std::string_view(answer).substr(from, to - from));
    // Most phrases name their day whatever the way; the question is read only for one that does
    // not.
    const bool needsWay = m.past != m.unknown || m.future != m.unknown;
    std::string seen = window + (needsWay ? '\1' : '\0');
    auto known = reads.find(seen);
    if (known == reads.end()) {
      const std::string_view kind = kindOfDate(window, key);
      DateDirection direction = directionOfKind(kind);
      if (direction == DateDirection::unknown && needsWay) {
        if (!questionLower) questionLower = text::toLower(question);
        direction = directionFromContext(*questionLower, window);
      }
      known = reads.emplace(std::move(seen), Read{kind, direction}).first;
    }
    const std::string_view kind = known->second.kind;
    const DateDirection direction = known->second.direction;
    const std::optional<std::string>& date = m.dateFor(direction);
    if (!date) continue;
    if (!dateKeys_.insert(*date + "|" + std::string(kind)).second) continue;
    r_.dates.push_back(
        DateMention{std::string(kind), *date, std::string(dateKindLabel(kind)), m.spoken, cite});
  }
}

AnalysisResult Extractor::run(std::vector<AnswerGroup> groups,
                              const std::vector<TranscriptLine>& lines) {
  std::vector<std::string> callerTexts;
  for (const TranscriptLine& l : lines)
    if (l.speaker == "caller") callerTexts.push_back(l.text);
  const std::string callerText = text::join(callerTexts, " ");

  Facts& f = r_.facts;
  for (group_ = 0; group_ < groups.size(); ++group_) {
    const AnswerGroup& g = groups[group_];
    const std::string answer = answerText(g);
    if (answer.empty()) continue;
    const Citation cite = answerLines(g);
    const QuestionKey key = g.key;
    switch (key) {
      case QuestionKey::name:
        readName(answer, cite);
        break;
      case QuestionKey::phone:
        if (auto phones = extractPhones(answer); !phones.empty()) {
          f.phone = phones.front();
          f.phoneCite = cite;
        }
        break;
      case QuestionKey::email:
        if (auto emails = extractEmails(answer); !emails.empty()) {
          f.email = emails.front();
          f.emailCite = cite;
        }
        break;
      case QuestionKey::narrative: {
        f.narrative = f.narrative ? *f.narrative + " " + answer : answer;
        Citation all = f.narrativeCite.value_or(Citation{});
        all.insert(all.end(), cite.begin(), cite.end());
        f.narrativeCite = std::move(all);
        break;
      }
      case QuestionKey::where:
        f.location = withoutTrailing(re(WhereLead).replace(answer, ""), '.');
        f.locationCite = cite;
        break;
      case QuestionKey::injuries:
        readInjuries(answer, cite);
        break;
      case QuestionKey::treatment:
        readTreatment(answer, cite);
        break;
      case QuestionKey::otherParty:
        readOtherParty(answer, cite);
        break;
      case QuestionKey::insurance:
        readInsurance(answer, cite);
        break;
      case QuestionKey::police:
        readPolice(answer, cite);
        break;
      case QuestionKey::witnesses:
        readWitnesses(answer, cite);
        break;
      case QuestionKey::custody:
        readCustody(answer, cite);
        break;
      case QuestionKey::counsel:
        readCounsel(answer, cite);
        break;
      case QuestionKey::callback:
        f.callback = withoutTrailing(answer, '.');
        f.callbackCite = cite;
        break;
      // Read only for their dates, or through the whole call.
      case QuestionKey::court:
      case QuestionKey::immigration:
      case QuestionKey::when:
      case QuestionKey::confirm:
      case QuestionKey::other:
        break;
    }
    readDates(key, g.q.text, answer, cite);
  }
  complete(groups, callerText);
  r_.qa = std::move(groups);
  return std::move(r_);
}

void Extractor::complete(const std::vector<AnswerGroup>& groups, const std::string& callerText) {
  Facts& f = r_.facts;
  if (!f.phone) {
    for (const AnswerGroup& g : groups) {
      if (g.key == QuestionKey::otherParty || g.key == QuestionKey::witnesses) continue;
      if (auto phones = extractPhones(answerText(g)); !phones.empty()) {
        f.phone = phones.front();
        f.phoneCite = answerLines(g);
        break;
      }
    }
  }
  if (!f.email) {
    for (const AnswerGroup& g : groups) {
      if (auto emails = extractEmails(answerText(g)); !emails.empty()) {
        f.email = emails.front();
        f.emailCite = answerLines(g);
        break;
      }
    }
  }
  for (const AnswerGroup& g : groups) {
    if (g.key != QuestionKey::email) continue;
    if (re(EmailUnconfirmed).test(answerText(g))) f.emailUnconfirmed = true;
    break;
  }
  // Businesses and carriers named in the story are on the other side unless already known.
  for (group_ = 0; group_ < groups.size(); ++group_) {
    const AnswerGroup& g = groups[group_];
    if (g.key != QuestionKey::narrative && g.key != QuestionKey::when &&
        g.key != QuestionKey::where)
      continue;
    const std::string answer = answerText(g);
    const Citation cite = answerLines(g);
    for (const NameHit& hit : extractCompanies(answer))
      addParty(makeParty(hit.name, "opposing business", "company", cite));
    for (const NameHit& hit : extractInsurers(answer))
      addParty(makeParty(hit.name, "insurer (opposing)", "company", cite));
  }
  if (!f.custody && re(CustodyCaller).test(callerText)) {
    f.custody = true;
    Citation cite;
    for (const AnswerGroup& g : groups) {
      if (!re(CustodyGroup).test(answerText(g))) continue;
      const Citation lines = answerLines(g);
      cite.insert(cite.end(), lines.begin(), lines.end());
    }
    f.custodyCite = std::move(cite);
  }
  if (re(MinorWords).test(callerText) && re(MinorAge).test(callerText)) f.minorsInvolved = true;

  std::vector<std::string> incidentParts{f.narrative.value_or("")};
  for (const AnswerGroup& g : groups)
    if (g.key == QuestionKey::when || g.key == QuestionKey::otherParty)
      incidentParts.push_back(answerText(g));
  const std::string incident = text::join(incidentParts, " ");

  if (const CompiledLabelled* row = firstRow(compiledIncidents(), incident)) {
    f.incidentType = row->label;
    f.incidentTypeCite = f.narrativeCite;
  }
  const AreaClassification byNarrative =
      f.narrative ? classifyArea(*f.narrative) : AreaClassification{};
  r_.area = byNarrative.hits > 0 ? byNarrative.area : classifyArea(callerText).area;

  const std::string place = f.location.value_or("") + " " + f.narrative.value_or("");
  if (const CompiledLabelled* row = firstRow(compiledStates(), place)) f.state = row->label;

  if (f.clientName) {
    Party client =
        makeParty(*f.clientName, "client", "person", f.clientNameCite.value_or(Citation{}));
    client.phone = f.phone;
    client.email = f.email;
    r_.parties.insert(r_.parties.begin(), std::move(client));
  }

  r_.death = std::any_of(f.injuries.begin(), f.injuries.end(),
                         [](const Injury& i) { return re(DeathInjury).test(i.text); }) ||
             re(DeathCaller).test(callerText);
  r_.governmentDefendant = re(Government).test(incident) ||
                           std::any_of(r_.parties.begin(), r_.parties.end(),
                                       [](const Party& p) { return re(Government).test(p.name); });
  r_.federalDefendant = re(Federal).test(incident);
  r_.motorVehicle = re(MotorVehicle).test(incident);
  r_.areaCite = f.narrativeCite.value_or(Citation{});
}

}  // namespace

std::string_view dateKindLabel(std::string_view kind) {
  for (const DateKind& k : kDateKinds)
    if (k.kind == kind) return k.label;
  return {};
}

AnalysisResult extractFacts(const std::vector<TranscriptLine>& lines, std::string_view startedAt,
                            std::string_view timeZone) {
  const text::ZonedParts call = text::zonedParts(startedAt, timeZone);
  const std::vector<TranscriptLine> clean = repaired(lines);
  Extractor extractor(call);
  return extractor.run(pairAnswers(clean), clean);
}

const std::vector<text::PatternSource>& factPatterns() {
  static const std::vector<text::PatternSource> sources = [] {
    std::vector<text::PatternSource> out;
    auto addRows = [&](std::string_view table, const std::vector<LabelledPattern>& rows) {
      for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::string name = "facts." + std::string(table) + "." + std::to_string(i + 1);
        out.push_back({name, std::string(rows[i].pattern), "i"});
        if (!rows[i].then.empty()) out.push_back({name + ".then", std::string(rows[i].then), "i"});
      }
    };
    addRows("incidentTypes", incidentTypes());
    addRows("injurySeverities", injurySeverities());
    addRows("stateHints", stateHints());
    for (const SinglePattern& p : kSingles)
      out.push_back({"facts." + std::string(p.name), p.source, p.flags});
    return out;
  }();
  return sources;
}

const std::vector<std::string>& factRegexCorpus() {
  static const std::vector<std::string> corpus = {
      "Sure, my name is Owen Tillery, that's T-I-L-L-E-R-Y.",
      "Yes that's right, Owen Tillery. It's Monday, Owen here. i'm Dana O\u2019Neil-Reyes",
      "Its spelled T-I-L, thats all\nMy name is Ana",
      "Yeah, my neck and back are sore. I have a broken wrist. No head injury.",
      "They said I have a concussion. No, I wasn't admitted. He was hospitalised, paralyzed, ICU.",
      "No, I went to the hospital that night. I didn't go to the ER\nbut urgent care.",
      "I have State Farm. Their carrier is Orrindale Casualty Insurance, claim number AB-12345.",
      "My insurance is Geico and the other driver's is Progressive. I've got our claim: x-99999",
      "Yes, Florida Highway Patrol came, report number FHP-2026-0042. Broward Sheriffs Office, "
      "Hialeah Police Department, Lee County Sheriff, case was 12-3456",
      "Yes, he is. They arrested him last night. No, he's still locked up, being held.",
      "I was served with papers on March 3. My hearing is on April 2. The judge ruled, denied, "
      "ordered a decision.",
      "I entered the country on 5/6/2019, came to the united states, arrived; got a letter, "
      "notice.",
      "My son, he is 12 years old, was bitten by a dog. A 16-year-old minor. Seventeen years old.",
      "A county school bus, a Miami-Dade Transit metrobus, USPS mail truck, post office, VA "
      "hospital.",
      "I was rear-ended on I-95 in Miami yesterday by a box truck, an 18-wheeler, a tractor "
      "trailer.",
      "The dog came over\nand bit me. The dog bit me. T-boned after he ran a red light on the "
      "turnpike.",
      "It was in Ft. Lauderdale, hollywood, fl, Fla. near i95 in broward; New York; Newark.",
      "I don't have an email, not sure how to spell it, email needs confirmation.",
      "I\u2019m Ana Reyes, that\u2019s A-N-A. it's Rafael de la Vega; my name is \u00c1ngel "
      "Ib\u00e1\u00f1ez Jr.; Name\u02bcs Mary st. Clair",
      "I\u2019m 45 years old, my son is 7, a seventeen-year-old, 18 years old, 017 years old",
      "He\u2019s still there. I don\u2019t have an email. I didn\u02bct go. I\u2019ve got "
      "our Broward Sheriff\u2019s Office, the truck\u2019s insurer",
  };
  return corpus;
}

}  // namespace ordovan::analysis
