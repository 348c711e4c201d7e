#include "app/view_models.hpp"

#include <date/tz.h>

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "analysis/summary.hpp"
#include "analysis/transcript.hpp"
#include "records/tables.hpp"
#include "text/calendar.hpp"
#include "text/join.hpp"
#include "text/local_zone.hpp"
#include "workspace/secret_vault.hpp"

namespace ordovan::app {

namespace {

constexpr const char* kMonthAbbrev[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr const char* kSep = " · ";

// A zone name that cannot be used (a profile edited by hand) reads as UTC rather than failing
// the whole screen.
text::ZonedParts zoned(std::string_view instant, std::string_view zone) {
  try {
    return text::zonedParts(instant, zone);
  } catch (const text::ZoneError&) {
    try {
      return text::zonedParts(instant, "UTC");
    } catch (const text::ZoneError&) {
      return text::ZonedParts{};
    }
  }
}

// `zoned` for many instants in one zone: the zone is looked up once.
class Placer {
 public:
  explicit Placer(std::string_view zone) {
    try {
      zone_.emplace(zone);
    } catch (const text::ZoneError&) {
    }
  }
  text::ZonedParts operator()(std::string_view instant) const {
    if (zone_) {
      try {
        return zone_->place(instant);
      } catch (const text::ZoneError&) {
      }
    }
    try {
      return text::zonedParts(instant, "UTC");
    } catch (const text::ZoneError&) {
      return text::ZonedParts{};
    }
  }

 private:
  std::optional<text::TimeZone> zone_;
};

std::string monthDay(const std::string& date) {
  const auto ymd = text::parseDate(date);
  if (ymd.month < 1 || ymd.month > 12) return date;
  return std::string(kMonthAbbrev[ymd.month - 1]) + std::string(" ") + std::to_string(ymd.day);
}

// The note list of the document: line numbers in order of first citation.
class Notes {
 public:
  Json cite(const Citation& c) {
    Json links = Json::array();
    std::vector<int> seen;
    for (int n : c) {
      if (std::find(seen.begin(), seen.end(), n) != seen.end()) continue;
      seen.push_back(n);
      auto it = std::find(lines_.begin(), lines_.end(), n);
      if (it == lines_.end()) {
        lines_.push_back(n);
        it = lines_.end() - 1;
      }
      const long number = (it - lines_.begin()) + 1;
      links.push_back(Json{{"line", n},
                           {"note", number},
                           {"anchor", std::string("L") + std::to_string(n)},
                           {"tooltip", std::string("Transcript line ") + std::to_string(n)}});
    }
    return links;
  }
  const std::vector<int>& lines() const { return lines_; }

 private:
  std::vector<int> lines_;
};

std::string dateWithoutYear(const std::string& date) {
  // "Tuesday, March 3, 2026" -> "Tuesday, March 3"
  std::string text = text::longDateWithWeekday(date);
  const auto comma = text.rfind(", ");
  return comma == std::string::npos ? text : text.substr(0, comma);
}

std::string monthDayTime(const std::string& instant, const std::string& zone) {
  const auto p = zoned(instant, zone);
  return monthDay(p.date) + ", " + text::timeOfDay(p.hour, p.minute);
}

}  // namespace

std::string localZoneName() {
  return text::localZoneName();
}

std::string todayIn(std::string_view instant, std::string_view zone) {
  return zoned(instant, zone).date;
}

// ---- rail, card, header ----

namespace {

std::string railMetaLine(const workspace::MatterSummary& s, const std::string& today,
                         const Placer& firmZone, const Placer& localZone) {
  std::string time;
  if (s.firstCallStart) {
    const auto p = firmZone(*s.firstCallStart);
    time = text::timeOfDay(p.hour, p.minute);
    if (p.date != today) time = monthDay(p.date) + ", " + time;
  } else {
    const auto p = localZone(s.createdAt);
    time = monthDay(p.date) + std::string(", ") + std::to_string(text::parseDate(p.date).year);
  }
  std::string line = s.no + kSep + time;
  if (s.openFlags >= 1) line += kSep + text::plural(s.openFlags, "conflict flag", "conflict flags");
  if (s.urgent) line += std::string(kSep) + "urgent";
  return line;
}

// Built member by member: a rail of ten thousand items spends most of its time here.
Json railItem(const workspace::MatterSummary& s, bool isNew, std::string meta) {
  Json item = Json::object();
  auto& fields = item.get_ref<Json::object_t&>();
  fields.reserve(9);
  fields.emplace("id", s.id);
  fields.emplace("no", s.no);
  fields.emplace("title", s.title);
  fields.emplace("isNew", isNew);
  fields.emplace("meta", std::move(meta));
  fields.emplace("openFlags", s.openFlags);
  fields.emplace("urgent", s.urgent);
  fields.emplace("status", s.status);
  fields.emplace("area", s.area);
  return item;
}

}  // namespace

std::string railMetaLine(const workspace::MatterSummary& s, const std::string& today,
                         const Zones& zones) {
  return railMetaLine(s, today, Placer(zones.firm), Placer(zones.local));
}

Json railItem(const workspace::MatterSummary& s, bool isNew, const std::string& today,
              const Zones& zones) {
  return railItem(s, isNew, railMetaLine(s, today, zones));
}

Json railView(const std::vector<workspace::MatterSummary>& list,
              const std::vector<std::string>& newMarks, const std::string& today,
              const Zones& zones) {
  const Placer firmZone(zones.firm);
  const Placer localZone(zones.local);
  const std::unordered_set<std::string_view> marked(newMarks.begin(), newMarks.end());
  Json items = Json::array();
  items.get_ref<Json::array_t&>().reserve(list.size());
  for (const auto& s : list) {
    items.push_back(
        railItem(s, marked.count(s.id) != 0, railMetaLine(s, today, firmZone, localZone)));
  }
  return Json{{"count", list.size()}, {"items", std::move(items)}};
}

Json railFilters(const std::vector<std::string>& areasInUse, const Firm& firm) {
  Json statuses = Json::array();
  for (const auto& [key, label] : statusLabels())
    statuses.push_back(Json{{"value", std::string(key)}, {"label", std::string(label)}});
  // The firm's own areas and any a stored matter carries, in the table's order; a matter filed
  // under an area the firm later dropped can still be found.
  std::unordered_set<std::string_view> present(firm.areas.begin(), firm.areas.end());
  for (const auto& area : areasInUse) present.insert(area);
  Json areas = Json::array();
  for (const auto& [key, label] : areaLabels())
    if (present.count(key) != 0)
      areas.push_back(Json{{"value", std::string(key)}, {"label", std::string(label)}});
  return Json{{"statuses", std::move(statuses)}, {"areas", std::move(areas)}};
}

std::string workspaceCardLine(std::size_t matterCount, const Firm& firm) {
  const bool connected = firm.intakeLine && !firm.intakeLine->secret.empty() &&
                         !workspace::isUnopenedSecret(firm.intakeLine->secret);
  return text::plural(matterCount, "matter", "matters") + kSep +
         text::plural(firm.areas.size(), "practice area", "practice areas") + kSep +
         (connected ? "intake line connected" : "intake line not connected");
}

Json workspaceCard(workspace::Workspace ws, const Firm& firm, std::size_t matterCount) {
  return Json{
      {"heading", ws == workspace::Workspace::sample ? std::string("Sample workspace") : firm.name},
      {"line", workspaceCardLine(matterCount, firm)}};
}

Json workspaceHeader(workspace::Workspace ws, const Firm& firm) {
  const bool sample = ws == workspace::Workspace::sample;
  return Json{
      {"workspace", std::string(workspace::workspaceName(ws))},
      {"options", Json::array({Json{{"value", "firm"},
                                    {"label", sample ? std::string("Your firm") : firm.name}},
                               Json{{"value", "sample"}, {"label", "Sample workspace"}}})},
      {"syntheticTag", sample}};
}

Json publicFirm(const Firm& firm) {
  Json j = toJson(firm);
  const bool stored = firm.intakeLine && !firm.intakeLine->secret.empty();
  if (firm.intakeLine) j["intakeLine"]["secret"] = "";
  j["secretSet"] = stored;
  return j;
}

// ---- matter document ----

Json matterDocument(const Matter& m, const Zones& zones,
                    const std::optional<std::string>& audioUrl) {
  Json doc;
  doc["id"] = m.id;
  doc["no"] = m.no;
  doc["area"] = m.area;
  doc["metaLine"] = "Matter file · " + m.no + kSep + std::string(areaLabel(m.area));
  doc["synthetic"] = m.synthetic;
  doc["title"] = m.title;

  std::vector<TranscriptLine> transcript;
  for (const Intake& in : m.intakes)
    transcript.insert(transcript.end(), in.lines.begin(), in.lines.end());
  const Intake* first = m.intakes.empty() ? nullptr : &m.intakes.front();

  if (first) {
    const auto p = zoned(first->startedAt, zones.firm);
    std::string line = std::string("From the ") +
                       (first->source == "voice-line" ? "intake line call" : "call recording") +
                       " at " + text::timeOfDay(p.hour, p.minute) + ", " +
                       text::longDateWithWeekday(p.date);
    if (first->callerNumber) line += kSep + *first->callerNumber;
    doc["fromLine"] = line;
  } else {
    doc["fromLine"] = "Opened " + text::longDateWithWeekday(m.createdAt.substr(0, 10));
  }

  Json steps = Json::array();
  const auto reached = pipelineStep(m.status);
  int index = 0;
  for (std::string_view key : statusPipeline()) {
    ++index;
    steps.push_back(
        Json{{"key", key}, {"label", statusLabel(key)}, {"reached", reached && index <= *reached}});
  }
  if (!reached)
    steps.push_back(Json{{"key", m.status}, {"label", statusLabel(m.status)}, {"reached", true}});
  doc["statusSteps"] = std::move(steps);

  // Note numbers follow the drawing order: summary, parties, then the fact rows.
  Notes notes;
  Json summary = Json::array();
  for (const SummaryPart& part : analysis::summaryPartsOf(m))
    summary.push_back(Json{{"text", part.text}, {"cite", notes.cite(part.cite)}});
  doc["summary"] = std::move(summary);

  Json parties = Json::array();
  for (const Party& p : m.parties) {
    std::vector<std::string> contact;
    for (const auto* v : {&p.phone, &p.email, &p.note})
      if (*v && !(*v)->empty()) contact.push_back(**v);
    parties.push_back(
        Json{{"name", p.name},
             {"role", p.role},
             {"contact", contact.empty() ? std::string("—") : text::join(contact, kSep)},
             {"cite", notes.cite(p.cite.value_or(Citation{}))}});
  }
  doc["parties"] = std::move(parties);

  if (first) {
    const Facts& f = m.facts;
    Json rows = Json::array();
    auto row = [&](const char* label, const std::optional<std::string>& value,
                   const Citation& cite) {
      if (!value || value->empty()) return;
      rows.push_back(Json{{"label", label}, {"value", *value}, {"cite", notes.cite(cite)}});
    };
    auto cite = [](const std::optional<Citation>& c) { return c.value_or(Citation{}); };
    row("Phone", f.phone, cite(f.phoneCite));
    row("Email",
        f.email ? std::optional<std::string>(*f.email + (f.emailUnconfirmed ? " (to confirm)" : ""))
                : std::nullopt,
        cite(f.emailCite));
    row("What happened",
        f.narrative && !f.narrative->empty() ? std::optional<std::string>("“" + *f.narrative + "”")
                                             : std::nullopt,
        cite(f.narrativeCite));
    row("Where", f.location, cite(f.locationCite));
    {
      std::vector<std::string> whens;
      Citation firstCite;
      for (const DateMention& d : m.dates) {
        if (d.kind != "incident") continue;
        if (whens.empty()) firstCite = d.cite;
        whens.push_back(text::longDateWithWeekday(d.date) + " (“" + d.spoken + "”)");
      }
      row("When",
          whens.empty() ? std::nullopt : std::optional<std::string>(text::join(whens, "; ")),
          firstCite);
    }
    {
      std::vector<std::string> texts;
      Citation all;
      for (const Injury& i : f.injuries) {
        texts.push_back(i.text);
        all.insert(all.end(), i.cite.begin(), i.cite.end());
      }
      row("Injuries",
          texts.empty() ? std::nullopt : std::optional<std::string>(text::join(texts, " ")), all);
    }
    row("Treatment",
        f.noTreatmentYet ? std::optional<std::string>("Not seen by a doctor yet.") : f.treatment,
        cite(f.treatmentCite));
    row("Police report", f.policeReport, cite(f.policeReportCite));
    {
      std::vector<std::string> names;
      Citation all;
      for (const Party& p : m.parties) {
        if (p.role != "witness") continue;
        names.push_back(p.name + (p.phone ? ", " + *p.phone : ""));
        if (p.cite) all.insert(all.end(), p.cite->begin(), p.cite->end());
      }
      row("Witnesses",
          names.empty() ? std::nullopt : std::optional<std::string>(text::join(names, "; ")), all);
    }
    row("Other counsel",
        f.priorCounsel && !f.priorCounsel->empty() ? f.priorCounsel
                                                   : std::optional<std::string>("None mentioned."),
        cite(f.priorCounselCite));
    row("Best time to call", f.callback, cite(f.callbackCite));
    doc["callerTold"] = std::move(rows);
  }

  {
    std::vector<TimelineEntry> entries = m.timeline;
    std::stable_sort(entries.begin(), entries.end(),
                     [](const TimelineEntry& a, const TimelineEntry& b) { return a.at < b.at; });
    Json timeline = Json::array();
    for (const TimelineEntry& e : entries) {
      const auto p = zoned(e.at, zones.firm);
      Json item{{"id", e.id},
                {"when", dateWithoutYear(p.date) + ", " + text::timeOfDay(p.hour, p.minute)},
                {"title", e.title}};
      if (e.detail) item["detail"] = *e.detail;
      timeline.push_back(std::move(item));
    }
    doc["timeline"] = std::move(timeline);
  }

  {
    Json documents;
    documents["recording"] = audioUrl ? Json(*audioUrl) : Json(nullptr);
    Json items = Json::array();
    for (const MatterDocument& d : m.documents) {
      const auto kb = static_cast<long long>(std::floor(d.size / 1024.0 + 0.5));
      items.push_back(Json{{"id", d.id},
                           {"name", d.name},
                           {"kind", d.kind},
                           {"blobKey", d.blobKey},
                           {"meta", "· " + d.kind + kSep + std::to_string(kb) + " KB"}});
    }
    documents["items"] = std::move(items);
    if (first) {
      std::string meta = std::string("· ") + std::to_string(transcript.size()) + " lines";
      if (first->durationSecs && *first->durationSecs != 0)
        meta += kSep + analysis::formatClock(*first->durationSecs);
      documents["transcript"] = Json{{"label", "Call transcript"}, {"meta", meta}};
      if (first->recordingUrl)
        documents["recordingUrl"] =
            Json{{"label", "Recording on the intake line"}, {"meta", "· " + *first->recordingUrl}};
    }
    doc["documents"] = std::move(documents);
  }

  {
    Json list = Json::array();
    int number = 0;
    for (int n : notes.lines()) {
      Json item{{"number", ++number},
                {"line", n},
                {"anchor", std::string("L") + std::to_string(n)},
                {"link", std::string("Line ") + std::to_string(n)}};
      const auto line = std::find_if(transcript.begin(), transcript.end(),
                                     [&](const TranscriptLine& l) { return l.n == n; });
      if (line != transcript.end()) {
        std::string rest;
        if (line->t) rest += " (" + analysis::formatClock(*line->t) + ")";
        rest += std::string(", ") + (line->speaker == "agent" ? "intake line" : "caller") + ": “" +
                line->text + "”";
        item["rest"] = rest;
      }
      list.push_back(std::move(item));
    }
    doc["notes"] = std::move(list);
  }

  if (first) {
    Json lines = Json::array();
    for (const TranscriptLine& l : transcript) {
      lines.push_back(Json{{"n", l.n},
                           {"anchor", std::string("L") + std::to_string(l.n)},
                           {"time", l.t ? analysis::formatClock(*l.t) : std::string()},
                           {"speaker", l.speaker == "agent" ? "Intake line" : "Caller"},
                           {"agent", l.speaker == "agent"},
                           {"text", l.text}});
    }
    doc["transcript"] = std::move(lines);
  }
  doc["foot"] = m.no + kSep + "Powered by Tarrow";
  return doc;
}

// ---- inspector ----

namespace {

std::string noteId(const std::string& flagId) {
  std::string out = "note-";
  for (char c : flagId) {
    const auto u = static_cast<unsigned char>(c);
    if ((u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || c == '-')
      out += c;
  }
  return out;
}

Json flagView(const ConflictFlag& f) {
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

}  // namespace

Json inspectorView(const Matter& m, const std::string& today, Busy busy, const Zones& zones) {
  Json v;
  v["id"] = m.id;
  {
    std::string meta;
    if (text::isRealDate(m.nextAction.due))
      meta = "Due " + text::longDateWithWeekday(m.nextAction.due) + ". ";
    meta += m.nextAction.why;
    v["nextAction"] = Json{{"text", m.nextAction.text}, {"meta", meta}};
  }
  {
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
    for (const ConflictFlag& f : m.conflicts) flags.push_back(flagView(f));
    c["flags"] = std::move(flags);
    if (!m.conflicts.empty())
      c["closingLine"] =
          "Ordovan flags; it never declines a matter. An attorney clears or confirms each flag.";
    v["conflicts"] = std::move(c);
  }
  {
    Json items = Json::array();
    for (const Deadline& d : m.deadlines) {
      Json item{{"id", d.id}, {"due", text::longDateWithWeekday(d.due)}, {"title", d.title}};
      if (text::isRealDate(d.due) && text::isRealDate(today)) {
        const long long days = text::daysBetween(today, d.due);
        if (days >= 0 && days <= 60) item["count"] = kSep + text::plural(days, "day", "days");
      }
      item["meta"] = d.basis + ". " + d.rule + ". Source: ";
      Json sources = Json::array();
      for (int n : d.sourceLine)
        sources.push_back(Json{{"line", n},
                               {"text", std::string("line ") + std::to_string(n)},
                               {"anchor", std::string("L") + std::to_string(n)}});
      item["sources"] = std::move(sources);
      items.push_back(std::move(item));
    }
    Json deadlines{{"items", std::move(items)}};
    if (m.deadlines.empty())
      deadlines["emptyLine"] = "No dates in the call matched a rule in the table.";
    v["deadlines"] = std::move(deadlines);
  }
  {
    const std::string& d = m.qualification.decision;
    const char* label = d == "in" ? "In" : d == "refer" ? "Refer" : "Not a prospect";
    Json escalations = Json::array();
    for (const Escalation& e : m.escalations)
      escalations.push_back(Json{{"label", e.level == "urgent" ? "Urgent" : "Soon"},
                                 {"urgent", e.level == "urgent"},
                                 {"reason", e.reason}});
    v["qualification"] = Json{{"decision", std::string(label) + "."},
                              {"reason", m.qualification.reason},
                              {"escalations", std::move(escalations)}};
  }
  {
    Json options = Json::array();
    for (const KeyLabel& s : statusLabels()) {
      options.push_back(
          Json{{"value", s.key},
               {"label", s.label},
               {"selected", s.key == m.status},
               {"disabled", s.key == "intake-complete" && m.status != "intake-complete"}});
    }
    Json status{{"options", std::move(options)}, {"showComplete", m.status == "new"}};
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
    v["status"] = std::move(status);
  }
  {
    // Entries of the same instant keep their order reversed too: the one appended last is newest.
    std::vector<TimelineEntry> entries(m.timeline.rbegin(), m.timeline.rend());
    std::stable_sort(entries.begin(), entries.end(),
                     [](const TimelineEntry& a, const TimelineEntry& b) { return a.at > b.at; });
    Json timeline = Json::array();
    for (const TimelineEntry& e : entries)
      timeline.push_back(
          Json{{"id", e.id}, {"when", monthDayTime(e.at, zones.local)}, {"title", e.title}});
    v["timeline"] = std::move(timeline);
  }
  return v;
}

}  // namespace ordovan::app
