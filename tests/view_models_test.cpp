// What the screens show, computed from records: rail meta lines, the workspace card, note numbers
// and rows of the matter document, and the inspector's counts and enabling rules.
#include "app/view_models.hpp"

#include <gtest/gtest.h>

#include "app/prospect_note.hpp"
#include "records/tables.hpp"

namespace ordovan::app {
namespace {

const Zones kZones{"America/New_York", "UTC"};

TEST(RailMetaLine, TimePartFlagsAndUrgency) {
  struct Case {
    const char* what;
    std::optional<std::string> firstCall;
    std::string createdAt;
    int openFlags;
    bool urgent;
    std::string expected;
  };
  // Today in New York is 2026-03-03.
  const Case cases[] = {
      {"call today just after midnight", "2026-03-03T05:05:00.000Z", "2026-03-03T05:06:00.000Z", 0,
       false, "OV-2026-0001 · 12:05 AM"},
      {"call on an earlier day", "2025-11-05T02:05:00.000Z", "2025-11-05T02:06:00.000Z", 0, false,
       "OV-2026-0001 · Nov 4, 9:05 PM"},
      {"sample matter without a call", std::nullopt, "2025-11-04T15:20:00.000Z", 0, false,
       "OV-2026-0001 · Nov 4, 2025"},
      {"two open flags and urgent", "2026-03-03T14:00:00.000Z", "", 2, true,
       "OV-2026-0001 · 9:00 AM · 2 conflict flags · urgent"},
      {"one open flag", "2026-03-03T14:00:00.000Z", "", 1, false,
       "OV-2026-0001 · 9:00 AM · 1 conflict flag"},
  };
  for (const Case& c : cases) {
    workspace::MatterSummary s;
    s.no = "OV-2026-0001";
    s.firstCallStart = c.firstCall;
    s.createdAt = c.createdAt;
    s.openFlags = c.openFlags;
    s.urgent = c.urgent;
    EXPECT_EQ(railMetaLine(s, "2026-03-03", kZones), c.expected) << c.what;
  }
}

TEST(RailView, ItemsInGivenOrderLikeSingleItemsAndAnUnusableZoneReadsAsUtc) {
  workspace::MatterSummary called;
  called.id = "a";
  called.no = "OV-2026-0002";
  called.title = "Called";
  called.firstCallStart = "2026-03-03T14:00:00.000Z";
  called.openFlags = 1;
  called.urgent = true;
  workspace::MatterSummary sample;
  sample.id = "b";
  sample.no = "OV-2026-0001";
  sample.title = "Sample";
  sample.createdAt = "2025-11-04T15:20:00.000Z";
  const std::vector<workspace::MatterSummary> list{called, sample};

  const Json rail = railView(list, {"b"}, "2026-03-03", kZones);
  EXPECT_EQ(
      rail.dump(),
      R"({"count":2,"items":[)"
      R"({"id":"a","no":"OV-2026-0002","title":"Called","isNew":false,)"
      R"("meta":"OV-2026-0002 · 9:00 AM · 1 conflict flag · urgent","openFlags":1,"urgent":true,"status":"","area":""},)"
      R"({"id":"b","no":"OV-2026-0001","title":"Sample","isNew":true,)"
      R"("meta":"OV-2026-0001 · Nov 4, 2025","openFlags":0,"urgent":false,"status":"","area":""}]})");
  for (std::size_t i = 0; i < list.size(); ++i) {
    EXPECT_EQ(rail["items"][i], railItem(list[i], i == 1, "2026-03-03", kZones));
  }

  const Zones unusable{"Mars/Olympus", ""};
  const Json utc = railView(list, {}, "2026-03-03", unusable);
  EXPECT_EQ(utc["items"][0]["meta"], "OV-2026-0002 · 2:00 PM · 1 conflict flag · urgent");
  EXPECT_EQ(utc["items"][1]["meta"], "OV-2026-0001 · Nov 4, 2025");
  EXPECT_EQ(utc["items"][0]["meta"], railMetaLine(called, "2026-03-03", unusable));
}

TEST(WorkspaceCard, CountsTakeTheSingularAndTheSecretDecidesTheConnection) {
  Firm firm = defaultFirmProfile();
  firm.areas = {"family"};
  EXPECT_EQ(workspaceCardLine(1, firm), "1 matter · 1 practice area · intake line not connected");
  firm.intakeLine = IntakeLine{"", "harbor-vale", ""};
  EXPECT_EQ(workspaceCardLine(2, firm), "2 matters · 1 practice area · intake line not connected");
  firm.intakeLine->secret = "s3cret";
  EXPECT_EQ(workspaceCardLine(2, firm), "2 matters · 1 practice area · intake line connected");
  EXPECT_EQ(publicFirm(firm)["intakeLine"]["secret"], "") << "the clear secret never leaves";
  EXPECT_EQ(publicFirm(firm)["secretSet"], true);
}

TEST(WorkspaceHeader, TheFirmOptionIsNamedOnlyInsideTheFirmWorkspace) {
  Firm firm = defaultFirmProfile();
  firm.name = "Reyes & Park";
  EXPECT_EQ(workspaceHeader(workspace::Workspace::firm, firm)["options"][0]["label"],
            "Reyes & Park");
  EXPECT_EQ(workspaceHeader(workspace::Workspace::sample, firm)["options"][0]["label"],
            "Your firm");
  EXPECT_EQ(workspaceCard(workspace::Workspace::sample, firm, 5)["heading"], "Sample workspace");
}

TranscriptLine line(int n, const std::string& speaker, const std::string& text,
                    std::optional<double> t = {}) {
  return TranscriptLine{n, speaker, text, t};
}

Matter callMatter() {
  Matter m;
  m.id = "m1";
  m.no = "OV-2026-0031";
  m.title = "Reyes — car crash";
  m.area = "personal-injury";
  m.status = "new";
  m.createdAt = "2026-03-03T02:07:00.000Z";
  m.summaryParts = {{"Dana Reyes called.", {4, 2, 4}}, {"A truck hit her car.", {6}}};
  Party client{"Dana Reyes", "client",     "person",    std::nullopt,
               std::nullopt, std::nullopt, Citation{2}, "p1"};
  Party witness{"Lee Park",   "witness",    "person",    "(305) 555-0101",
                std::nullopt, std::nullopt, Citation{8}, "p2"};
  m.parties = {client, witness};
  m.facts.phone = "305-555-0100";
  m.facts.phoneCite = Citation{4};
  m.dates = {DateMention{"incident", "2026-03-01", "Incident", "last Sunday", {6}},
             DateMention{"incident", "2026-03-02", "Incident", "Monday", {7}}};
  Intake in;
  in.source = "voice-line";
  in.startedAt = "2026-03-03T02:07:00.000Z";
  in.callerNumber = "(305) 555-0100";
  for (int n = 1; n <= 8; ++n)
    in.lines.push_back(
        line(n, n % 2 ? "agent" : "caller", std::string("text ") + std::to_string(n), n * 10.0));
  in.durationSecs = 80;
  m.intakes = {in};
  m.documents = {MatterDocument{"d1", "small.pdf", "application/pdf", 500, "m1/doc/1-small.pdf", "",
                                "document"},
                 MatterDocument{"d2", "half.pdf", "application/pdf", 1536, "m1/doc/2-half.pdf", "",
                                "document"}};
  return m;
}

TEST(MatterDocument, NotesAreNumberedByFirstCitation) {
  const Json doc = matterDocument(callMatter(), kZones, std::nullopt);
  const Json& first = doc["summary"][0]["cite"];
  ASSERT_EQ(first.size(), 2u) << "a repeated line shows once";
  EXPECT_EQ(first[0]["note"], 1);
  EXPECT_EQ(first[0]["line"], 4);
  EXPECT_EQ(first[1]["note"], 2);
  EXPECT_EQ(doc["parties"][0]["cite"][0]["note"], 2) << "line 2 keeps the number it got first";
  EXPECT_EQ(doc["parties"][0]["cite"][0]["tooltip"], "Transcript line 2");
  EXPECT_EQ(doc["notes"][0]["link"], "Line 4");
  EXPECT_EQ(doc["notes"][0]["rest"], " (0:40), caller: “text 4”");
  EXPECT_EQ(doc["notes"].size(), 4u) << "4, 2, 6, 8: the second incident date is not cited";
}

TEST(MatterDocument, RowsPartiesAndDocumentsReadAsShown) {
  const Json doc = matterDocument(callMatter(), kZones, "/api/blob?key=x");
  EXPECT_EQ(doc["fromLine"],
            "From the intake line call at 9:07 PM, Monday, March 2, 2026 · (305) 555-0100");
  EXPECT_EQ(doc["parties"][0]["contact"], "—");
  EXPECT_EQ(doc["parties"][1]["contact"], "(305) 555-0101");
  std::map<std::string, Json> rows;
  for (const Json& r : doc["callerTold"]) rows[r["label"]] = r;
  EXPECT_EQ(rows["When"]["value"],
            "Sunday, March 1, 2026 (“last Sunday”); Monday, March 2, 2026 (“Monday”)");
  ASSERT_EQ(rows["When"]["cite"].size(), 1u);
  EXPECT_EQ(rows["When"]["cite"][0]["line"], 6);
  EXPECT_EQ(rows["Other counsel"]["value"], "None mentioned.");
  EXPECT_EQ(rows["Witnesses"]["value"], "Lee Park, (305) 555-0101");
  EXPECT_FALSE(rows.count("Email"));
  EXPECT_EQ(doc["documents"]["items"][0]["meta"], "· document · 0 KB");
  EXPECT_EQ(doc["documents"]["items"][1]["meta"], "· document · 2 KB");
  EXPECT_EQ(doc["documents"]["transcript"]["meta"], "· 8 lines · 1:20");
  EXPECT_EQ(doc["transcript"][3]["anchor"], "L4");
  EXPECT_EQ(doc["transcript"][0]["speaker"], "Intake line");
  EXPECT_EQ(doc["foot"], "OV-2026-0031 · Powered by Tarrow");
}

TEST(MatterDocument, StatusOutsideThePipelineGetsAFifthStep) {
  Matter m = callMatter();
  m.status = "closed";
  const Json steps = matterDocument(m, kZones, std::nullopt)["statusSteps"];
  ASSERT_EQ(steps.size(), 5u);
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(steps[i]["reached"].get<bool>());
  EXPECT_EQ(steps[4]["label"], "Closed");
  EXPECT_TRUE(steps[4]["reached"].get<bool>());
  m.status = "consult-scheduled";
  const Json inPipeline = matterDocument(m, kZones, std::nullopt)["statusSteps"];
  ASSERT_EQ(inPipeline.size(), 4u);
  EXPECT_TRUE(inPipeline[2]["reached"].get<bool>());
  EXPECT_FALSE(inPipeline[3]["reached"].get<bool>());
}

TEST(MatterDocument, AMatterWithoutACallHasNoCallSections) {
  Matter m = callMatter();
  m.intakes.clear();
  m.createdAt = "2025-11-04T15:20:00.000Z";
  const Json doc = matterDocument(m, kZones, std::nullopt);
  EXPECT_EQ(doc["fromLine"], "Opened Tuesday, November 4, 2025");
  EXPECT_FALSE(doc.contains("callerTold"));
  EXPECT_FALSE(doc.contains("transcript"));
  EXPECT_FALSE(doc["documents"].contains("transcript"));
  EXPECT_FALSE(doc["notes"][0].contains("rest")) << "a cited line that is not on the page";
}

TEST(Inspector, DeadlineDayCounts) {
  struct Case {
    std::string due;
    std::optional<std::string> count;
  };
  const Case cases[] = {{"2026-03-03", " · 0 days"},
                        {"2026-03-04", " · 1 day"},
                        {"2026-05-02", " · 60 days"},
                        {"2026-05-03", std::nullopt},
                        {"2026-03-02", std::nullopt}};
  for (const Case& c : cases) {
    Matter m = callMatter();
    m.deadlines = {
        Deadline{"d", "Answer due", c.due, "Served March 1", "Rule 1.140", "r1", {12, 13}, true}};
    const Json d = inspectorView(m, "2026-03-03", Busy::none, kZones)["deadlines"]["items"][0];
    if (c.count) {
      EXPECT_EQ(d["count"], *c.count) << c.due;
    } else {
      EXPECT_FALSE(d.contains("count")) << c.due;
    }
    EXPECT_EQ(d["sources"][0]["text"], "line 12");
    EXPECT_EQ(d["sources"][1]["text"], "line 13");
    EXPECT_EQ(d["meta"], "Served March 1. Rule 1.140. Source: ");
  }
}

TEST(Inspector, ConflictBadgeAndLines) {
  Matter m = callMatter();
  m.conflictCheckedAt = "2026-03-03T02:07:00.000Z";
  Json c = inspectorView(m, "2026-03-03", Busy::none, kZones)["conflicts"];
  EXPECT_EQ(c["badge"], "clear");
  EXPECT_EQ(c["noneLine"], "No matches against the firm's other matters. Checked March 3, 2026.");
  EXPECT_FALSE(c.contains("closingLine"));
  ConflictFlag f;
  f.id = "f:1";
  f.matchedName = "Lee Park";
  f.resolution = FlagResolution{"confirmed", "We act for him.", "Attorney", "x"};
  m.conflicts = {f, f};
  m.conflicts[1].resolution->state = "cleared";
  c = inspectorView(m, "2026-03-03", Busy::none, kZones)["conflicts"];
  EXPECT_EQ(c["badge"], "clear");
  EXPECT_FALSE(c.contains("noneLine"));
  EXPECT_EQ(c["closingLine"],
            "Ordovan flags; it never declines a matter. An attorney clears or confirms each flag.");
  EXPECT_EQ(c["flags"][0]["resolved"]["label"], "Conflict confirmed");
  EXPECT_EQ(c["flags"][0]["resolved"]["text"], " by Attorney: We act for him.");
  EXPECT_EQ(c["flags"][0]["noteId"], "note-f1");
  m.conflicts[0].resolution.reset();
  EXPECT_EQ(inspectorView(m, "2026-03-03", Busy::none, kZones)["conflicts"]["badge"],
            "1 to review");
}

// A flag against a call the firm did not take on says so: by the status an attorney set, else by
// the call's qualification; the date is the first call's, in the firm's zone.
TEST(Inspector, FlagsSayWhenTheOtherMatterWasAFormerProspectiveClient) {
  Matter other = callMatter();
  Intake call;
  call.startedAt = "2026-03-04T02:30:00.000Z";  // March 3 in New York
  other.intakes = {call};
  const auto note = [&](std::string status, std::string decision) {
    other.status = std::move(status);
    other.qualification.decision = std::move(decision);
    return formerProspectNote(other, "America/New_York");
  };
  EXPECT_EQ(note("declined", "in"), "former prospective client (call of March 3, 2026, declined)");
  EXPECT_EQ(note("referred", "in"),
            "former prospective client (call of March 3, 2026, referred out)");
  EXPECT_EQ(note("new", "refer"),
            "former prospective client (call of March 3, 2026, referred out)");
  EXPECT_EQ(note("new", "out"), "former prospective client (call of March 3, 2026, not taken on)");
  EXPECT_EQ(note("new", "in"), std::nullopt);
  EXPECT_EQ(note("intake-complete", "refer"),
            "former prospective client (call of March 3, 2026, referred out)");
  other.intakes.clear();
  other.createdAt = "not an instant";
  EXPECT_EQ(note("declined", "in"), "former prospective client (declined)");

  Matter m = callMatter();
  ConflictFlag f;
  f.id = "f1";
  f.matterId = "m_other";
  ConflictFlag g = f;
  g.id = "f2";
  g.matterId = "m_taken";
  m.conflicts = {f, g};
  const Json flags =
      inspectorView(m, "2026-03-03", Busy::none, kZones,
                    {{"m_other", "former prospective client (declined)"}})["conflicts"]["flags"];
  EXPECT_EQ(flags[0]["prospect"], "former prospective client (declined)");
  EXPECT_TRUE(flags[1]["prospect"].is_null());
}

TEST(Inspector, CompletionAndStatusOptions) {
  Matter m = callMatter();
  m.facts = Facts{};
  ConflictFlag f;
  f.id = "f1";
  m.conflicts = {f, f};
  Json s = inspectorView(m, "2026-03-03", Busy::none, kZones)["status"];
  EXPECT_EQ(s["missingLine"],
            "Before intake is complete: Client name; A phone number or email; What happened; 2 "
            "conflict flags to "
            "clear or confirm.");
  EXPECT_TRUE(s["completeDisabled"].get<bool>());
  for (const Json& o : s["options"])
    EXPECT_EQ(o["disabled"].get<bool>(), o["value"] == "intake-complete") << o["value"];

  m = callMatter();
  m.facts.clientName = "Dana Reyes";
  m.facts.narrative = "A truck hit her car.";
  s = inspectorView(m, "2026-03-03", Busy::complete, kZones)["status"];
  EXPECT_TRUE(s["completeDisabled"].get<bool>());
  EXPECT_EQ(s["completeLabel"], "Completing…");
  EXPECT_FALSE(
      inspectorView(m, "2026-03-03", Busy::none, kZones)["status"]["completeDisabled"].get<bool>());
  // An export running leaves completion usable and only disables its own button.
  s = inspectorView(m, "2026-03-03", Busy::exportBundle, kZones)["status"];
  EXPECT_FALSE(s["completeDisabled"].get<bool>());
  EXPECT_TRUE(s["exportDisabled"].get<bool>());
  EXPECT_EQ(s["exportLabel"], "Building the bundle…");
  EXPECT_EQ(inspectorView(m, "2026-03-03", Busy::none, kZones)["status"]["exportLabel"],
            "Export matter bundle");

  m.status = "intake-complete";
  s = inspectorView(m, "2026-03-03", Busy::none, kZones)["status"];
  EXPECT_FALSE(s["showComplete"].get<bool>());
  for (const Json& o : s["options"]) EXPECT_FALSE(o["disabled"].get<bool>());

  m.qualification.decision = "out";
  m.qualification.reason = "Outside the firm's areas.";
  const Json q = inspectorView(m, "2026-03-03", Busy::none, kZones)["qualification"];
  EXPECT_EQ(q["decision"], "Not a prospect.");
}

TEST(Inspector, TimelineNewestFirstInTheComputersZone) {
  Matter m = callMatter();
  m.timeline = {TimelineEntry{"a", "2026-06-09T21:07:00.000Z", "note", "First", {}, {}},
                TimelineEntry{"b", "2026-06-10T08:00:00.000Z", "note", "Second", {}, {}}};
  const Json t = inspectorView(m, "2026-03-03", Busy::none, kZones)["timeline"];
  EXPECT_EQ(t[0]["title"], "Second");
  EXPECT_EQ(t[1]["when"], "Jun 9, 9:07 PM");
  const Json d = matterDocument(m, kZones, std::nullopt)["timeline"];
  EXPECT_EQ(d[0]["when"], "Tuesday, June 9, 5:07 PM") << "the document writes the firm's zone";
  // Two entries of one instant: the later appended is the newer one.
  m.timeline.push_back(TimelineEntry{"c", "2026-06-10T08:00:00.000Z", "note", "Third", {}, {}});
  const Json same = inspectorView(m, "2026-03-03", Busy::none, kZones)["timeline"];
  EXPECT_EQ(same[0]["title"], "Third");
  EXPECT_EQ(same[1]["title"], "Second");
  EXPECT_EQ(matterDocument(m, kZones, std::nullopt)["timeline"][2]["title"], "Third")
      << "oldest first in the document";
}

}  // namespace
}  // namespace ordovan::app
