// The inspector beside the matter document, block by block: next action, conflict check,
// deadlines, qualification, status and the newest-first timeline.
#include <algorithm>

#include "analysis/deadlines.hpp"
#include "analysis/summary.hpp"
#include "app/letters.hpp"
#include "app/view_models.hpp"
#include "app/view_text.hpp"
#include "records/tables.hpp"
#include "text/join.hpp"

namespace ordovan::app {

namespace {

Json nextActionBlock(const Matter& m) {
  std::string meta;
  if (text::isRealDate(m.nextAction.due))
    meta = "Due " + text::longDateWithWeekday(m.nextAction.due) + ". ";
  meta += m.nextAction.why;
  return Json{{"text", m.nextAction.text}, {"meta", meta}};
}

// The id of a flag's note field: the flag's id, kept to what an element id may hold.
std::string noteId(const std::string& flagId) {
  std::string out = "note-";
  for (char c : flagId) {
    const auto u = static_cast<unsigned char>(c);
    if ((u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || c == '-')
      out += c;
  }
  return out;
}

Json flagView(const ConflictFlag& f, const std::map<std::string, std::string>& prospectNotes) {
  Json j{{"id", f.id},
         {"noteId", noteId(f.id)},
         {"adverse", f.adverse},
         {"head", f.adverse ? "Adverse match" : "Possible match"},
         {"matterNo", f.matterNo},
         {"matterId", f.matterId},
         {"newParty", f.newParty},
         {"newRole", "(" + f.newRole + ")"},
         {"matchedName", f.matchedName},
         {"matchedRole", "(" + f.matchedRole + ")"},
         {"reason", f.reason}};
  const auto note = prospectNotes.find(f.matterId);
  j["prospect"] = note == prospectNotes.end() ? Json(nullptr) : Json(note->second);
  if (f.resolution) {
    j["resolved"] =
        Json{{"state", f.resolution->state},
             {"label", f.resolution->state == "cleared" ? "Cleared" : "Conflict confirmed"},
             {"text", " by " + f.resolution->by + ": " + f.resolution->note}};
  } else {
    j["resolved"] = nullptr;
  }
  return j;
}

Json conflictBlock(const Matter& m, const std::map<std::string, std::string>& prospectNotes) {
  const auto open = std::count_if(m.conflicts.begin(), m.conflicts.end(),
                                  [](const ConflictFlag& f) { return !f.resolution; });
  Json c;
  c["badge"] = open > 0 ? std::to_string(open) + " to review" : std::string("clear");
  c["badgeTone"] = open > 0 ? "danger" : "ok";
  c["openCount"] = open;
  if (m.conflicts.empty()) {
    c["noneLine"] = "No matches against the firm's other matters. Checked " +
                    text::longDate(m.conflictCheckedAt.substr(0, 10)) + ".";
  }
  Json flags = Json::array();
  for (const ConflictFlag& f : m.conflicts) flags.push_back(flagView(f, prospectNotes));
  c["flags"] = std::move(flags);
  if (!m.conflicts.empty())
    c["closingLine"] =
        "Ordovan flags; it never declines a matter. An attorney clears or confirms each flag.";
  return c;
}

// "June 10, 2026 (incident, line 5) + 14 days = Wednesday, June 24, 2026"; a caller's own date
// is its own due date, with nothing added.
std::string countingLine(const analysis::DeadlineCounting& c, const Deadline& d) {
  std::string line = text::longDate(c.triggerDate);
  line.append(" (").append(c.trigger);
  if (!d.sourceLine.empty()) {
    std::vector<std::string> lines;
    for (int n : d.sourceLine) lines.push_back(std::to_string(n));
    line.append(d.sourceLine.size() == 1 ? ", line " : ", lines ").append(text::join(lines, ", "));
  }
  line.append(")");
  if (c.amount != 0)
    line.append(" + ").append(c.years ? text::plural(c.amount, "year", "years")
                                      : text::plural(c.amount, "day", "days"));
  line.append(" = ").append(text::longDateWithWeekday(d.due));
  return line;
}

// A deadline with its day count while it is at most 60 days ahead, the counting that gave its
// date, where a closed day could carry it, and the lines it rests on.
Json deadlineItem(const Deadline& d, const std::string& today,
                  const std::optional<std::string>& state) {
  Json item{{"id", d.id}, {"due", text::longDateWithWeekday(d.due)}, {"title", d.title}};
  if (text::isRealDate(d.due) && text::isRealDate(today)) {
    const long long days = text::daysBetween(today, d.due);
    if (days >= 0 && days <= 60) item["count"] = kSep + text::plural(days, "day", "days");
  }
  if (const auto counting = analysis::countingOf(d, state)) {
    item["counting"] = countingLine(*counting, d);
    if (counting->carriedTo) {
      item["carried"] = "Next business day: " + text::longDateWithWeekday(*counting->carriedTo);
      item["carriedMark"] = "verify";
    }
  }
  item["meta"] = d.basis + ". " + d.rule + ". Source: ";
  Json sources = Json::array();
  for (int n : d.sourceLine)
    sources.push_back(Json{{"line", n},
                           {"text", std::string("line ") + std::to_string(n)},
                           {"anchor", std::string("L") + std::to_string(n)}});
  item["sources"] = std::move(sources);
  return item;
}

Json deadlinesBlock(const Matter& m, const std::string& today) {
  Json items = Json::array();
  for (const Deadline& d : m.deadlines) items.push_back(deadlineItem(d, today, m.facts.state));
  Json deadlines{{"items", std::move(items)}};
  if (m.deadlines.empty())
    deadlines["emptyLine"] = "No dates in the call matched a rule in the table.";
  return deadlines;
}

Json qualificationBlock(const Matter& m) {
  const std::string& d = m.qualification.decision;
  const char* label = d == "in" ? "In" : d == "refer" ? "Refer" : "Not a prospect";
  Json escalations = Json::array();
  for (const Escalation& e : m.escalations)
    escalations.push_back(Json{{"label", e.level == "urgent" ? "Urgent" : "Soon"},
                               {"urgent", e.level == "urgent"},
                               {"reason", e.reason}});
  return Json{{"decision", std::string(label) + "."},
              {"reason", m.qualification.reason},
              {"escalations", std::move(escalations)}};
}

// Every status to choose from; "intake complete" only by completing.
Json statusOptions(const Matter& m) {
  Json options = Json::array();
  for (const KeyLabel& s : statusLabels()) {
    options.push_back(
        Json{{"value", s.key},
             {"label", s.label},
             {"selected", s.key == m.status},
             {"disabled", s.key == "intake-complete" && m.status != "intake-complete"}});
  }
  return options;
}

Json statusBlock(const Matter& m, Busy busy) {
  Json status{{"options", statusOptions(m)}, {"showComplete", m.status == "new"}};
  if (m.status == "new") {
    const auto missing = analysis::missingForCompletion(m);
    if (!missing.empty())
      status["missingLine"] = "Before intake is complete: " + text::join(missing, "; ") + ".";
    status["completeDisabled"] = !missing.empty() || busy == Busy::complete;
    status["completeLabel"] = busy == Busy::complete ? "Completing…" : "Mark intake complete";
    // The label the interface shows while its own request to complete is on the way.
    status["completeBusyLabel"] = "Completing…";
  }
  status["exportDisabled"] = busy == Busy::exportBundle;
  status["exportLabel"] =
      busy == Busy::exportBundle ? "Building the bundle…" : "Export matter bundle";
  status["exportBusyLabel"] = "Building the bundle…";
  if (const auto letter = offeredLetter(m)) {
    status["letterKind"] = std::string(deliverables::letterKindKey(*letter));
    status["letterLabel"] = writeLetterLabel(*letter);
  }
  return status;
}

std::string monthDayTime(const std::string& instant, const std::string& zone) {
  const auto p = zoned(instant, zone);
  return monthDay(p.date) + ", " + text::timeOfDay(p.hour, p.minute);
}

// Newest first, in the computer's own zone.
Json timelineBlock(const Matter& m, const Zones& zones) {
  // Entries of the same instant keep their order reversed too: the one appended last is newest.
  std::vector<TimelineEntry> entries(m.timeline.rbegin(), m.timeline.rend());
  std::stable_sort(entries.begin(), entries.end(),
                   [](const TimelineEntry& a, const TimelineEntry& b) { return a.at > b.at; });
  Json timeline = Json::array();
  for (const TimelineEntry& e : entries)
    timeline.push_back(
        Json{{"id", e.id}, {"when", monthDayTime(e.at, zones.local)}, {"title", e.title}});
  return timeline;
}

}  // namespace

Json inspectorView(const Matter& m, const std::string& today, Busy busy, const Zones& zones,
                   const std::map<std::string, std::string>& prospectNotes) {
  Json v;
  v["id"] = m.id;
  v["nextAction"] = nextActionBlock(m);
  v["conflicts"] = conflictBlock(m, prospectNotes);
  v["deadlines"] = deadlinesBlock(m, today);
  v["qualification"] = qualificationBlock(m);
  v["status"] = statusBlock(m, busy);
  v["timeline"] = timelineBlock(m, zones);
  return v;
}

}  // namespace ordovan::app
