/*
 * Writes a matter's summary as sentences, each paired with the transcript lines it rests on.
 * writeSummary builds them from the analysis facts; summaryPartsOf works the other way for a
 * matter that has summary text but no parts, splitting the text and choosing each sentence's
 * citation by its wording. The two are tied together: the recovery looks for openings such as "On
 * the other side" and "Their carrier" that the writer puts down, so a change of wording in one
 * needs a matching change in the other. Both pass their citations through sortedCitation before a
 * part is stored.
 */
#include "analysis/summary.hpp"

#include <algorithm>

#include "analysis/facts.hpp"
#include "text/calendar.hpp"
#include "text/compiled_patterns.hpp"
#include "text/join.hpp"
#include "text/utf8.hpp"

namespace ordovan::analysis {

namespace {

// Each value is the index of a row in patternTable, so the two lists must keep the same order.
enum PatternId { kSentenceBreak, kInjuryFiller };

const std::vector<text::PatternSource>& patternTable() {
  static const std::vector<text::PatternSource> table = {
      // A full stop, white space, then a capital: where a stored summary splits into sentences.
      {"summary.sentenceBreak", "(?<=\\.)\\s+(?=[A-Z])", "g"},
      {"summary.injuryFiller", "^(yeah|yes|um|uh)[, ]+", "i"},
  };
  return table;
}

// The patterns are compiled together on the first call and kept, so later calls only index the
// list.
const text::Regex& pattern(PatternId id) {
  static const std::vector<text::Regex> compiled = text::compilePatterns(patternTable());
  return compiled[id];
}

// An absent citation adds nothing. Repeats may build up here; sortedCitation removes them at the
// end.
void append(Citation& to, const std::optional<Citation>& from) {
  if (from) to.insert(to.end(), from->begin(), from->end());
}

// With a start position of 0, rfind can match only at the very beginning, so the rest of the
// string is not searched.
bool startsWith(std::string_view s, std::string_view prefix) {
  return s.rfind(prefix, 0) == 0;
}

bool contains(std::string_view s, std::string_view part) {
  return s.find(part) != std::string_view::npos;
}

// "First" means first in the list's order, not the earliest date. The pointer refers into the
// caller's vector, so it holds only while that vector is left unchanged.
const DateMention* firstIncidentDate(const std::vector<DateMention>& dates) {
  for (const auto& d : dates)
    if (d.kind == "incident") return &d;
  return nullptr;
}

}  // namespace

const std::vector<text::PatternSource>& summaryPatterns() {
  return patternTable();
}

Citation sortedCitation(Citation c) {
  // Sorting has to come first, because unique drops only neighbouring repeats: 7, 3, 7 becomes 3,
  // 7, 7 and then 3, 7.
  std::sort(c.begin(), c.end());
  c.erase(std::unique(c.begin(), c.end()), c.end());
  return c;
}

std::string articleFor(std::string_view text) {
  // The empty check must stand before front(), which has no meaning on an empty view. Empty text
  // takes "A".
  if (!text.empty() && std::string_view("aeiouAEIOU").find(text.front()) != std::string_view::npos)
    return "An";
  return "A";
}

std::string labelInSentence(std::string_view label) {
  // A word counts as written in capitals when it has two capital letters or more and none in
  // lower case; one capital alone is how any first word is written.
  auto keepsCapitals = [](std::string_view word) {
    std::size_t capitals = 0;
    for (std::size_t i = 0; i < word.size();) {
      const std::size_t from = i;
      // decodeAt moves i past one whole character, which may be several bytes; it is the loop's
      // only step forward.
      text::decodeAt(word, i);
      const std::string_view c = word.substr(from, i - from);
      if (text::toUpper(c) != c) return false;  // a lower-case letter
      // A digit or mark that neither case conversion changes counts neither for nor against the
      // word.
      if (text::toLower(c) != c) ++capitals;
    }
    return capitals >= 2;
  };
  std::string out;
  std::size_t start = 0;
  while (start <= label.size()) {
    // The last word has no space after it; min then turns the "not found" value into the end of
    // the label. Two spaces in a row give an empty word between them, so the spacing is kept.
    const std::size_t space = std::min(label.find(' ', start), label.size());
    const std::string_view word = label.substr(start, space - start);
    out += keepsCapitals(word) ? std::string(word) : text::toLower(word);
    if (space == label.size()) break;
    out += ' ';
    start = space + 1;
  }
  return out;
}

std::vector<std::string> missingForCompletion(const Matter& m) {
  std::vector<std::string> missing;
  if (!m.facts.clientName) missing.emplace_back("Client name");
  // Either way of reaching the client is enough; the entry appears only when both are absent.
  if (!m.facts.phone && !m.facts.email) missing.emplace_back("A phone number or email");
  if (!m.facts.narrative) missing.emplace_back("What happened");
  // A flag stays open until it has a resolution. Two open flags read "2 conflict flags to clear or
  // confirm".
  const auto open = std::count_if(m.conflicts.begin(), m.conflicts.end(),
                                  [](const ConflictFlag& f) { return !f.resolution; });
  if (open > 0)
    missing.push_back(std::to_string(open) + " conflict flag" + (open > 1 ? "s" : "") +
                      " to clear or confirm");
  return missing;
}

std::vector<SummaryPart> summaryPartsOf(const Matter& m) {
  // Stored parts are returned as they are; the guessing below serves only matters without them.
  if (!m.summaryParts.empty()) return m.summaryParts;
  const Facts& f = m.facts;
  auto partiesWhere = [&](auto pred) {
    Citation c;
    for (const Party& p : m.parties)
      if (pred(p)) append(c, p.cite);
    return c;
  };
  std::vector<SummaryPart> parts;
  // The pattern looks behind and ahead without consuming, so the full stop stays with its sentence
  // and the capital with the next one.
  for (std::string& sentence : pattern(kSentenceBreak).split(m.summary)) {
    Citation cite;
    // The first test that fits decides, so the order matters: a sentence that starts with
    // "Injuries" and also mentions treatment cites the injuries.
    if (contains(sentence, "called the intake line") || contains(sentence, "recording")) {
      append(cite, f.clientNameCite);
    } else if (startsWith(sentence, "On the other side")) {
      // The role "insurer (opposing)" does not begin with "opposing", so the carrier's lines are
      // left to the branch below.
      cite = partiesWhere([](const Party& p) { return startsWith(p.role, "opposing"); });
    } else if (startsWith(sentence, "Their carrier")) {
      cite = partiesWhere([](const Party& p) { return p.role == "insurer (opposing)"; });
    } else if (startsWith(sentence, "Injuries")) {
      for (const Injury& i : f.injuries) cite.insert(cite.end(), i.cite.begin(), i.cite.end());
    } else if (contains(text::toLower(sentence), "treatment")) {
      append(cite, f.treatmentCite);
    } else if (contains(sentence, "custody")) {
      append(cite, f.custodyCite);
    } else {
      // A sentence that fits none of the tests is taken as the account of what happened, and cites
      // the narrative and the incident date's lines.
      append(cite, f.narrativeCite);
      if (const DateMention* d = firstIncidentDate(m.dates)) append(cite, d->cite);
    }
    parts.push_back({std::move(sentence), sortedCitation(std::move(cite))});
  }
  return parts;
}

std::vector<SummaryPart> writeSummary(const AnalysisResult& analysis, const Intake& intake,
                                      const std::string& localDate, const std::string& timeOfCall) {
  const Facts& f = analysis.facts;
  std::vector<SummaryPart> parts;
  auto add = [&](std::string text, Citation cite) {
    parts.push_back({std::move(text), sortedCitation(std::move(cite))});
  };

  // Who called.
  {
    // This sentence is written even when no name is known, so the summary has at least one part.
    std::string s = f.clientName.value_or("A caller");
    s += intake.source == "voice-line" ? " called the intake line" : " called the firm";
    s += " at " + timeOfCall + " on " + text::longDateWithWeekday(localDate);
    if (intake.callerNumber) s += " from " + *intake.callerNumber;
    add(s + ".", f.clientNameCite.value_or(Citation{}));
  }

  // What happened.
  if (f.incidentType || f.narrative) {
    std::string s = f.incidentType
                        ? articleFor(*f.incidentType) + " " + labelInSentence(*f.incidentType)
                        : std::string("The matter");
    const DateMention* incident = firstIncidentDate(analysis.dates);
    if (incident) s += " on " + text::longDate(incident->date);
    if (f.location) {
      // The sentence brings its own full stop; a comma or point the caller ended on would stand
      // before it.
      std::string_view place = text::trimEnd(*f.location);
      // Marks and white space are peeled off in turns: "Main St., " becomes "Main St.,", then
      // "Main St.", then "Main St". A place made up only of marks ends empty and is left out along
      // with its dash.
      while (!place.empty() && (place.back() == ',' || place.back() == '.'))
        place = text::trimEnd(place.substr(0, place.size() - 1));
      if (!place.empty()) s += " — " + std::string(place);
    }
    s += ".";
    s = text::toUpper(text::charSlice(s, 0, 1)) + text::charSlice(s, 1);
    Citation c = f.narrativeCite.value_or(Citation{});
    if (incident) c.insert(c.end(), incident->cite.begin(), incident->cite.end());
    add(s, c);
  }

  // The other side.
  {
    std::vector<std::string> names;
    Citation c;
    for (const Party& p : analysis.parties) {
      if (!startsWith(p.role, "opposing")) continue;
      std::string role = p.role;
      // Nine is the length of "opposing " with its space, so "opposing driver" is shown as
      // "driver". A role of just "opposing" is shown unchanged.
      if (startsWith(role, "opposing ")) role = role.substr(9);
      names.push_back(p.name + " (" + role + ")");
      append(c, p.cite);
    }
    if (!names.empty()) add("On the other side: " + text::join(names, "; ") + ".", c);
  }

  // Their carrier.
  {
    std::vector<std::string> names;
    Citation c;
    for (const Party& p : analysis.parties) {
      if (p.role != "insurer (opposing)") continue;
      names.push_back(p.name);
      append(c, p.cite);
    }
    if (!names.empty()) add("Their carrier is " + text::join(names, " and ") + ".", c);
  }

  // Injuries, in the caller's words (no full stop after the last quotation mark).
  if (!f.injuries.empty()) {
    std::vector<std::string> quoted;
    Citation c;
    for (const Injury& i : f.injuries) {
      // The pattern is tied to the start and replaces once: "Yeah, my neck" becomes "my neck",
      // while "um, yeah, my neck" keeps its "yeah".
      quoted.push_back("\u201C" + pattern(kInjuryFiller).replace(i.text, "") + "\u201D");
      c.insert(c.end(), i.cite.begin(), i.cite.end());
    }
    add("Injuries, in the caller's words: " + text::join(quoted, " "), c);
  }

  // Treatment.
  if (f.noTreatmentYet) {
    // The statement that there has been no treatment wins over any treatment text, so the two
    // sentences are never written together.
    add("No medical treatment yet.", f.treatmentCite.value_or(Citation{}));
  } else if (f.treatment) {
    std::string t = *f.treatment;
    // The sentence adds its own full stop, so one at the end of the caller's words is dropped
    // first.
    if (!t.empty() && t.back() == '.') t.pop_back();
    add("Treatment so far: " + t + ".", f.treatmentCite.value_or(Citation{}));
  }

  if (f.custody) add("Someone is in custody.", f.custodyCite.value_or(Citation{}));
  return parts;
}

}  // namespace ordovan::analysis
