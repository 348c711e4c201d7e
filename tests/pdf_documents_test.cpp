#include "deliverables/pdf_documents.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "pdf_tools.hpp"
#include "workspace/sample.hpp"

using namespace ordovan;
using deliverables::buildMatterFilePdf;
using deliverables::buildTranscriptPdf;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

const char* const kNow = "2026-06-14T10:00:00.000Z";

Firm testFirm() {
  Firm f;
  f.id = "firm_1";
  f.name = "Harbor & Vale, PLLC";
  f.state = "FL";
  f.timezone = "America/New_York";
  return f;
}

Intake call(std::vector<TranscriptLine> lines) {
  Intake i;
  i.id = "in_1";
  i.source = "voice-line";
  i.startedAt = "2026-06-12T13:05:00.000Z";
  i.receivedAt = "2026-06-12T13:20:00.000Z";
  i.lines = std::move(lines);
  return i;
}

// A matter with every block filled but no citations; tests add what they look at.
Matter baseMatter() {
  Matter m;
  m.id = "m_1";
  m.no = "OV-2026-0042";
  m.title = "Reyes — rear-end collision";
  m.createdAt = "2026-06-12T13:20:00.000Z";
  m.status = "new";
  m.area = "personal-injury";
  m.summaryParts = {{"Ana Reyes called the intake line.", {}}};
  m.qualification = {"in", "personal-injury", "Injury in Florida.", std::nullopt};
  m.nextAction = {"Call Ana back", "2026-06-15", "Set by the intake rules."};
  m.conflictCheckedAt = "2026-06-12T13:20:00.000Z";
  m.parties = {{"Ana Reyes", "client", "person", "(305) 555-0199", std::nullopt, std::nullopt,
                std::nullopt, "p1"}};
  m.timeline = {
      {"t1", "2026-06-12T13:20:00.000Z", "created", "Matter opened", std::nullopt, std::nullopt}};
  m.intakes = {call({{1, "agent", "Thanks for calling. Your name?", 0.0},
                     {2, "caller", "Ana Reyes.", 4.2},
                     {3, "caller", "I was rear-ended on I-95.", 75.0}})};
  return m;
}

struct ReadBack {
  std::string text;   // flattened
  std::string fonts;  // pdffonts
  int pages = 0;
};

ReadBack readBack(const std::string& bytes) {
  pdftest::TempPdf file(bytes);
  const pdftest::Run check = file.check();
  EXPECT_EQ(check.status, 0) << check.output;
  ReadBack r;
  const std::string raw = file.text();
  r.text = pdftest::flat(raw);
  r.pages = 0;
  for (char ch : raw) r.pages += ch == '\f';
  r.fonts = file.fonts();
  // Only the four standard faces, referenced by name with WinAnsi, never a font program.
  const auto fonts = pdftest::fontRows(r.fonts);
  EXPECT_FALSE(fonts.empty()) << r.fonts;
  for (const pdftest::FontRow& f : fonts) {
    EXPECT_THAT(f.name, ::testing::AnyOf("Times-Roman", "Times-Bold", "Times-Italic", "Helvetica"));
    EXPECT_EQ(f.type, "Type 1") << f.name;
    EXPECT_EQ(f.encoding, "WinAnsi") << f.name;
    EXPECT_EQ(f.embedded, "no") << f.name;
  }
  return r;
}

void expectInOrder(const std::string& text, const std::vector<std::string>& parts) {
  std::size_t at = 0;
  for (const std::string& p : parts) {
    const std::size_t found = text.find(p, at);
    ASSERT_NE(found, std::string::npos) << "missing, or out of order: " << p << "\nin: " << text;
    at = found + p.size();
  }
}

}  // namespace

TEST(MatterFilePdf, NotesAreNumberedInOrderOfFirstCitation) {
  PDFTEST_REQUIRE_TOOLS();
  Matter m = baseMatter();
  m.intakes = {call({{1, "agent", "Name?", 0.0},
                     {3, "caller", "Ana Reyes.", 12.0},
                     {5, "agent", "What happened?", std::nullopt},
                     {7, "caller", "A truck hit me.", 3725.0}})};
  m.summaryParts = {{"First part.", {3, 5}}, {"Second part.", {5, 7}}, {"Third part.", {7, 7, 3}}};
  // A line cited again later keeps its number; a line no intake has still gets a note.
  m.parties[0].cite = Citation{5, 9};
  const ReadBack r = readBack(buildMatterFilePdf(m, testFirm(), kNow));
  expectInOrder(r.text, {"First part. [1,2] Second part. [2,3] Third part. [3,1]",
                         "Ana Reyes — client · (305) 555-0199 [2,4]", "Notes",
                         "1. Transcript line 3 (0:12), caller: \"Ana Reyes.\"",
                         "2. Transcript line 5, intake line: \"What happened?\"",
                         "3. Transcript line 7 (62:05), caller: \"A truck hit me.\"",
                         "4. Transcript line 9, caller: \"\""});
}

TEST(MatterFilePdf, BlocksInOrderWithoutCitations) {
  PDFTEST_REQUIRE_TOOLS();
  Matter m = baseMatter();
  m.synthetic = true;
  const ReadBack r = readBack(buildMatterFilePdf(m, testFirm(), kNow));
  expectInOrder(r.text,
                {"Ordovan",
                 "Harbor & Vale, PLLC",
                 "Matter file · OV-2026-0042",
                 "Reyes — rear-end collision",
                 "Personal injury · New · opened June 12, 2026",
                 "Summary",
                 "Ana Reyes called the intake line.",
                 "Next action",
                 "Call Ana back",
                 "Due Monday, June 15, 2026. Set by the intake rules.",
                 "Qualification",
                 "Within the firm's practice — Injury in Florida.",
                 "Parties",
                 "Ana Reyes — client · (305) 555-0199",
                 "Conflict check",
                 "No matches against the firm's other matters (checked June 12, 2026).",
                 "Dates and candidate deadlines",
                 "Candidate dates are calendar prompts for the attorney to verify against the "
                 "facts, tolling and the governing law. They are not legal advice and are not a "
                 "calculation of any limitations period.",
                 "Contact timeline",
                 "Jun 12, 2026, 9:20 AM — Matter opened",
                 "Documents",
                 "Transcript attached to this file."});
  // The heading "Documents" still fits on the first page; its paragraph does not.
  EXPECT_EQ(r.pages, 2);
  EXPECT_THAT(r.text, HasSubstr("OV-2026-0042 · Harbor & Vale, PLLC · Synthetic records "
                                "Powered by Tarrow · 1 of 2"));
  EXPECT_THAT(r.text, Not(HasSubstr("Notes")));
  EXPECT_THAT(r.text, Not(HasSubstr("[")));
}

TEST(MatterFilePdf, QualificationConflictsDatesAndDeadlines) {
  PDFTEST_REQUIRE_TOOLS();
  Matter m = baseMatter();
  m.qualification = {"out", "other", "Caller is the opposing driver.", Citation{3}};
  m.escalations = {{"urgent", "Court date in 3 days", Citation{2}}, {"soon", "Call back", {}}};
  ConflictFlag open;
  open.newParty = "Ana Reyes";
  open.matchedName = "Ana M. Reyes";
  open.matterNo = "OV-2025-0007";
  open.matterTitle = "Reyes — landlord dispute";
  open.reason = "Same name as a party in another matter.";
  ConflictFlag cleared = open;
  cleared.adverse = true;
  cleared.resolution = FlagResolution{"cleared", "Different person, other birth date.", "Dana Ruiz",
                                      "2026-06-13T15:00:00.000Z"};
  ConflictFlag confirmed = open;
  confirmed.resolution =
      FlagResolution{"confirmed", "Same person.", "Dana Ruiz", "2026-06-14T01:00:00.000Z"};
  m.conflicts = {open, cleared, confirmed};
  m.dates = {{"incident", "2026-06-11", "Incident", "yesterday", {3}}};
  m.deadlines = {{"d1",
                  "Limitations (negligence)",
                  "2028-06-11",
                  "Two years from the incident",
                  "Fla. Stat. § 95.11",
                  "fl-negligence",
                  {3},
                  true}};
  const ReadBack r = readBack(buildMatterFilePdf(m, testFirm(), kNow));
  expectInOrder(
      r.text,
      {"Not a prospective client — Caller is the opposing driver. [1]",
       "Urgent: Court date in 3 days [2]", "Soon: Call back",
       "Possible match: Ana Reyes ~ Ana M. Reyes (OV-2025-0007, Reyes — landlord dispute)",
       "Same name as a party in another matter.",
       "Open — an attorney clears or confirms this. Ordovan never declines a matter on its own.",
       "Adverse match: Ana Reyes ~ Ana M. Reyes",
       "Cleared by Dana Ruiz on June 13, 2026: Different person, other birth date.",
       "Conflict confirmed by Dana Ruiz on June 14, 2026: Same person.",
       "Incident: Thursday, June 11, 2026 — caller said \"yesterday\" [1]",
       "Sunday, June 11, 2028 — Limitations (negligence). Verify this date.",
       "Two years from the incident. Rule: Fla. Stat. § 95.11. Trigger date from [1].",
       "Candidate dates are calendar prompts", "Notes", "1. Transcript line 3 (1:15)",
       "2. Transcript line 2 (0:04), caller: \"Ana Reyes.\""});
  EXPECT_THAT(r.text, Not(HasSubstr("No matches against")));
}

TEST(MatterFilePdf, TimelineInTimeOrderAndDocumentSizes) {
  PDFTEST_REQUIRE_TOOLS();
  Matter m = baseMatter();
  m.timeline = {
      {"t3", "2026-06-13T02:30:00.000Z", "note", "Late entry", std::string("after midnight UTC"),
       std::nullopt},
      {"t1", "2026-06-12T13:20:00.000Z", "created", "Matter opened", std::nullopt, std::nullopt},
      {"t2", "2026-06-12T16:00:00.000Z", "export", "Exported", std::nullopt, std::nullopt},
      {"t2b", "2026-06-12T16:00:00.000Z", "export", "Exported again", std::nullopt, std::nullopt},
  };
  m.documents = {{"d1", "police-report.pdf", "application/pdf", 1536, "b1", "", "document"},
                 {"d2", "note.txt", "text/plain", 511, "b2", "", "document"},
                 {"d3", "half.txt", "text/plain", 512, "b3", "", "document"}};
  m.intakes[0].recordingUrl = "https://line.example/rec/1.mp3";
  const ReadBack r = readBack(buildMatterFilePdf(m, testFirm(), kNow));
  expectInOrder(r.text,
                {"Jun 12, 2026, 9:20 AM — Matter opened", "Jun 12, 2026, 12:00 PM — Exported",
                 "Jun 12, 2026, 12:00 PM — Exported again",
                 "Jun 12, 2026, 10:30 PM — Late entry (after midnight UTC)",
                 "police-report.pdf — document, 2 KB", "note.txt — document, 0 KB",
                 "half.txt — document, 1 KB",
                 "Call recording on the intake line: https://line.example/rec/1.mp3"});
  EXPECT_THAT(r.text, Not(HasSubstr("Transcript attached to this file.")));
}

TEST(MatterFilePdf, LongMatterBreaksOntoNumberedPagesWithOnlyTheFourFonts) {
  PDFTEST_REQUIRE_TOOLS();
  Matter m = baseMatter();
  std::vector<TranscriptLine> lines;
  for (int n = 1; n <= 120; ++n) {
    lines.push_back({n, n % 2 ? "agent" : "caller",
                     "Line " + std::to_string(n) + " says “something” — with é and 東京 → end.",
                     n * 3.5});
    m.summaryParts.push_back({"Sentence " + std::to_string(n) + ".", {n}});
  }
  m.intakes = {call(lines)};
  const std::string bytes = buildMatterFilePdf(m, testFirm(), kNow);
  const ReadBack r = readBack(bytes);
  ASSERT_GT(r.pages, 2);
  const std::string total = " of " + std::to_string(r.pages);
  for (int p = 1; p <= r.pages; ++p) {
    EXPECT_THAT(r.text, HasSubstr("Powered by Tarrow · " + std::to_string(p) + total));
  }
  EXPECT_THAT(r.text, HasSubstr("120. Transcript line 120 (7:00), caller: \"Line 120 says "
                                "\"something\" — with é and -> end.\""));
  for (const char* name : {"Times-Roman", "Times-Bold", "Times-Italic", "Helvetica"}) {
    EXPECT_THAT(r.fonts, HasSubstr(name));
  }
  EXPECT_THAT(r.fonts, Not(HasSubstr(" yes ")));
  EXPECT_EQ(buildMatterFilePdf(m, testFirm(), kNow), bytes);
}

TEST(MatterFilePdf, StoredSummaryWithoutPartsGetsSentenceCitations) {
  PDFTEST_REQUIRE_TOOLS();
  Matter m = baseMatter();
  m.summaryParts.clear();
  m.summary = "Ana Reyes called the firm at 9:05 AM. Someone is in custody. Treatment so far: ER.";
  m.facts.clientNameCite = Citation{2};
  m.facts.narrativeCite = Citation{3};
  m.facts.custodyCite = Citation{1};
  const ReadBack r = readBack(buildMatterFilePdf(m, testFirm(), kNow));
  // "called the firm" is not the intake-line sentence, so it rests on the narrative.
  EXPECT_THAT(r.text, HasSubstr("Ana Reyes called the firm at 9:05 AM. [1] Someone is in custody. "
                                "[2] Treatment so far: ER. Next action"));
  expectInOrder(r.text, {"1. Transcript line 3", "2. Transcript line 1"});
}

TEST(MatterFilePdf, UnknownTimeZoneFailsTheDocument) {
  Firm firm = testFirm();
  firm.timezone = "Mars/Olympus";
  EXPECT_THROW(buildMatterFilePdf(baseMatter(), firm, kNow), std::runtime_error);
  EXPECT_THROW(buildTranscriptPdf(baseMatter(), firm, kNow), std::runtime_error);
}

TEST(TranscriptPdf, CallsLineByLine) {
  PDFTEST_REQUIRE_TOOLS();
  Matter m = baseMatter();
  std::vector<TranscriptLine> twelve;
  for (int n = 1; n <= 12; ++n)
    twelve.push_back({n, "caller", "Word " + std::to_string(n), std::nullopt});
  Intake first = call(twelve);
  Intake second = call({{1, "agent", "Hello   there,\tcaller.", 75.0}});
  second.startedAt = "2026-06-13T01:30:00.000Z";
  second.callerNumber = "(305) 555-0199";
  second.durationSecs = 3725;
  m.intakes = {first, second};
  const ReadBack r = readBack(buildTranscriptPdf(m, testFirm(), kNow));
  EXPECT_EQ(r.pages, 1);
  expectInOrder(
      r.text,
      {"Harbor & Vale, PLLC", "Transcript · OV-2026-0042",
       "Call of Friday, June 12, 2026 at 9:05 AM", "12 lines", "1 Caller: Word 1",
       "12 Caller: Word 12", "Call of Friday, June 12, 2026 at 9:30 PM",
       "From (305) 555-0199 · 1 lines · 62:05", "1 [1:15] Intake line: Hello there, caller.",
       "OV-2026-0042 · Harbor & Vale, PLLC · Transcript", "Powered by Tarrow · 1 of 1"});
  EXPECT_THAT(r.text, Not(HasSubstr("12 lines ·")));
}

TEST(TranscriptPdf, MatterWithoutIntakesIsHeaderAndFooter) {
  PDFTEST_REQUIRE_TOOLS();
  Matter m = baseMatter();
  m.intakes.clear();
  m.synthetic = true;
  const ReadBack r = readBack(buildTranscriptPdf(m, testFirm(), kNow));
  EXPECT_EQ(r.pages, 1);
  EXPECT_EQ(r.text,
            "Ordovan Harbor & Vale, PLLC Transcript · OV-2026-0042 OV-2026-0042 · Harbor & Vale, "
            "PLLC · Transcript · Synthetic records Powered by Tarrow · 1 of 1");
}

TEST(MatterFilePdf, MatterWithEveryFieldEmptyStillGivesAValidFile) {
  PDFTEST_REQUIRE_TOOLS();
  // Nothing but the firm's zone is usable: the dates are empty texts, the labels unknown.
  const Matter empty;
  const ReadBack matterFile = readBack(buildMatterFilePdf(empty, testFirm(), kNow));
  expectInOrder(matterFile.text,
                {"Summary", "Next action", "Qualification", "Not a prospective client — ",
                 "Parties", "Conflict check", "Documents", "Transcript attached to this file."});
  const ReadBack transcript = readBack(buildTranscriptPdf(empty, testFirm(), kNow));
  EXPECT_EQ(transcript.pages, 1);
}

TEST(MatterFilePdf, SampleMatterReadsInDocumentOrder) {
  PDFTEST_REQUIRE_TOOLS();
  const auto matters = workspace::sampleMatters();
  const auto quiroga = std::find_if(matters.begin(), matters.end(),
                                    [](const Matter& m) { return m.no == "OV-2026-0019"; });
  ASSERT_NE(quiroga, matters.end());
  const ReadBack r = readBack(buildMatterFilePdf(*quiroga, workspace::sampleFirm(), kNow));
  // Adjacent pieces are one search string: nothing may stand between them.
  expectInOrder(
      r.text,
      {"Ordovan Harbor & Vale, PLLC Matter file · OV-2026-0019",
       "Quiroga — slip and fall, Doral Personal injury · Engaged · opened June 12, 2026",
       "Summary Rosalind Quiroga slipped on a wet floor at a Doral grocery store and fractured her "
       "wrist. Next action",
       "Request the store's incident report and camera footage. Due Wednesday, September 23, 2026. "
       "Set by the responsible attorney. Qualification",
       "Within the firm's practice — Opened by the firm. Parties",
       "Rosalind Quiroga — client · (786) 555-0112 · rosalind.quiroga@example.com "
       "Pemberlane Grocers, Inc. — opposing business "
       "Orrindale Casualty Insurance — insurer (opposing) "
       "Greg Lund — witness · (954) 555-0133 · Shopper who called for help Conflict check",
       "No matches against the firm's other matters (checked June 12, 2026). "
       "Dates and candidate deadlines Candidate dates are calendar prompts for the attorney to "
       "verify against the facts, tolling and the governing law. They are not legal advice and are "
       "not a calculation of any limitations period. Contact timeline",
       "Jun 12, 2026, 9:05 AM — Matter opened Documents", "Transcript attached to this file."});
  EXPECT_THAT(r.text, Not(HasSubstr("Notes")));
  EXPECT_THAT(r.text, Not(HasSubstr("[")));
  // The footer of every page.
  const std::string total = " of " + std::to_string(r.pages);
  for (int p = 1; p <= r.pages; ++p) {
    EXPECT_THAT(r.text,
                HasSubstr("OV-2026-0019 · Harbor & Vale, PLLC · Synthetic records Powered by "
                          "Tarrow · " +
                          std::to_string(p) + total));
  }
}
