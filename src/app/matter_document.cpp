// The matter document, block by block in the order the screen draws them. Note numbers follow
// that order (summary, parties, then the fact rows), as the matter-file PDF's follow its own.
#include <algorithm>
#include <cmath>

#include "analysis/notes.hpp"
#include "analysis/summary.hpp"
#include "analysis/transcript.hpp"
#include "app/view_models.hpp"
#include "app/view_text.hpp"
#include "records/tables.hpp"
#include "text/join.hpp"
#include "text/number_text.hpp"

namespace ordovan::app {

namespace {

using analysis::Notes;
using Lines = std::vector<TranscriptLine>;

std::string anchorOf(int line) {
  return std::string("L") + std::to_string(line);
}

// The links of a citation to its notes.
Json cited(Notes& notes, const Citation& cite) {
  Json links = Json::array();
  for (const analysis::NoteRef& ref : notes.cite(cite))
    links.push_back(Json{{"line", ref.line},
                         {"note", ref.number},
                         {"anchor", anchorOf(ref.line)},
                         {"tooltip", std::string("Transcript line ") + std::to_string(ref.line)}});
  return links;
}

std::string fromLine(const Matter& m, const Intake* first, const Zones& zones) {
  if (!first) return "Opened " + text::longDateWithWeekday(m.createdAt.substr(0, 10));
  const auto p = zoned(first->startedAt, zones.firm);
  std::string line = std::string("From the ") +
                     (first->source == "voice-line" ? "intake line call" : "call recording") +
                     " at " + text::timeOfDay(p.hour, p.minute) + ", " +
                     text::longDateWithWeekday(p.date);
  if (first->callerNumber) line += kSep + *first->callerNumber;
  return line;
}

// The pipeline's steps, each reached or not; a status outside the pipeline is one step more.
Json statusSteps(const Matter& m) {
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
  return steps;
}

Json summaryBlock(const Matter& m, Notes& notes) {
  Json summary = Json::array();
  for (const SummaryPart& part : analysis::summaryPartsOf(m))
    summary.push_back(Json{{"text", part.text}, {"cite", cited(notes, part.cite)}});
  return summary;
}

Json partiesBlock(const Matter& m, Notes& notes) {
  Json parties = Json::array();
  for (const Party& p : m.parties) {
    std::vector<std::string> contact;
    for (const auto* v : {&p.phone, &p.email, &p.note})
      if (*v && !(*v)->empty()) contact.push_back(**v);
    parties.push_back(
        Json{{"name", p.name},
             {"role", p.role},
             {"contact", contact.empty() ? std::string("—") : text::join(contact, kSep)},
             {"cite", cited(notes, p.cite.value_or(Citation{}))}});
  }
  return parties;
}

// The fact rows, in order; a row without a value is left out and cites nothing.
class FactRows {
 public:
  explicit FactRows(Notes& notes) : notes_(notes) {}
  void add(const char* label, const std::optional<std::string>& value, const Citation& cite) {
    if (!value || value->empty()) return;
    rows_.push_back(Json{{"label", label}, {"value", *value}, {"cite", cited(notes_, cite)}});
  }
  void add(const char* label, const std::optional<std::string>& value,
           const std::optional<Citation>& cite) {
    add(label, value, cite.value_or(Citation{}));
  }
  Json take() { return std::move(rows_); }

 private:
  Notes& notes_;
  Json rows_ = Json::array();
};

// A value joined from several sources, cited by all of them (or by the first, as `When` is).
struct Joined {
  std::optional<std::string> value;
  Citation cite;
};

std::optional<std::string> joinedOrNone(const std::vector<std::string>& texts,
                                        std::string_view separator) {
  return texts.empty() ? std::nullopt : std::optional<std::string>(text::join(texts, separator));
}

Joined incidentDates(const Matter& m) {
  std::vector<std::string> whens;
  Citation firstCite;
  for (const DateMention& d : m.dates) {
    if (d.kind != "incident") continue;
    if (whens.empty()) firstCite = d.cite;
    whens.push_back(text::longDateWithWeekday(d.date) + " (“" + d.spoken + "”)");
  }
  return {joinedOrNone(whens, "; "), firstCite};
}

Joined injuries(const Facts& f) {
  std::vector<std::string> texts;
  Citation all;
  for (const Injury& i : f.injuries) {
    texts.push_back(i.text);
    all.insert(all.end(), i.cite.begin(), i.cite.end());
  }
  return {joinedOrNone(texts, " "), all};
}

Joined witnesses(const Matter& m) {
  std::vector<std::string> names;
  Citation all;
  for (const Party& p : m.parties) {
    if (p.role != "witness") continue;
    names.push_back(p.name + (p.phone ? ", " + *p.phone : ""));
    if (p.cite) all.insert(all.end(), p.cite->begin(), p.cite->end());
  }
  return {joinedOrNone(names, "; "), all};
}

std::optional<std::string> emailValue(const Facts& f) {
  if (!f.email) return std::nullopt;
  return *f.email + (f.emailUnconfirmed ? " (to confirm)" : "");
}

std::optional<std::string> narrativeValue(const Facts& f) {
  if (!f.narrative || f.narrative->empty()) return std::nullopt;
  return "“" + *f.narrative + "”";
}

// What the caller told the intake line, one row per fact.
Json callerToldBlock(const Matter& m, Notes& notes) {
  const Facts& f = m.facts;
  FactRows rows(notes);
  rows.add("Phone", f.phone, f.phoneCite);
  rows.add("Email", emailValue(f), f.emailCite);
  rows.add("What happened", narrativeValue(f), f.narrativeCite);
  rows.add("Where", f.location, f.locationCite);
  const Joined when = incidentDates(m);
  rows.add("When", when.value, when.cite);
  const Joined hurt = injuries(f);
  rows.add("Injuries", hurt.value, hurt.cite);
  rows.add("Treatment",
           f.noTreatmentYet ? std::optional<std::string>("Not seen by a doctor yet.") : f.treatment,
           f.treatmentCite);
  rows.add("Police report", f.policeReport, f.policeReportCite);
  const Joined seen = witnesses(m);
  rows.add("Witnesses", seen.value, seen.cite);
  rows.add("Other counsel",
           f.priorCounsel && !f.priorCounsel->empty()
               ? f.priorCounsel
               : std::optional<std::string>("None mentioned."),
           f.priorCounselCite);
  rows.add("Best time to call", f.callback, f.callbackCite);
  return rows.take();
}

// "Tuesday, March 3" for 2026-03-03.
std::string dateWithoutYear(const std::string& date) {
  std::string text = text::longDateWithWeekday(date);
  const auto comma = text.rfind(", ");
  return comma == std::string::npos ? text : text.substr(0, comma);
}

// Oldest first, in the firm's zone.
Json timelineBlock(const Matter& m, const Zones& zones) {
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
    if (e.by) item["by"] = "by " + *e.by;
    timeline.push_back(std::move(item));
  }
  return timeline;
}

Json documentItems(const Matter& m) {
  Json items = Json::array();
  for (const MatterDocument& d : m.documents) {
    items.push_back(Json{{"id", d.id},
                         {"name", d.name},
                         {"kind", d.kind},
                         {"blobKey", d.blobKey},
                         {"meta", "· " + d.kind + kSep + text::kilobytesText(d.size) + " KB"}});
  }
  return items;
}

Json documentsBlock(const Matter& m, const Intake* first, std::size_t transcriptLines,
                    const std::optional<std::string>& audioUrl) {
  Json documents;
  documents["recording"] = audioUrl ? Json(*audioUrl) : Json(nullptr);
  documents["items"] = documentItems(m);
  if (first) {
    std::string meta = std::string("· ") + std::to_string(transcriptLines) + " lines";
    if (first->durationSecs && *first->durationSecs != 0)
      meta += kSep + analysis::formatClock(*first->durationSecs);
    documents["transcript"] = Json{{"label", "Call transcript"}, {"meta", meta}};
    if (first->recordingUrl)
      documents["recordingUrl"] =
          Json{{"label", "Recording on the intake line"}, {"meta", "· " + *first->recordingUrl}};
  }
  return documents;
}

// Note k names the line it resolves to and, when the transcript holds it, what was said there.
Json notesBlock(const Notes& notes, const Lines& transcript) {
  Json list = Json::array();
  int number = 0;
  for (int n : notes.lines()) {
    Json item{{"number", ++number},
              {"line", n},
              {"anchor", anchorOf(n)},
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
  return list;
}

Json transcriptBlock(const Lines& transcript) {
  Json lines = Json::array();
  for (const TranscriptLine& l : transcript) {
    lines.push_back(Json{{"n", l.n},
                         {"anchor", anchorOf(l.n)},
                         {"time", l.t ? analysis::formatClock(*l.t) : std::string()},
                         {"speaker", l.speaker == "agent" ? "Intake line" : "Caller"},
                         {"agent", l.speaker == "agent"},
                         {"text", l.text}});
  }
  return lines;
}

// Every call's lines, one after the other.
Lines wholeTranscript(const Matter& m) {
  Lines transcript;
  for (const Intake& in : m.intakes)
    transcript.insert(transcript.end(), in.lines.begin(), in.lines.end());
  return transcript;
}

}  // namespace

Json matterDocument(const Matter& m, const Zones& zones,
                    const std::optional<std::string>& audioUrl) {
  const Lines transcript = wholeTranscript(m);
  const Intake* first = m.intakes.empty() ? nullptr : &m.intakes.front();
  Json doc;
  doc["id"] = m.id;
  doc["no"] = m.no;
  doc["area"] = m.area;
  doc["metaLine"] = "Matter file · " + m.no + kSep + std::string(areaLabel(m.area));
  doc["synthetic"] = m.synthetic;
  doc["title"] = m.title;
  doc["fromLine"] = fromLine(m, first, zones);
  doc["statusSteps"] = statusSteps(m);
  Notes notes;
  doc["summary"] = summaryBlock(m, notes);
  doc["parties"] = partiesBlock(m, notes);
  if (first) doc["callerTold"] = callerToldBlock(m, notes);
  doc["timeline"] = timelineBlock(m, zones);
  doc["documents"] = documentsBlock(m, first, transcript.size(), audioUrl);
  doc["notes"] = notesBlock(notes, transcript);
  if (first) doc["transcript"] = transcriptBlock(transcript);
  doc["foot"] = m.no + kSep + "Powered by Tarrow";
  return doc;
}

}  // namespace ordovan::app
