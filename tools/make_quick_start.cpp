// Build-time tool: writes the quick-start guide the help screen links to (/quick-start.pdf), two
// pages set with the same composer and house style as the matter file. The document is dated
// SOURCE_DATE_EPOCH when the build sets it, else a fixed day, so equal sources give equal bytes.
// Usage: make_quick_start <out.pdf>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include "deliverables/pdf_composer.hpp"
#include "records/instant.hpp"

namespace {

using namespace ordovan;
using pdf::Composer;
using pdf::Font;
using pdf::ParagraphOptions;

// Stands in wherever documentDate() finds no usable SOURCE_DATE_EPOCH. A constant rather than the
// clock's time, because the current time would make two builds of the same sources differ.
constexpr const char* kFixedDate = "2026-01-05T12:00:00.000Z";

// Picks the date that main hands to the composer. A value that is unset, empty, negative or not
// wholly a decimal number falls back to kFixedDate without a message, so a mistyped variable does
// not stop the build.
std::string documentDate() {
  // The test of *epoch matters: on an empty string strtoll would return 0 with end already at the
  // terminator, and the guide would be dated 1970.
  if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH"); epoch && *epoch) {
    char* end = nullptr;
    const long long seconds = std::strtoll(epoch, &end, 10);
    // Requiring end to stand on the terminator rejects trailing text: "86400" is accepted and
    // passed on as 86400000, while "86400s" leaves end at the "s" and falls through to the fixed
    // date.
    if (end && *end == '\0' && seconds >= 0) return formatInstant(seconds * 1000);
  }
  return kFixedDate;
}

// These styles are filled by position, so their values must keep the order in which
// ParagraphOptions declares its fields.
const ParagraphOptions kMeta{Font::Sans, 9.5, std::nullopt, 0, pdf::color::kMuted, 10};
const ParagraphOptions kStep{Font::Serif, 11.5, std::nullopt, 12, pdf::color::kInk, 4};
const ParagraphOptions kTip{Font::SerifItalic, 10.5, std::nullopt, 0, pdf::color::kMuted, 6};

// A numbered step: the number hangs in the margin of the indented text.
void step(Composer& c, int n, const std::string& text) {
  // The number comes from the caller and nothing counts it, so a step inserted into a list means
  // renumbering those after it by hand. Step 1 with the text "Choose" is set as "1.  Choose".
  paragraph(c, std::to_string(n) + ".  " + text, kStep);
}

// Sets its text on the page the composer already has open, in call order. The text must fit that
// page: main fails the build if it spills over, so an added sentence may have to be paid for
// elsewhere.
void firstPage(Composer& c) {
  paragraph(c, "Quick-start guide", {Font::Serif, 22, 27, 0, pdf::color::kInk, 2});
  // The version number is typed here and again in the drawHeader call in main; change both
  // together.
  paragraph(c, "Ordovan 1.0.0 · Legal intake & matter records · Every call becomes a matter file",
            kMeta);
  paragraph(
      c,
      "Ordovan turns each call into a matter file: the caller, the parties, what happened and "
      "when, candidate deadlines, a conflict check and a next action, each statement citing the "
      "transcript lines it came from. Everything stays on this computer.");

  heading(c, "Add a call");
  paragraph(
      c,
      "Calls answered by the intake line arrive by themselves each time the workspace opens, at "
      "the top of the list and marked New (Settings connects the line). To add any other call:");
  step(c, 1, "Choose Add a call in the header, or press N anywhere outside a text field.");
  step(c, 2,
       "Paste the transcript or open its file. Labelled text (Agent: and Caller: lines, with or "
       "without clock stamps), WebVTT, SRT and JSON transcripts are all read.");
  step(c, 3,
       "Say when the call came in and, if you have them, the caller's number and the recording.");
  step(c, 4,
       "Build the matter file. The new matter is numbered (OV-2026-0001 and onwards), selected and "
       "opened.");

  heading(c, "Read the matter file");
  paragraph(
      c,
      "The matter reads as a document, from the summary to the transcript. The small number after "
      "a statement is its citation: select it to jump to the line of the call it came from, "
      "highlighted in the transcript. The inspector beside it holds the next action, the conflict "
      "check, the candidate deadlines, the qualification and the status.");
  paragraph(c,
            "Candidate deadlines are prompts, not advice: each one says Verify this date. Check it "
            "against the facts, tolling and the governing law before you calendar it.",
            kTip);

  heading(c, "Clear or confirm conflict flags");
  paragraph(
      c,
      "Every party is checked against every party of every other matter, by name, nickname, "
      "company, phone and e-mail. A match is a flag, never a decision. Under Conflict check in "
      "the inspector, read why it matched, choose Clear or Confirm conflict, and write a short "
      "note. The decision, its date and the note stay with the flag and in the timeline.");
}

// Expects main to have started a new page first, and has to end on that same page.
void secondPage(Composer& c) {
  heading(c, "Complete intake");
  paragraph(
      c,
      "While a matter is new, its Status card in the inspector offers Mark intake complete. The "
      "button waits until the matter has what intake needs: the client's name, a phone number "
      "or e-mail address, what happened, and no conflict flag left open. Until then the card "
      "lists what is missing. Completing intake sets the status to Intake complete and notes it "
      "in the timeline; from there the status select moves the matter along as it is worked.");

  heading(c, "Export and verify a bundle");
  step(c, 1,
       "Choose Export matter bundle at the end of the inspector's status card. While the bundle is "
       "built the button reads Building the bundle...");
  step(
      c, 2,
      "The bundle is saved in the Ordovan folder of your Documents folder, in a subfolder named by "
      "the matter number, for example OV-2026-0019/OV-2026-0019 Quiroga — matter bundle.zip. The "
      "folder opens with the file selected, and the export is noted in the matter's timeline.");
  step(c, 3,
       "To hand over every matter at once, use Export every matter at the end of Settings. It "
       "writes one bundle named for the firm, with each matter under matters/ and its number.");
  // y falls as text moves down the page, so subtracting opens a gap: 6 on top of the 4 that closes
  // kStep makes 10. The other lists run straight into a heading or the end of the page text and
  // get no such adjustment.
  c.y -= 6;  // the list ends with a paragraph's usual space
  paragraph(
      c,
      "A bundle holds the matter-file PDF (with numbered notes that resolve each citation to "
      "its transcript line), the transcript PDF, the plain-text transcript, the matter record "
      "as JSON, the attached documents and recordings, and manifest.json, which lists every "
      "other file with its size and SHA-256 digest.");
  paragraph(
      c,
      "Whoever receives a bundle can check it has not changed: ordovan verify followed by the "
      "bundle's file name compares every file with the manifest and answers INTACT, or names "
      "each file that is changed, corrupt, missing or extra. Any tool that computes SHA-256 "
      "digests can make the same check by hand.");

  heading(c, "Keyboard");
  // Uses the step style directly rather than step(), which gives the same indented look without a
  // number.
  paragraph(c, "N — Add a call", kStep);
  paragraph(c, "? — Help", kStep);
  paragraph(c, "Esc — Close a dialog or the tour", kStep);

  heading(c, "Try it on the sample workspace");
  paragraph(c,
            "The sample workspace holds five synthetic matters of a fictional firm, Harbor & Vale, "
            "PLLC. Switch to it from the workspace selector in the header to try every step above "
            "without touching the firm's own records; its documents are marked Synthetic records.");
}

}  // namespace

// Exits with 2 for wrong usage, 1 for any reported failure and 0 on success. The output file is
// opened only after the whole guide is composed and both page counts hold, so a layout failure
// leaves an earlier guide untouched.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_quick_start <out.pdf>\n";
    return 2;
  }
  try {
    Composer c = pdf::createComposer("Ordovan quick-start guide", false,
                                     "Ordovan — Quick-start guide", documentDate());
    pdf::drawHeader(c, "Legal intake & matter records", "Quick-start guide · 1.0.0");
    firstPage(c);
    // Checked before newPage so that the message names the right page. An overflow here would
    // otherwise surface only as three pages in the later check.
    if (c.doc.pages.size() != 1) {
      std::cerr << "make_quick_start: the first page's text runs onto a second page\n";
      return 1;
    }
    pdf::newPage(c);
    secondPage(c);
    if (c.doc.pages.size() != 2) {
      std::cerr << "make_quick_start: the guide runs past two pages\n";
      return 1;
    }
    const std::string bytes = pdf::finish(c);
    // Binary mode keeps newline bytes from being translated on platforms that do so, which would
    // shift the byte offsets a PDF relies on.
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes what is still buffered, so the stream is tested only afterwards. That one
    // test covers a failed open, a short write and a failed flush, since each leaves the stream in
    // an error state.
    out.close();
    if (!out) {
      std::cerr << "make_quick_start: cannot write " << argv[1] << "\n";
      return 1;
    }
  } catch (const std::exception& e) {
    std::cerr << "make_quick_start: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
