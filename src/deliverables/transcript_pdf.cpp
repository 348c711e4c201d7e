// The transcript PDF: every call of the matter, line by line, numbered, with the time in the call
// and the speaker, so that the matter file's notes can be checked against the call.
#include <string>

#include "analysis/transcript.hpp"
#include "deliverables/pdf_composer.hpp"
#include "deliverables/pdf_documents.hpp"
#include "deliverables/pdf_text.hpp"
#include "text/calendar.hpp"

namespace ordovan::deliverables {

std::string buildTranscriptPdf(const Matter& matter, const Firm& firm, std::string_view now) {
  pdf::Composer c = pdf::createComposer(matter.no + " · " + firm.name + " · Transcript",
                                        matter.synthetic, matter.no + " — Transcript", now);
  pdf::drawHeader(c, firm.name, "Transcript · " + matter.no);

  for (const Intake& intake : matter.intakes) {
    const text::ZonedParts at = text::zonedParts(intake.startedAt, firm.timezone);
    pdf::paragraph(c,
                   "Call of " + text::longDateWithWeekday(at.date) + " at " +
                       text::timeOfDay(at.hour, at.minute),
                   {.size = 16, .lead = 21, .gap = 6});

    std::string sub;
    if (intake.callerNumber) sub += "From " + *intake.callerNumber + " · ";
    sub += std::to_string(intake.lines.size()) + " lines";
    if (intake.durationSecs && *intake.durationSecs != 0) {
      sub += " · " + analysis::formatClock(*intake.durationSecs);
    }
    pdf::paragraph(c, sub,
                   {.font = pdf::Font::Sans, .size = 9.5, .color = pdf::color::kMuted, .gap = 10});

    for (const TranscriptLine& line : intake.lines) {
      std::string text = std::to_string(line.n) + " ";
      if (line.t) text.append("[").append(analysis::formatClock(*line.t)).append("] ");
      text += speakerName(line.speaker) + ": " + line.text;
      pdf::paragraph(c, text, {.size = 10.5, .gap = 3});
    }
  }
  return pdf::finish(c);
}

}  // namespace ordovan::deliverables
