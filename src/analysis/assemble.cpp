#include "analysis/assemble.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "analysis/conflicts.hpp"
#include "analysis/deadlines.hpp"
#include "analysis/facts.hpp"
#include "analysis/qualify.hpp"
#include "analysis/summary.hpp"
#include "records/instant.hpp"
#include "records/tables.hpp"
#include "text/calendar.hpp"
#include "text/compiled_patterns.hpp"
#include "text/utf8.hpp"

namespace ordovan::analysis {

namespace {

enum PatternId { kPlaceSplit, kLeadingThe, kWhiteSpaceRun, kCallbackFiller };

const std::vector<text::PatternSource>& patternTable() {
  static const std::vector<text::PatternSource> table = {
      {"assembly.placeSplit", ",| near | at | on ", "i"},
      {"assembly.leadingThe", "^the\\s+", "i"},
      {"assembly.whiteSpaceRun", "\\s+", "g"},
      {"assembly.callbackFiller", "^(um|uh|yeah|anytime)[, ]*", "i"},
  };
  return table;
}

const text::Regex& pattern(PatternId id) {
  static const std::vector<text::Regex> compiled = text::compilePatterns(patternTable());
  return compiled[id];
}

// Jr, Sr, II, III, IV (with or without a point) belong to the name but are not the surname.
bool isGenerationalSuffix(std::string_view word) {
  static constexpr std::string_view kSuffixes[] = {"jr", "sr", "ii", "iii", "iv"};
  if (!word.empty() && word.back() == '.') word.remove_suffix(1);
  const std::string lower = text::toLower(word);
  return std::find(std::begin(kSuffixes), std::end(kSuffixes), lower) != std::end(kSuffixes);
}

// The last word of the name that is not a generational suffix (the last word when all are).
std::string surnameOf(const std::optional<std::string>& clientName) {
  const std::string name(text::trim(clientName.value_or("Unknown caller")));
  std::vector<std::string> words;
  for (std::string& word : pattern(kWhiteSpaceRun).split(name))
    if (!word.empty()) words.push_back(std::move(word));
  for (auto it = words.rbegin(); it != words.rend(); ++it)
    if (!isGenerationalSuffix(*it)) return *it;
  return words.empty() ? std::string() : words.back();
}

std::string firstNameOf(const std::optional<std::string>& clientName) {
  if (!clientName) return "the caller";
  return clientName->substr(0, clientName->find(' '));
}

NextAction chooseNextAction(const Facts& f, const std::vector<ConflictFlag>& conflicts,
                            const Qualification& q, const std::vector<Escalation>& escalations,
                            const std::string& due) {
  const std::string name = f.clientName.value_or("the caller");
  const std::string atPhone = f.phone ? " at " + *f.phone : "";
  for (const ConflictFlag& flag : conflicts) {
    if (!flag.adverse) continue;
    return {"Clear the conflict check before anyone calls " + firstNameOf(f.clientName) +
                " back: " + flag.matchedName + " is on " + flag.matterNo + ".",
            due,
            "An adverse party match must be resolved by an attorney before substantive contact."};
  }
  if (!conflicts.empty()) {
    const std::size_t n = conflicts.size();
    return {"Review " + std::to_string(n) + " possible conflict" + (n > 1 ? "s" : "") +
                ", then call " + name + " back" + atPhone + ".",
            due, "Possible name matches need an attorney's look."};
  }
  if (q.decision == "refer")
    return {"Call " + name + " back" + atPhone + " with a referral.", due, q.reason};
  if (q.decision == "out") return {"Route this call — " + q.reason, due, q.reason};
  std::string remark;
  if (f.callback)
    remark = " (" + pattern(kCallbackFiller).replace(text::toLower(*f.callback), "") + ")";
  return {"Call " + name + " back" + atPhone + " to schedule the consultation" + remark + ".", due,
          escalations.empty() ? "New intake within the firm's practice areas."
                              : escalations.front().reason};
}

TimelineEntry firstTimelineEntry(const Intake& intake, const std::string& matterId,
                                 const std::string& callTime) {
  const bool voiceLine = intake.source == "voice-line";
  std::string detail = std::to_string(intake.lines.size()) + " transcript lines";
  if (intake.durationSecs && *intake.durationSecs != 0)
    detail += " · " +
              std::to_string(static_cast<long long>(std::floor(*intake.durationSecs / 60 + 0.5))) +
              " min";
  if (intake.callerNumber) detail += " · from " + *intake.callerNumber;
  return {matterId + "-t1",
          intake.startedAt,
          voiceLine ? "call" : "upload",
          voiceLine ? "Call to the intake line, " + callTime
                    : "Call recording added (call at " + callTime + ")",
          detail,
          intake.id};
}

}  // namespace

const std::vector<text::PatternSource>& assemblyPatterns() {
  return patternTable();
}

std::string matterTitle(const Facts& facts, const std::string& area) {
  const std::string kind =
      labelInSentence(facts.incidentType.value_or(std::string(areaLabel(area))));
  std::string place;
  if (facts.location) {
    std::string piece;
    for (const std::string& p : pattern(kPlaceSplit).split(*facts.location))
      if (!text::trim(p).empty()) piece = p;
    if (!piece.empty()) {
      place = ", " + pattern(kLeadingThe).replace(std::string(text::trim(piece)), "");
      if (text::charCount(place) >= 34) place.clear();
    }
  }
  return surnameOf(facts.clientName) + " — " + kind + place;
}

Matter buildMatter(const Intake& intake, const Firm& firm, const std::vector<Matter>& existing,
                   const std::string& matterNo, const std::string& now) {
  return buildMatter(intake, firm, prepareConflictIndex(existing), matterNo, now);
}

CallReading readCall(const Intake& intake, const Firm& firm) {
  if (!parseInstantMs(intake.startedAt))
    throw text::ZoneError("The call's start time is not a valid instant: " + intake.startedAt);
  const text::ZonedParts local = text::zonedParts(intake.startedAt, firm.timezone);
  CallReading r;
  r.analysis = extractFacts(intake.lines, intake.startedAt, firm.timezone);
  r.deadlines = computeDeadlines(deadlineContextOf(r.analysis));
  r.qualification = qualify(r.analysis, firm);
  r.escalations = raiseEscalations(r.analysis, r.deadlines, local.date);
  r.callTime = text::timeOfDay(local.hour, local.minute);
  r.summary = writeSummary(r.analysis, intake, local.date, r.callTime);
  r.due = nextBusinessMorning(local.date, local.dow, local.hour);
  return r;
}

Matter buildMatter(const Intake& intake, const Firm& firm, const ConflictSource& existing,
                   const std::string& matterNo, const std::string& now) {
  return buildMatter(readCall(intake, firm), intake, firm, existing, matterNo, now);
}

Matter buildMatter(CallReading reading, const Intake& intake, const Firm& firm,
                   const ConflictSource& existing, const std::string& matterNo,
                   const std::string& now) {
  const auto startedMs = parseInstantMs(intake.startedAt);
  if (!startedMs)
    throw text::ZoneError("The call's start time is not a valid instant: " + intake.startedAt);
  AnalysisResult& analysis = reading.analysis;
  const std::string id = matterIdFor(intake.id, *startedMs);
  for (std::size_t i = 0; i < analysis.parties.size(); ++i)
    analysis.parties[i].id = id + "-p" + std::to_string(i + 1);
  std::vector<ConflictFlag> conflicts =
      checkConflicts(analysis.parties, id, existing,
                     firmNames(firm.sameNames.value_or(std::vector<std::string>{})));

  Matter m;
  m.id = id;
  m.firmId = firm.id;
  m.no = matterNo;
  m.title = matterTitle(analysis.facts, analysis.area);
  m.createdAt = intake.receivedAt.empty() ? now : intake.receivedAt;
  m.updatedAt = now;
  m.status = "new";
  m.area = analysis.area;
  for (std::size_t i = 0; i < reading.summary.size(); ++i)
    m.summary += (i ? " " : "") + reading.summary[i].text;
  m.summaryParts = std::move(reading.summary);
  m.nextAction = chooseNextAction(analysis.facts, conflicts, reading.qualification,
                                  reading.escalations, reading.due);
  m.facts = std::move(analysis.facts);
  m.parties = std::move(analysis.parties);
  m.dates = std::move(analysis.dates);
  m.deadlines = std::move(reading.deadlines);
  m.qualification = std::move(reading.qualification);
  m.escalations = std::move(reading.escalations);
  m.conflicts = std::move(conflicts);
  m.conflictCheckedAt = now;
  m.timeline = {firstTimelineEntry(intake, id, reading.callTime)};
  m.intakes = {intake};
  m.synthetic = firm.synthetic;
  return m;
}

}  // namespace ordovan::analysis
