// Letters from the window: the inspector offers the letter that fits the matter, writeLetter saves
// it beside the bundle, attaches it and records who signed, the bundle then carries and verifies
// it, and a save that fails records nothing. The letter settings round-trip through the API.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

#include "app/api.hpp"
#include "app/controller.hpp"
#include "app/letters.hpp"
#include "deliverables/error.hpp"
#include "deliverables/verify.hpp"
#include "records/json.hpp"
#include "support/api_command.hpp"
#include "support/fixed_environment.hpp"
#include "support/temp_dir.hpp"

namespace ordovan::app {
namespace {

using deliverables::LetterKind;
using ::testing::HasSubstr;

constexpr const char* kNow = "2026-06-12T15:00:00.000Z";
constexpr const char* kMatter = "seed_OV20260019";

class LettersApi : public ::testing::Test {
 protected:
  void SetUp() override {
    controller_ = std::make_unique<Controller>(
        workspace::Locations{dir_.path() / "data", dir_.path() / "config"},
        testing::fixedEnvironment(kNow));
    controller_->setSaveServices({[this] {
                                    if (failSave_)
                                      throw deliverables::DeliverableError("disk full");
                                    return folder().string();
                                  },
                                  {}});
    ASSERT_TRUE(controller_->open(workspace::Workspace::sample, std::nullopt));
    api_ = std::make_unique<Api>(*controller_);
  }
  ApiResponse call(const std::string& command, const Json& body) {
    return testing::sendCommand(*api_, command, body);
  }
  Json offered() {
    const ApiResponse r = call("matter", Json{{"id", kMatter}});
    EXPECT_EQ(r.status, 200) << r.body;
    return parseJson(r.body)["inspector"]["status"];
  }
  std::filesystem::path folder() const { return dir_.path() / "Deliverables"; }

  testing::TempDir dir_;
  std::unique_ptr<Controller> controller_;
  std::unique_ptr<Api> api_;
  bool failSave_ = false;
};

TEST_F(LettersApi, TheInspectorOffersTheLetterThatFitsTheMatter) {
  // An engaged matter qualified "in": the engagement letter.
  Json status = offered();
  EXPECT_EQ(status["letterKind"], "engagement");
  EXPECT_EQ(status["letterLabel"], "Write engagement letter");
  // Once the firm declines it, the non-engagement letter.
  controller_->onStatus(kMatter, "declined");
  status = offered();
  EXPECT_EQ(status["letterKind"], "non-engagement");
  EXPECT_EQ(status["letterLabel"], "Write non-engagement letter");
}

TEST(OfferedLetter, FollowsTheStatusFirstThenTheQualification) {
  const struct {
    const char* status;
    const char* decision;
    std::optional<LetterKind> offered;
  } cases[] = {
      {"new", "in", LetterKind::engagement},
      {"engaged", "in", LetterKind::engagement},
      {"declined", "in", LetterKind::nonEngagement},
      {"referred", "in", LetterKind::nonEngagement},
      {"new", "refer", LetterKind::nonEngagement},
      {"new", "out", LetterKind::nonEngagement},
      {"new", "", std::nullopt},
  };
  for (const auto& c : cases) {
    Matter m;
    m.status = c.status;
    m.qualification.decision = c.decision;
    EXPECT_EQ(offeredLetter(m), c.offered) << c.status << " " << c.decision;
  }
}

TEST_F(LettersApi, WriteLetterSavesAttachesRecordsAndTheBundleCarriesIt) {
  ASSERT_EQ(call("saveLetterSettings", Json{{"settings", {{"signedBy", "Rita Harbor"}}}}).status,
            200);
  controller_->onStatus(kMatter, "declined");
  const ApiResponse r =
      call("writeLetter", Json{{"matterId", kMatter}, {"kind", "non-engagement"}});
  ASSERT_EQ(r.status, 200) << r.body;
  const Json answer = parseJson(r.body);
  const std::string name = "OV-2026-0019 Quiroga — non-engagement letter.pdf";
  EXPECT_EQ(answer["path"], (folder() / "OV-2026-0019" / name).string());
  EXPECT_EQ(answer["toast"], "Saved " + name);
  EXPECT_EQ(answer["updatedAt"], kNow);
  EXPECT_TRUE(std::filesystem::is_regular_file(answer["path"].get<std::string>()));

  const Matter m = *controller_->matter(kMatter);
  ASSERT_FALSE(m.documents.empty());
  EXPECT_EQ(m.documents.back().name, name);
  EXPECT_EQ(m.timeline.back().title, "Non-engagement letter written · by Rita Harbor");
  EXPECT_EQ(m.timeline.back().at, kNow);

  // Named by the request, the signer is who the timeline records.
  const ApiResponse again =
      call("writeLetter", Json{{"matterId", kMatter}, {"kind", "engagement"}, {"by", "Dana Vale"}});
  ASSERT_EQ(again.status, 200) << again.body;
  EXPECT_EQ(controller_->matter(kMatter)->timeline.back().title,
            "Engagement letter written · by Dana Vale");

  const ExportOutcome bundle = controller_->onExport(kMatter);
  const deliverables::BundleCheck report =
      deliverables::verifyBundle(testing::readFile(bundle.path));
  EXPECT_TRUE(report.intact());
  std::vector<std::string> listed;
  for (const auto& f : report.files) listed.push_back(f.path);
  EXPECT_THAT(listed, ::testing::IsSupersetOf(
                          {"documents/" + name,
                           std::string("documents/OV-2026-0019 Quiroga — engagement letter.pdf")}));
}

TEST_F(LettersApi, ASaveThatFailsRecordsNothing) {
  const Matter before = *controller_->matter(kMatter);
  failSave_ = true;
  const ApiResponse r = call("writeLetter", Json{{"matterId", kMatter}, {"kind", "engagement"}});
  EXPECT_EQ(r.status, 500);
  EXPECT_THAT(r.body, HasSubstr("disk full"));
  EXPECT_EQ(controller_->matter(kMatter), before);
}

TEST_F(LettersApi, RefusesAnUnknownKindOrMatter) {
  EXPECT_EQ(call("writeLetter", Json{{"matterId", kMatter}, {"kind", "declined"}}).status, 400);
  EXPECT_EQ(call("writeLetter", Json{{"matterId", kMatter}}).status, 400);
  EXPECT_EQ(call("writeLetter", Json{{"matterId", "nope"}, {"kind", "engagement"}}).status, 404);
  EXPECT_EQ(call("saveLetterSettings", Json::object()).status, 400);
}

TEST_F(LettersApi, SettingsKeepWhatAnEditLeavesOut) {
  const Json defaults = parseJson(call("letterSettings", Json::object()).body)["settings"];
  EXPECT_EQ(defaults, letterSettingsJson(deliverables::defaultLetterSettings()));
  call("saveLetterSettings", Json{{"settings", {{"telephone", "(305) 555-0100"}}}});
  const ApiResponse r = call(
      "saveLetterSettings",
      Json{{"settings", {{"engagement", {{"closing", "Yours, {firmName}"}}}, {"website", 7}}}});
  ASSERT_EQ(r.status, 200) << r.body;
  const Json saved = parseJson(r.body)["settings"];
  EXPECT_EQ(saved["telephone"], "(305) 555-0100");
  EXPECT_EQ(saved["website"], "");  // not a text: kept as it was
  EXPECT_EQ(saved["engagement"]["closing"], "Yours, {firmName}");
  EXPECT_EQ(saved["engagement"]["opening"], defaults["engagement"]["opening"]);
  EXPECT_EQ(parseJson(call("letterSettings", Json::object()).body)["settings"], saved);
}

}  // namespace
}  // namespace ordovan::app
