// The controller over a real workspace store in a temporary data directory: choosing and opening
// a workspace, the marks and selection of the opening sequence, and each operation's record.
#include "app/controller.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <thread>

#include "analysis/transcript.hpp"
#include "app/view_models.hpp"
#include "records/instant.hpp"
#include "records/tables.hpp"
#include "support/fixed_environment.hpp"
#include "support/temp_dir.hpp"
#include "workspace/sample.hpp"
#include "workspace/settings_store.hpp"

namespace ordovan::app {
namespace {

using workspace::Workspace;
using workspace::WorkspaceStore;

constexpr const char* kNow = "2026-03-03T15:00:00.000Z";

Matter newMatter(const std::string& id, const std::string& createdAt) {
  Matter m;
  m.id = id;
  m.firmId = "firm";
  m.no = "OV-2026-" + id;
  m.title = "Matter " + id;
  m.createdAt = createdAt;
  m.updatedAt = createdAt;
  m.status = "new";
  m.area = "personal-injury";
  m.facts.clientName = "Dana Reyes";
  m.facts.phone = "(305) 555-0100";
  m.facts.narrative = "A car hit me.";
  m.conflictCheckedAt = createdAt;
  return m;
}

ConflictFlag flag(const std::string& id, const std::string& matched) {
  ConflictFlag f;
  f.id = id;
  f.newParty = "Dana Reyes";
  f.newRole = "client";
  f.matchedName = matched;
  f.matchedRole = "opposing party";
  f.matterId = "m_other";
  f.matterNo = "OV-2025-0007";
  f.matterTitle = "Other";
  f.reason = "Same name";
  return f;
}

class ControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    where_ = workspace::Locations{dir_.path() / "data", dir_.path() / "config"};
  }
  WorkspaceStore store(Workspace ws = Workspace::firm) { return WorkspaceStore::open(where_, ws); }
  // Puts the matters into the firm workspace and opens it.
  Controller& openWith(const std::vector<Matter>& matters) {
    {
      auto s = store();
      workspace::prepareWorkspace(s);
      s.putMatters(matters);
    }
    controller_ = std::make_unique<Controller>(where_, testing::fixedEnvironment(kNow));
    EXPECT_TRUE(controller_->open(Workspace::firm, std::nullopt));
    return *controller_;
  }

  testing::TempDir dir_;
  workspace::Locations where_;
  std::unique_ptr<Controller> controller_;
};

TEST_F(ControllerTest, FirstStartOpensAnEmptyFirmWorkspaceAndStampsLastOpened) {
  Controller c(where_, testing::fixedEnvironment(kNow));
  const Workspace ws = c.chooseAtStart(false);
  ASSERT_EQ(ws, Workspace::firm);
  const auto opened = c.open(ws, std::nullopt);
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->firm, defaultFirmProfile());
  EXPECT_EQ(opened->count, 0);
  EXPECT_TRUE(opened->newMarks.empty());
  EXPECT_FALSE(opened->selected);
  EXPECT_TRUE(c.ready());
  EXPECT_EQ(workspaceCardLine(static_cast<std::size_t>(opened->count), opened->firm),
            "0 matters · 4 practice areas · intake line not connected");
  auto s = store();
  EXPECT_EQ(s.loadFirmProfile(), defaultFirmProfile());
  EXPECT_EQ(s.getMeta("lastOpened"), Json(kNow));
  EXPECT_EQ(workspace::SettingsStore(where_.configDir).get("ordovan.ws"), "firm");
}

TEST_F(ControllerTest, SampleWorkspaceIsSeededOnceAndItsNewestMatterSelected) {
  Controller c(where_, testing::fixedEnvironment(kNow));
  const auto first = c.open(Workspace::sample, std::nullopt);
  ASSERT_TRUE(first);
  ASSERT_EQ(first->count, 5);
  EXPECT_EQ(first->firm, workspace::sampleFirm());
  std::string newest;
  for (const Matter& m : workspace::sampleMatters())
    if (m.createdAt > newest) newest = m.createdAt;
  ASSERT_TRUE(first->selected);
  EXPECT_EQ(first->firstRows.front().createdAt, newest);
  EXPECT_EQ(*first->selected, first->firstRows.front().id);
  EXPECT_TRUE(first->newMarks.empty()) << "no lastOpened yet, so nothing is New";

  const auto again = c.open(Workspace::sample, first->firstRows.back().id);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->count, 5);
  EXPECT_EQ(again->selected, first->firstRows.back().id)
      << "a selection that names a loaded matter stays";
  EXPECT_EQ(workspace::SettingsStore(where_.configDir).get("ordovan.ws"), "sample");
}

TEST_F(ControllerTest, ChoosesTheWorkspaceFromFragmentThenMemoryThenFirm) {
  struct Case {
    std::optional<std::string> remembered;
    bool fragment;
    Workspace expected;
  };
  const Case cases[] = {
      {std::nullopt, false, Workspace::firm},  {"sample", false, Workspace::sample},
      {"firm", true, Workspace::sample},       {"garbage", false, Workspace::firm},
      {std::nullopt, true, Workspace::sample},
  };
  for (const Case& k : cases) {
    testing::TempDir d;
    const workspace::Locations where{d.path() / "data", d.path() / "config"};
    if (k.remembered) workspace::SettingsStore(where.configDir).set("ordovan.ws", *k.remembered);
    EXPECT_EQ(Controller(where, testing::fixedEnvironment(kNow)).chooseAtStart(k.fragment),
              k.expected)
        << k.remembered.value_or("(none)") << " fragment=" << k.fragment;
  }
}

TEST_F(ControllerTest, MarksMattersCreatedAfterLastOpenedAndPutsThemFirst) {
  {
    auto s = store();
    workspace::prepareWorkspace(s);
    s.putMatters(
        {newMatter("a", "2026-01-05T10:00:00.001Z"), newMatter("b", "2026-01-05T10:00:00.000Z"),
         newMatter("c", "2026-01-04T09:00:00.000Z"), newMatter("d", "2026-01-06T08:00:00.000Z")});
    s.setMeta("lastOpened", Json("2026-01-05T10:00:00.000Z"));
  }
  Controller c(where_, testing::fixedEnvironment(kNow));
  const auto opened = c.open(Workspace::firm, "gone");
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->newMarks.ids(), (std::vector<std::string>{"a", "d"}));
  std::vector<std::string> order;
  for (const auto& s : opened->firstRows) order.push_back(s.id);
  EXPECT_EQ(order, (std::vector<std::string>{"d", "a", "b", "c"}));
  EXPECT_EQ(opened->selected, "d") << "an unknown selection gives way to the newest matter";
  // Another process stores a matter created after the last opening, the newest of all: the
  // marks stay those the opening found, so it is listed after them, unmarked.
  store().putMatters({newMatter("e", "2026-01-07T08:00:00.000Z")});
  std::vector<std::string> paged;
  for (const auto& s : c.listPage({}, 0, 10).page.rows) paged.push_back(s.id);
  EXPECT_EQ(paged, (std::vector<std::string>{"d", "a", "e", "b", "c"}));
  EXPECT_FALSE(c.markedNew("e"));
  EXPECT_TRUE(c.markedNew("a"));
  // The stamp moved on: opening again marks nothing.
  EXPECT_TRUE(c.open(Workspace::firm, std::nullopt)->newMarks.empty());
}

// An opening hands over the first rows of a long list and, when the selection lies further down,
// its row with its place; the rest is read a page at a time.
TEST_F(ControllerTest, AnOpeningOfALongListCarriesItsFirstRowsAndTheSelectedRowsPlace) {
  const auto count = static_cast<int>(kFirstRows) + 50;
  {
    auto s = store();
    workspace::prepareWorkspace(s);
    std::vector<Matter> batch;
    for (int i = 0; i < count; ++i) {
      char id[16];
      std::snprintf(id, sizeof id, "m%04d", i);
      // Pairs of equal times: ties go by id.
      batch.push_back(newMatter(
          id, formatInstant(*parseInstantMs("2026-01-01T00:00:00.000Z") + (i / 2) * 60000)));
    }
    s.putMatters(batch);
  }
  Controller c(where_, testing::fixedEnvironment(kNow));
  const auto opened = c.open(Workspace::firm, "m0001");
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->count, count);
  ASSERT_EQ(opened->firstRows.size(), static_cast<std::size_t>(kFirstRows));
  EXPECT_EQ(opened->firstRows.front().id, "m0248") << "the newest pair, by id";
  ASSERT_TRUE(opened->selectedRow);
  EXPECT_EQ(opened->selectedRow->row.id, "m0001");
  EXPECT_EQ(opened->selectedRow->index, count - 1) << "after m0000, its equal by time";
  const ListPage last = c.listPage({}, count - 2, 10).page;
  ASSERT_EQ(last.rows.size(), 2u);
  EXPECT_EQ(last.rows[0].id, "m0000");
  EXPECT_EQ(last.rows[1].id, "m0001");

  const auto newest = c.open(Workspace::firm, std::nullopt);
  EXPECT_EQ(newest->selected, "m0248");
  EXPECT_FALSE(newest->selectedRow) << "the newest is among the first rows";
}

TEST_F(ControllerTest, AnOpeningOvertakenByAnotherSwitchIsDroppedAndWritesNothing) {
  Controller c(where_, testing::fixedEnvironment(kNow));
  bool switched = false;
  c.setAfterLoadHook([&](Workspace ws) {
    if (ws == Workspace::firm && !switched) {
      switched = true;
      EXPECT_TRUE(c.open(Workspace::sample, std::nullopt));
    }
  });
  EXPECT_FALSE(c.open(Workspace::firm, std::nullopt));
  EXPECT_EQ(c.current().ws, Workspace::sample);
  EXPECT_EQ(c.current().count, 5);
  EXPECT_FALSE(store(Workspace::firm).getMeta("lastOpened"));
}

TEST_F(ControllerTest, AttachRecordsKindTimelineToastAndBlob) {
  struct Case {
    std::string name;
    std::string type;
    std::string kind;
  };
  const Case cases[] = {{"scan.pdf", "application/pdf", "document"},
                        {"voicemail.mp3", "audio/mpeg", "recording"},
                        {"notes", "", "document"}};
  Controller& c = openWith({newMatter("m1", "2026-03-01T10:00:00.000Z")});
  const std::string ms = std::to_string(*parseInstantMs(kNow));
  std::size_t k = 0;
  for (const Case& x : cases) {
    const Outcome o = c.onAttach("m1", FileUpload{x.name, x.type, "bytes of " + x.name});
    EXPECT_EQ(o.toast, "Attached " + x.name);
    ASSERT_EQ(o.matter.documents.size(), ++k);
    const MatterDocument& d = o.matter.documents.back();
    EXPECT_EQ(d.kind, x.kind) << x.name;
    EXPECT_EQ(d.type, x.type);
    EXPECT_EQ(d.name, x.name);
    EXPECT_EQ(d.size, static_cast<double>(("bytes of " + x.name).size()));
    EXPECT_EQ(d.id, d.blobKey);
    EXPECT_EQ(d.blobKey.rfind("m1/doc/", 0), 0u);
    EXPECT_EQ(d.addedAt, kNow);
    const TimelineEntry& t = o.matter.timeline.back();
    EXPECT_EQ(t.id, d.blobKey + "-t");
    EXPECT_EQ(t.kind, "note");
    EXPECT_EQ(t.title, "Document added: " + x.name);
    EXPECT_EQ(o.matter.updatedAt, kNow);
    const auto blob = c.blob(d.blobKey);
    ASSERT_TRUE(blob);
    EXPECT_EQ(blob->bytes, "bytes of " + x.name);
  }
  EXPECT_EQ(c.matter("m1")->documents.front().blobKey, "m1/doc/" + ms + "-scan.pdf");
}

TEST_F(ControllerTest, TheSameFileTwiceInOneMillisecondKeepsBothCopies) {
  Controller& c = openWith({newMatter("m1", "2026-03-01T10:00:00.000Z")});
  c.onAttach("m1", FileUpload{"scan.pdf", "application/pdf", "first"});
  const Outcome o = c.onAttach("m1", FileUpload{"scan.pdf", "application/pdf", "second"});
  ASSERT_EQ(o.matter.documents.size(), 2u);
  EXPECT_NE(o.matter.documents[0].blobKey, o.matter.documents[1].blobKey);
  EXPECT_EQ(c.blob(o.matter.documents[0].blobKey)->bytes, "first");
  EXPECT_EQ(c.blob(o.matter.documents[1].blobKey)->bytes, "second");
}

TEST_F(ControllerTest, AnAudioAttachmentIsTheRecordingSourceOnlyWithoutAnEarlierRecording) {
  Matter withRec = newMatter("m1", "2026-03-01T10:00:00.000Z");
  Controller& c = openWith({withRec, newMatter("m2", "2026-03-01T11:00:00.000Z")});
  const auto first = c.onAttach("m1", FileUpload{"call.m4a", "audio/mp4", "1"});
  const auto second = c.onAttach("m1", FileUpload{"later.mp3", "audio/mpeg", "2"});
  EXPECT_EQ(c.recordingSource(second.matter), first.matter.documents.front().blobKey);
  EXPECT_FALSE(c.recordingSource(*c.matter("m2")));
  // A recording document whose blob is missing gives no source.
  Matter orphan = *c.matter("m2");
  orphan.documents.push_back(
      MatterDocument{"x", "lost.mp3", "audio/mpeg", 1, "m2/doc/1-lost.mp3", kNow, "recording"});
  EXPECT_FALSE(c.recordingSource(orphan));
}

TEST_F(ControllerTest, RefusedOperationsLeaveTheMatterAsItWas) {
  Matter m = newMatter("m1", "2026-03-01T10:00:00.000Z");
  m.conflicts = {flag("f1", "Lee Park")};
  m.conflicts[0].resolution = FlagResolution{"cleared", "Different person", "Attorney", kNow};
  Controller& c = openWith({m});
  const Matter before = *c.matter("m1");
  struct Case {
    const char* what;
    std::function<void()> run;
    OperationError::Kind kind;
  };
  const Case cases[] = {
      {"path-like file name",
       [&] {
         c.onAttach("m1", FileUpload{"../x", "", "b"});
       },
       OperationError::Kind::invalid},
      {"file name with a slash",
       [&] {
         c.onAttach("m1", FileUpload{"a/b.pdf", "", "b"});
       },
       OperationError::Kind::invalid},
      {"unknown matter",
       [&] {
         c.onAttach("nope", FileUpload{"a.pdf", "", "b"});
       },
       OperationError::Kind::notFound},
      {"unknown flag", [&] { c.onResolve("m1", "f9", "cleared", "note"); },
       OperationError::Kind::notFound},
      {"flag already resolved", [&] { c.onResolve("m1", "f1", "confirmed", "note"); },
       OperationError::Kind::conflict},
      {"blank note", [&] { c.onResolve("m1", "f1", "cleared", "   "); },
       OperationError::Kind::invalid},
      {"bad state", [&] { c.onResolve("m1", "f1", "maybe", "note"); },
       OperationError::Kind::invalid},
      {"unknown status", [&] { c.onStatus("m1", "archived"); }, OperationError::Kind::invalid},
      {"intake complete by the selector", [&] { c.onStatus("m1", "intake-complete"); },
       OperationError::Kind::conflict},
      {"status of an unknown matter", [&] { c.onStatus("nope", "closed"); },
       OperationError::Kind::notFound},
  };
  for (const Case& k : cases) {
    try {
      k.run();
      ADD_FAILURE() << k.what << ": not refused";
    } catch (const OperationError& e) {
      EXPECT_EQ(e.kind, k.kind) << k.what << ": " << e.what();
    }
    EXPECT_EQ(*c.matter("m1"), before) << k.what;
  }
  EXPECT_FALSE(c.blob(std::string("nope/doc/") + std::to_string(*parseInstantMs(kNow)) + "-a.pdf"));
}

TEST_F(ControllerTest, StatusChangeAppendsItsEntryAndOffersItsUndo) {
  Controller& c = openWith({newMatter("m1", "2026-03-01T10:00:00.000Z")});
  const Outcome o = c.onStatus("m1", "consult-scheduled");
  EXPECT_EQ(o.toast, "Status: Consultation scheduled");
  ASSERT_TRUE(o.undo);
  EXPECT_EQ(o.undo->entryId, o.matter.timeline.back().id);
  EXPECT_EQ(o.undo->previousStatus, "new");
  EXPECT_EQ(o.matter.status, "consult-scheduled");
  const TimelineEntry& t = o.matter.timeline.back();
  EXPECT_EQ(t.title, "Status: consult scheduled");
  EXPECT_EQ(t.kind, "status");
  EXPECT_EQ(t.id, std::string("m1-s") + std::to_string(*parseInstantMs(kNow)));
  EXPECT_EQ(o.matter.updatedAt, kNow);
  // A second change in the same millisecond keeps a distinct entry id.
  const Outcome again = c.onStatus("m1", "engaged");
  EXPECT_NE(again.matter.timeline.back().id, t.id);
}

TEST_F(ControllerTest, ResolveRecordsTheResolutionAndItsTimelineEntry) {
  Matter m = newMatter("m1", "2026-03-01T10:00:00.000Z");
  m.conflicts = {flag("f1", "Lee Park"), flag("f2", "Ana Ruiz")};
  Controller& c = openWith({m});
  const Outcome cleared = c.onResolve("m1", "f1", "cleared", "  Different person, other state.  ");
  EXPECT_EQ(cleared.toast, "Flag cleared");
  EXPECT_EQ(cleared.matter.conflicts[0].resolution,
            (FlagResolution{"cleared", "Different person, other state.", "Attorney", kNow}));
  EXPECT_FALSE(cleared.matter.conflicts[1].resolution);
  const TimelineEntry& t = cleared.matter.timeline.back();
  EXPECT_EQ(t.id, std::string("f1-") + kNow);
  EXPECT_EQ(t.kind, "conflict");
  EXPECT_EQ(t.title, "Conflict flag cleared: Lee Park (OV-2025-0007)");
  EXPECT_EQ(t.detail, "Different person, other state.");
  const Outcome confirmed = c.onResolve("m1", "f2", "confirmed", "We represent the other side.");
  EXPECT_EQ(confirmed.toast, "Conflict confirmed");
  EXPECT_EQ(confirmed.matter.timeline.back().title,
            "Conflict flag confirmed: Ana Ruiz (OV-2025-0007)");
}

TEST_F(ControllerTest, CompletionDetailNamesTheWorkspace) {
  const std::pair<Workspace, std::string> cases[] = {
      {Workspace::firm, "Recorded with the firm's workspace"},
      {Workspace::sample, "Sample workspace — Synthetic records"},
  };
  for (const auto& [ws, detail] : cases) {
    {
      auto s = store(ws);
      workspace::prepareWorkspace(s);
      s.putMatter(newMatter("m1", "2026-03-01T10:00:00.000Z"));
    }
    Controller c(where_, testing::fixedEnvironment(kNow));
    ASSERT_TRUE(c.open(ws, std::nullopt));
    const Outcome o = c.onComplete("m1");
    EXPECT_EQ(o.toast, "Intake complete");
    EXPECT_EQ(o.matter.status, "intake-complete");
    const TimelineEntry& t = o.matter.timeline.back();
    EXPECT_EQ(t.id, "m1-ic");
    EXPECT_EQ(t.kind, "status");
    EXPECT_EQ(t.title, "Intake complete");
    EXPECT_EQ(t.detail, detail);
    EXPECT_EQ(c.current().busy, Busy::none) << "the busy marker is cleared afterwards";
    EXPECT_THROW(c.onComplete("m1"), OperationError) << "only a new matter can be completed";
  }
}

TEST_F(ControllerTest, CompletionIsRefusedWhileSomethingIsMissing) {
  Matter m = newMatter("m1", "2026-03-01T10:00:00.000Z");
  m.facts = Facts{};
  m.conflicts = {flag("f1", "Lee Park"), flag("f2", "Ana Ruiz")};
  Controller& c = openWith({m});
  try {
    c.onComplete("m1");
    ADD_FAILURE() << "completed";
  } catch (const OperationError& e) {
    EXPECT_STREQ(e.what(),
                 "Before intake is complete: Client name; A phone number or email; What happened; "
                 "2 conflict flags to clear or confirm.");
  }
  EXPECT_EQ(c.matter("m1")->status, "new");
  EXPECT_EQ(c.current().busy, Busy::none);
}

const char* kTranscript =
    "Agent: Thank you for calling. What is your name?\n"
    "Caller: My name is Dana Reyes.\n"
    "Agent: What is the best phone number to reach you?\n"
    "Caller: 305-555-0100.\n"
    "Agent: What happened?\n"
    "Caller: A delivery truck hit my car on March 1 at Biscayne and 5th.\n";

TEST_F(ControllerTest, BuiltCallsWithTheSameStartAndLengthNeverReplaceEachOther) {
  Controller& c = openWith({});
  HandAddedCall call;
  call.lines = analysis::parseTranscript(kTranscript);
  call.startedAt = "2026-03-02T22:14:00.000Z";
  const BuiltCall a = c.addCall(call, std::nullopt);
  const BuiltCall b = c.addCall(call, FileUpload{"call.m4a", "", std::string(3355443, 'x')});
  EXPECT_NE(a.matter.id, b.matter.id);
  EXPECT_NE(a.matter.no, b.matter.no);
  EXPECT_EQ(c.current().count, 2);
  EXPECT_EQ(c.current().newMarks.ids(), (std::vector<std::string>{a.matter.id, b.matter.id}));
  ASSERT_EQ(b.steps.size(), 6u);
  EXPECT_EQ(b.steps[0], "Read 6 transcript lines and kept the recording (3.2 MB)");
  EXPECT_EQ(b.steps[5], "Next action set");
  // The recording without a MIME type is kept as audio/mp4 under its key.
  ASSERT_EQ(b.matter.documents.size(), 1u);
  const MatterDocument& rec = b.matter.documents.front();
  EXPECT_EQ(rec.type, "audio/mp4");
  EXPECT_EQ(rec.kind, "recording");
  EXPECT_EQ(rec.id, b.matter.id + "-rec");
  EXPECT_EQ(rec.blobKey, b.matter.id + "/recording/call.m4a");
  EXPECT_EQ(b.matter.intakes.front().recordingFile->blobKey, rec.blobKey);
  EXPECT_EQ(c.blob(rec.blobKey)->bytes.size(), 3355443u);
  EXPECT_EQ(b.matter.updatedAt, b.matter.createdAt) << "a built matter is stored as built";
}

TEST_F(ControllerTest, ATranscriptOfOneLineBuildsNothing) {
  Controller& c = openWith({});
  HandAddedCall call;
  call.lines = analysis::parseTranscript("Caller: hello");
  call.startedAt = "2026-03-02T22:14:00.000Z";
  try {
    c.addCall(call, FileUpload{"call.m4a", "audio/mp4", "x"});
    ADD_FAILURE() << "built";
  } catch (const BuildError& e) {
    EXPECT_STREQ(e.what(), kNoTranscriptError);
  }
  EXPECT_EQ(c.current().count, 0);
}

TEST_F(ControllerTest, OverlappingOperationsOnOneMatterLoseNothing) {
  Matter m = newMatter("m1", "2026-03-01T10:00:00.000Z");
  for (int i = 0; i < 8; ++i)
    m.conflicts.push_back(
        flag(std::string("f") + std::to_string(i), std::string("Name ") + std::to_string(i)));
  Controller& c = openWith({m});
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&c, i] {
      c.onAttach("m1", FileUpload{std::string("doc") + std::to_string(i) + ".pdf",
                                  "application/pdf", "x"});
      c.onResolve("m1", std::string("f") + std::to_string(i), "cleared", "checked");
      c.onStatus("m1", i % 2 ? "engaged" : "consult-scheduled");
    });
  }
  for (auto& t : threads) t.join();
  const Matter after = *c.matter("m1");
  EXPECT_EQ(after.documents.size(), 8u);
  EXPECT_EQ(after.timeline.size(), 24u);
  for (const ConflictFlag& f : after.conflicts) EXPECT_TRUE(f.resolution) << f.id;
}

}  // namespace
}  // namespace ordovan::app
