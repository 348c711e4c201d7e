// The two exports of the controller and their API commands, over a real workspace store and a
// deliverables folder of the test's own: what is saved where, what is recorded on the matter,
// and that a failed export records nothing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

#include "app/api.hpp"
#include "app/controller.hpp"
#include "deliverables/verify.hpp"
#include "deliverables/zip.hpp"
#include "records/instant.hpp"
#include "records/json.hpp"
#include "support/fixed_environment.hpp"
#include "support/temp_dir.hpp"
#include "workspace/sample.hpp"

namespace ordovan::app {
namespace {

using ::testing::ElementsAre;
using workspace::Workspace;

constexpr const char* kNow = "2026-03-03T15:00:00.000Z";

class ExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    controller_ = std::make_unique<Controller>(
        workspace::Locations{dir_.path() / "data", dir_.path() / "config"},
        testing::fixedEnvironment(kNow));
    controller_->setSaveServices({[this] {
                                    if (duringSave_) duringSave_();
                                    return folder().string();
                                  },
                                  [this](const std::string& path) { revealed_.push_back(path); }});
  }
  Controller& open(Workspace ws) {
    EXPECT_TRUE(controller_->open(ws, std::nullopt));
    return *controller_;
  }
  std::filesystem::path folder() const { return dir_.path() / "Deliverables"; }

  testing::TempDir dir_;
  std::unique_ptr<Controller> controller_;
  std::vector<std::string> revealed_;
  std::function<void()> duringSave_;
};

std::string readAll(const std::filesystem::path& p) {
  return testing::readFile(p);
}

TEST_F(ExportTest, MatterBundleIsSavedInItsFolderAndRecordedOnTheMatter) {
  Controller& c = open(Workspace::sample);
  const std::string id = "seed_OV20250142";
  Busy busyWhileSaving = Busy::none;
  duringSave_ = [&] { busyWhileSaving = c.busy(); };

  const ExportOutcome e = c.onExport(id);
  const std::string name = "OV-2025-0142 Quillmoor Freight — matter bundle.zip";
  const std::string path = (folder() / "OV-2025-0142" / name).string();
  EXPECT_EQ(e.path, path);
  EXPECT_EQ(e.toast, "Saved " + name);
  EXPECT_THAT(revealed_, ElementsAre(path));
  EXPECT_EQ(busyWhileSaving, Busy::exportBundle);
  EXPECT_EQ(c.busy(), Busy::none);

  const std::string zip = readAll(path);
  EXPECT_TRUE(deliverables::verifyBundle(zip).intact());
  ASSERT_TRUE(e.matter);
  EXPECT_EQ(e.matter->updatedAt, kNow);
  const TimelineEntry& entry = e.matter->timeline.back();
  EXPECT_EQ(entry.id, id + "-x" + std::to_string(*parseInstantMs(kNow)));
  EXPECT_EQ(entry.at, kNow);
  EXPECT_EQ(entry.kind, "export");
  EXPECT_EQ(entry.title, "Matter bundle exported");
  EXPECT_FALSE(entry.detail);
  EXPECT_EQ(c.matter(id), e.matter);

  // Again under the same clock: the same path, replaced, shown again; the entry keeps its own id.
  const ExportOutcome again = c.onExport(id);
  EXPECT_EQ(again.path, path);
  EXPECT_THAT(revealed_, ElementsAre(path, path));
  ASSERT_EQ(again.matter->timeline.size(), e.matter->timeline.size() + 1);
  EXPECT_NE(again.matter->timeline.back().id, entry.id);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder() / "OV-2025-0142"),
                          std::filesystem::directory_iterator()),
            1);
}

TEST_F(ExportTest, AChangeMadeWhileTheBundleIsSavedSurvivesAndTheBundleHoldsTheMatterAsItWas) {
  Controller& c = open(Workspace::sample);
  const std::string id = "seed_OV20260019";
  bool changed = false;
  duringSave_ = [&] {
    if (changed) return;
    changed = true;
    c.onStatus(id, "closed");
  };
  const ExportOutcome e = c.onExport(id);
  ASSERT_TRUE(e.matter);
  EXPECT_EQ(e.matter->status, "closed");
  ASSERT_GE(e.matter->timeline.size(), 2u);
  EXPECT_EQ(e.matter->timeline[e.matter->timeline.size() - 2].title, "Status: closed");
  EXPECT_EQ(e.matter->timeline.back().kind, "export");

  const std::string zip = readAll(e.path);
  for (const auto& entry : deliverables::listZip(zip)) {
    if (entry.name != "matter.json") continue;
    EXPECT_EQ(parseJson(deliverables::readZipEntry(zip, entry))["status"], "engaged");
  }
}

TEST_F(ExportTest, AFailedExportRecordsNothing) {
  Controller& c = open(Workspace::sample);
  const std::string id = "seed_OV20260019";
  const Matter before = *c.matter(id);
  // The deliverables folder is a file, so nothing can be written under it.
  testing::writeFile(folder(), "in the way");
  EXPECT_THROW(c.onExport(id), deliverables::DeliverableError);
  EXPECT_EQ(c.matter(id), before);
  EXPECT_EQ(c.busy(), Busy::none);
  EXPECT_TRUE(revealed_.empty());
  EXPECT_THROW(c.onExportAll(), deliverables::DeliverableError);

  EXPECT_THROW(c.onExport("no-such-matter"), OperationError);
  EXPECT_EQ(c.busy(), Busy::none);
}

TEST_F(ExportTest, AllMattersBundleIsNamedForTheFirmAndCountsTheList) {
  Controller& sample = open(Workspace::sample);
  const ExportOutcome all = sample.onExportAll();
  EXPECT_EQ(all.path, (folder() / "Harbor & Vale, PLLC — all matters.zip").string());
  EXPECT_EQ(all.toast, "Exported 5 matters");
  EXPECT_FALSE(all.matter);
  EXPECT_TRUE(deliverables::verifyBundle(readAll(all.path)).intact());
  // No timeline entry for this export.
  for (const Matter& m : workspace::sampleMatters())
    EXPECT_EQ(sample.matter(m.id)->timeline, m.timeline) << m.no;

  Controller& firm = open(Workspace::firm);
  Firm profile = firm.firm();
  profile.name = "Smith/Jones (Law)";
  firm.onSave(profile, true);
  const ExportOutcome none = firm.onExportAll();
  EXPECT_EQ(none.path, (folder() / "SmithJones Law — all matters.zip").string());
  EXPECT_EQ(none.toast, "Exported 0 matters");

  Matter one = workspace::sampleMatters().front();
  one.firmId = profile.id;
  firm.onBuilt(one, std::nullopt);
  EXPECT_EQ(firm.onExportAll().toast, "Exported 1 matter");

  // The toast counts what the bundle holds: a matter of another firm is not in it.
  Matter stranger = workspace::sampleMatters().back();
  stranger.firmId = "firm_elsewhere";
  firm.onBuilt(stranger, std::nullopt);
  EXPECT_EQ(firm.onExportAll().toast, "Exported 1 matter");

  // A profile sent with another id keeps the workspace's own, so its matters stay in its bundle.
  Firm renamed = firm.firm();
  renamed.id = "firm_other";
  EXPECT_EQ(firm.onSave(renamed, true).id, profile.id);
  EXPECT_EQ(firm.firm().id, profile.id);
  EXPECT_EQ(firm.onExportAll().toast, "Exported 1 matter");
}

TEST_F(ExportTest, ApiCommandsAnswerWithThePathAndToast) {
  open(Workspace::sample);
  Api api(*controller_);
  auto call = [&](const std::string& command, const std::string& body) {
    ApiRequest r;
    r.command = command;
    r.json = body;
    return api.handle(r);
  };
  const ApiResponse one = call("export", R"({"matterId":"seed_OV20260019"})");
  ASSERT_EQ(one.status, 200) << one.body;
  const std::string name = "OV-2026-0019 Quiroga — matter bundle.zip";
  Json answered = parseJson(one.body);
  // The matter's screen and rail row come along with every change; their contents are checked
  // where all changes are.
  EXPECT_TRUE(answered.contains("railItem") && answered.contains("matter")) << one.body;
  answered.erase("railItem");
  answered.erase("matter");
  EXPECT_EQ(answered, Json({{"matterId", "seed_OV20260019"},
                            {"updatedAt", kNow},
                            {"status", "engaged"},
                            {"toast", "Saved " + name},
                            {"path", (folder() / "OV-2026-0019" / name).string()}}));

  const ApiResponse all = call("exportAll", "");
  ASSERT_EQ(all.status, 200) << all.body;
  EXPECT_EQ(parseJson(all.body),
            Json({{"toast", "Exported 5 matters"},
                  {"path", (folder() / "Harbor & Vale, PLLC — all matters.zip").string()}}));

  EXPECT_EQ(call("export", R"({"matterId":"nope"})").status, 404);
  EXPECT_EQ(call("export", "{}").status, 400);
  testing::writeFile(dir_.path() / "blocked", "x");
  controller_->setSaveServices({[this] { return (dir_.path() / "blocked").string(); }, {}});
  const ApiResponse failed = call("export", R"({"matterId":"seed_OV20260019"})");
  EXPECT_EQ(failed.status, 500);
  EXPECT_THAT(parseJson(failed.body)["error"].get<std::string>(),
              ::testing::HasSubstr("The export failed"));
}

}  // namespace
}  // namespace ordovan::app
