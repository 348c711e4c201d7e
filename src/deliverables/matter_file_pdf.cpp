// The matter-file PDF: the printable record of one matter, block by block, with every citation
// turned into a bracketed note number that resolves at the end to the transcript line it names.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "analysis/notes.hpp"
#include "analysis/summary.hpp"
#include "analysis/transcript.hpp"
#include "deliverables/pdf_composer.hpp"
#include "deliverables/pdf_documents.hpp"
#include "deliverables/pdf_text.hpp"
#include "records/tables.hpp"
#include "text/calendar.hpp"
#include "text/number_text.hpp"

namespace ordovan::deliverables {
namespace {

using pdf::Font;
using pdf::ParagraphOptions;
namespace color = pdf::color;

using analysis::Notes;

// " [1,3]": the notes a citation points to, as the text reads them; nothing for no citation.
std::string mark(Notes& notes, const Citation& cite) {
  std::string out;
  for (const analysis::NoteRef& ref : notes.cite(cite))
    out += (out.empty() ? " [" : ",") + std::to_string(ref.number);
  return out.empty() ? out : out + "]";
}

std::string mark(Notes& notes, const std::optional<Citation>& cite) {
  return cite ? mark(notes, *cite) : "";
}

// The first ten characters of an instant are its UTC calendar date.
std::string longDateOfInstant(const std::string& instant) {
  return text::longDate(instant.substr(0, std::min<std::size_t>(10, instant.size())));
}

std::string decisionWording(std::string_view decision) {
  if (decision == "in") return "Within the firm's practice";
  if (decision == "refer") return "Refer";
  return "Not a prospective client";
}

const ParagraphOptions kMeta{.font = Font::Sans, .size = 9.5, .color = color::kMuted};
const ParagraphOptions kListItem{.gap = 2};
const ParagraphOptions kIndentedItem{.indent = 12, .gap = 2};

void summaryBlock(pdf::Composer& c, Notes& notes, const Matter& m) {
  pdf::heading(c, "Summary");
  std::string text;
  for (const SummaryPart& part : analysis::summaryPartsOf(m)) {
    if (!text.empty()) text += ' ';
    text += part.text + mark(notes, part.cite);
  }
  pdf::paragraph(c, text);
}

void nextActionBlock(pdf::Composer& c, const Matter& m) {
  pdf::heading(c, "Next action");
  pdf::paragraph(c, m.nextAction.text, {.font = Font::SerifBold});
  pdf::paragraph(c, "Due " + text::longDateWithWeekday(m.nextAction.due) + ". " + m.nextAction.why,
                 kMeta);
}

void qualificationBlock(pdf::Composer& c, Notes& notes, const Matter& m) {
  pdf::heading(c, "Qualification");
  const Qualification& q = m.qualification;
  pdf::paragraph(c, decisionWording(q.decision) + " — " + q.reason + mark(notes, q.cite));
  for (const Escalation& e : m.escalations) {
    pdf::paragraph(c,
                   std::string(e.level == "urgent" ? "Urgent" : "Soon") + ": " + e.reason +
                       mark(notes, e.cite),
                   kIndentedItem);
  }
}

void partiesBlock(pdf::Composer& c, Notes& notes, const Matter& m) {
  pdf::heading(c, "Parties");
  for (const Party& p : m.parties) {
    std::string text = p.name + " — " + p.role;
    for (const auto* extra : {&p.phone, &p.email, &p.note}) {
      if (*extra) text += " · " + **extra;
    }
    pdf::paragraph(c, text + mark(notes, p.cite), kListItem);
  }
}

void conflictBlock(pdf::Composer& c, const Matter& m) {
  pdf::heading(c, "Conflict check");
  if (m.conflicts.empty()) {
    pdf::paragraph(c, "No matches against the firm's other matters (checked " +
                          longDateOfInstant(m.conflictCheckedAt) + ").");
  }
  for (const ConflictFlag& f : m.conflicts) {
    pdf::paragraph(c,
                   std::string(f.adverse ? "Adverse match" : "Possible match") + ": " + f.newParty +
                       " ~ " + f.matchedName + " (" + f.matterNo + ", " + f.matterTitle + ")",
                   {.font = Font::SerifBold, .gap = 1});
    pdf::paragraph(c, f.reason, {.indent = 12, .gap = 1});
    std::string outcome;
    if (f.resolution) {
      const FlagResolution& r = *f.resolution;
      outcome = std::string(r.state == "cleared" ? "Cleared" : "Conflict confirmed") + " by " +
                r.by + " on " + longDateOfInstant(r.at) + ": " + r.note;
    } else {
      outcome =
          "Open — an attorney clears or confirms this. Ordovan never declines a matter on "
          "its own.";
    }
    pdf::paragraph(c, outcome,
                   {.font = Font::Sans, .size = 9.5, .indent = 12, .color = color::kMuted});
  }
}

void datesBlock(pdf::Composer& c, Notes& notes, const Matter& m) {
  pdf::heading(c, "Dates and candidate deadlines");
  for (const DateMention& d : m.dates) {
    pdf::paragraph(c,
                   d.label + ": " + text::longDateWithWeekday(d.date) + " — caller said \"" +
                       d.spoken + "\"" + mark(notes, d.cite),
                   kListItem);
  }
  c.y -= 4;
  for (const Deadline& d : m.deadlines) {
    pdf::paragraph(c, text::longDateWithWeekday(d.due) + " — " + d.title + ". Verify this date.",
                   {.font = Font::SerifBold, .gap = 1});
    pdf::paragraph(
        c, d.basis + ". Rule: " + d.rule + ". Trigger date from" + mark(notes, d.sourceLine) + ".",
        {.size = 10.5, .indent = 12});
  }
  pdf::paragraph(c,
                 "Candidate dates are calendar prompts for the attorney to verify against the "
                 "facts, tolling and the governing law. They are not legal advice and are not a "
                 "calculation of any limitations period.",
                 {.font = Font::SerifItalic, .size = 10, .color = color::kMuted});
}

void timelineBlock(pdf::Composer& c, const Matter& m, const Firm& firm) {
  pdf::heading(c, "Contact timeline");
  std::vector<const TimelineEntry*> entries;
  for (const TimelineEntry& e : m.timeline) entries.push_back(&e);
  std::stable_sort(entries.begin(), entries.end(),
                   [](const TimelineEntry* a, const TimelineEntry* b) { return a->at < b->at; });
  for (const TimelineEntry* e : entries) {
    std::string text = shortDateTime(e->at, firm.timezone) + " — " + e->title;
    if (e->detail) text += " (" + *e->detail + ")";
    if (e->by) text.append(" · by ").append(*e->by);
    pdf::paragraph(c, text, kListItem);
  }
}

void documentsBlock(pdf::Composer& c, const Matter& m) {
  pdf::heading(c, "Documents");
  const bool anyRecording = std::any_of(m.intakes.begin(), m.intakes.end(),
                                        [](const Intake& i) { return i.recordingUrl.has_value(); });
  if (m.documents.empty() && !anyRecording) {
    pdf::paragraph(c, "Transcript attached to this file.");
  }
  for (const MatterDocument& d : m.documents) {
    pdf::paragraph(c, d.name + " — " + d.kind + ", " + text::kilobytesText(d.size) + " KB",
                   kListItem);
  }
  for (const Intake& i : m.intakes) {
    if (i.recordingUrl) {
      pdf::paragraph(c, "Call recording on the intake line: " + *i.recordingUrl, kListItem);
    }
  }
}

const TranscriptLine* findLine(const Matter& m, int n) {
  for (const Intake& intake : m.intakes) {
    for (const TranscriptLine& line : intake.lines) {
      if (line.n == n) return &line;
    }
  }
  return nullptr;
}

void notesBlock(pdf::Composer& c, const Notes& notes, const Matter& m) {
  if (notes.lines().empty()) return;
  pdf::heading(c, "Notes");
  for (std::size_t i = 0; i < notes.lines().size(); ++i) {
    const int n = notes.lines()[i];
    const TranscriptLine* line = findLine(m, n);
    std::string text = std::to_string(i + 1) + ". Transcript line " + std::to_string(n);
    if (line && line->t) text += " (" + analysis::formatClock(*line->t) + ")";
    text += line && line->speaker == "agent" ? ", intake line" : ", caller";
    text += ": \"" + (line ? line->text : std::string()) + "\"";
    pdf::paragraph(c, text, {.size = 9.5, .gap = 2});
  }
}

}  // namespace

std::string buildMatterFilePdf(const Matter& m, const Firm& firm, std::string_view now) {
  pdf::Composer c =
      pdf::createComposer(m.no + " · " + firm.name, m.synthetic, m.no + " — " + m.title, now);
  pdf::drawHeader(c, firm.name, "Matter file · " + m.no);
  pdf::paragraph(c, m.title, {.size = 22, .lead = 27, .gap = 2});
  pdf::paragraph(c,
                 std::string(areaLabel(m.area)) + " · " + std::string(statusLabel(m.status)) +
                     " · opened " + longDateOfInstant(m.createdAt),
                 {.font = Font::Sans, .size = 9.5, .color = color::kMuted, .gap = 10});
  Notes notes;
  summaryBlock(c, notes, m);
  nextActionBlock(c, m);
  qualificationBlock(c, notes, m);
  partiesBlock(c, notes, m);
  conflictBlock(c, m);
  datesBlock(c, notes, m);
  timelineBlock(c, m, firm);
  documentsBlock(c, m);
  notesBlock(c, notes, m);
  return pdf::finish(c);
}

}  // namespace ordovan::deliverables
