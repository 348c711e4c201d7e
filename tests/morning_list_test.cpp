// The morning list over a real store: which matters it holds, the order of what to do first,
// the reason each gives, and the calls marked as outside the firm's hours (Monday to Friday,
// 9 AM to 5 PM in the firm's zone, America/New_York for the sample firm).

#include "app/morning_list.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/controller.hpp"
#include "app/firm_hours.hpp"
#include "app/workspace_service.hpp"
#include "records/json.hpp"
#include "support/cli_runner.hpp"
#include "support/fixed_environment.hpp"
#include "support/temp_dir.hpp"

namespace ordovan {
namespace {

using app::service::MorningPriority;

// Friday after Thanksgiving, 8 AM in Miami: a Florida court holiday.
constexpr const char* kNow = "2026-11-27T13:00:00.000Z";
constexpr const char* kSince = "2026-11-26T22:00:00.000Z";

struct Call {
  const char* id;
  const char* createdAt;
  const char* startedAt;  // the call's start, UTC
  std::vector<Escalation> escalations;
  std::vector<std::pair<const char*, const char*>> deadlines;  // title, due
  const char* nextDue;
};

class MorningListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened =
        app::service::openWorkspace(workspace::Locations{dir_ / "data", dir_ / "config"},
                                    workspace::Workspace::sample, app::systemEnvironment());
    firm_ = opened.firm;
    store_.emplace(std::move(opened.store));
  }
  void add(const Call& c) {
    Matter m;
    m.id = c.id;
    m.no = std::string("OV-2026-") + c.id;
    m.title = std::string("Matter ") + c.id;
    m.status = "new";
    m.createdAt = c.createdAt;
    m.updatedAt = c.createdAt;
    Intake in;
    in.id = std::string("in-") + c.id;
    in.startedAt = c.startedAt;
    m.intakes = {in};
    m.escalations = c.escalations;
    for (const auto& [title, due] : c.deadlines) {
      Deadline d;
      d.id = std::string(title) + ":" + due;
      d.title = title;
      d.due = due;
      m.deadlines.push_back(d);
    }
    m.nextAction = {std::string("Call back ") + c.id + ".", c.nextDue, "why"};
    store_->putMatter(m);
  }
  app::service::MorningList list(std::optional<std::string> since = kSince) {
    return app::service::morningList(testing::fixedEnvironment(kNow),
                                     app::service::directAccess(*store_), firm_, since);
  }

  testing::TempDir dir_;
  Firm firm_;
  std::optional<workspace::WorkspaceStore> store_;
};

TEST_F(MorningListTest, WhatToDoFirstComesFirstWithItsReason) {
  const Escalation custody{"urgent", "Someone is in custody right now.", std::nullopt};
  // Raised at the call, counted from its day; the list counts from today instead.
  const Escalation pipRaised{
      "urgent", "PIP window falls on December 7, 2026 — 11 days from now (verify).", std::nullopt};
  const Escalation minor{"soon", "A minor is involved.", std::nullopt};
  add({"0201",
       "2026-11-27T03:10:00.000Z",
       "2026-11-27T03:00:00.000Z",
       {minor},
       {{"Answer", "2026-12-17"}},
       "2026-11-30"});  // 20 days: within 30
  add({"0202",
       "2026-11-27T02:10:00.000Z",
       "2026-11-27T02:00:00.000Z",
       {pipRaised},
       {{"PIP window", "2026-12-07"}},
       "2026-11-30"});  // 10 days
  add({"0203",
       "2026-11-27T04:10:00.000Z",
       "2026-11-27T04:00:00.000Z",
       {custody},
       {},
       "2026-11-27"});
  add({"0204",
       "2026-11-27T05:10:00.000Z",
       "2026-11-27T05:00:00.000Z",
       {},
       {{"Court date", "2026-11-30"}, {"Past one", "2026-11-20"}},
       "2026-11-30"});  // 3 days
  add({"0205",
       "2026-11-27T06:10:00.000Z",
       "2026-11-27T06:00:00.000Z",
       {},
       {{"Far off", "2027-01-15"}},
       "2026-11-27"});  // due today, a court holiday
  add({"0206", "2026-11-26T23:10:00.000Z", "2026-11-26T16:00:00.000Z", {}, {}, "2026-12-01"});
  add({"0207",
       "2026-11-26T21:00:00.000Z",
       "2026-11-26T20:00:00.000Z",
       {custody},
       {},
       "2026-11-27"});  // before the list's start
  add({"0208",
       "2026-11-27T14:00:00.000Z",
       "2026-11-27T13:30:00.000Z",
       {custody},
       {},
       "2026-11-27"});  // after the present

  const auto got = list();
  EXPECT_EQ(got.since, kSince);
  struct Row {
    const char* id;
    MorningPriority priority;
    std::string reason;
    bool afterHours;
  };
  const std::vector<Row> expected = {
      {"0203", MorningPriority::urgent, "Someone is in custody right now.", true},
      {"0204", MorningPriority::deadlineWithin14,
       "Court date falls on November 30, 2026 — 3 days from now (verify).", true},
      {"0202", MorningPriority::deadlineWithin14,
       "PIP window falls on December 7, 2026 — 10 days from now (verify).", true},
      {"0201", MorningPriority::deadlineWithin30,
       "Answer falls on December 17, 2026 — 20 days from now (verify).", true},
      {"0205", MorningPriority::callbackToday,
       "Call back 0205. Due today, the Friday after Thanksgiving Day, a court holiday.", true},
      {"0206", MorningPriority::later, "Call back 0206. Due Tuesday, December 1, 2026.", false},
  };
  ASSERT_EQ(got.items.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].id);
    EXPECT_EQ(got.items[i].id, expected[i].id);
    EXPECT_EQ(got.items[i].priority, expected[i].priority);
    EXPECT_EQ(got.items[i].reason, expected[i].reason);
    EXPECT_EQ(got.items[i].afterHours, expected[i].afterHours);
  }
  // Thursday 11 AM in New York: inside the hours (Thanksgiving is not the firm's concern here).
  EXPECT_EQ(got.items[5].calledAt, "Thu, Nov 26, 11:00 AM");
  EXPECT_EQ(got.items[0].calledAt, "Thu, Nov 26, 11:00 PM");
}

TEST_F(MorningListTest, TheFirmsHoursInItsOwnZone) {
  // Each call's start in UTC, and whether it fell outside Monday–Friday 9:00–17:00 in New York.
  const std::vector<std::pair<const char*, bool>> calls = {
      {"2026-11-23T13:59:00.000Z", true},   // Monday 8:59 AM
      {"2026-11-23T14:00:00.000Z", false},  // Monday 9:00 AM
      {"2026-11-23T21:59:00.000Z", false},  // Monday 4:59 PM
      {"2026-11-23T22:00:00.000Z", true},   // Monday 5:00 PM
      {"2026-11-21T16:00:00.000Z", true},   // Saturday 11 AM
      {"2026-07-06T13:30:00.000Z", false},  // Monday 9:30 AM under daylight time
  };
  int n = 0;
  for (const auto& [startedAt, afterHours] : calls) {
    const std::string id = "03" + std::to_string(++n);
    add({id.c_str(), "2026-11-27T00:00:00.000Z", startedAt, {}, {}, "2026-12-01"});
  }
  const auto got = list();
  ASSERT_EQ(got.items.size(), calls.size());
  for (std::size_t i = 0; i < calls.size(); ++i)
    EXPECT_EQ(got.items[i].afterHours, calls[i].second) << calls[i].first;
}

// The hours are the workspace's setting once saved, never the profile's; what cannot be hours is
// refused, and a stored value that cannot be read counts as the default.
TEST_F(MorningListTest, TheHoursSavedForTheWorkspace) {
  const auto access = app::service::directAccess(*store_);
  const Firm before = firm_;
  struct Case {
    app::FirmHours hours;
    std::vector<bool> afterHours;  // Monday 7:59 AM, 8:00 AM, 5:30 PM, 6:00 PM in New York
    const char* line;
  };
  const Case cases[] = {
      {{8, 18}, {true, false, false, true}, "8 AM to 6 PM, Monday to Friday"},
      {{0, 24}, {false, false, false, false}, "midnight to midnight, Monday to Friday"},
      {{12, 13}, {true, true, true, true}, "noon to 1 PM, Monday to Friday"},
  };
  add({"0501", "2026-11-27T00:00:00.000Z", "2026-11-23T12:59:00.000Z", {}, {}, "2026-12-01"});
  add({"0502", "2026-11-27T00:01:00.000Z", "2026-11-23T13:00:00.000Z", {}, {}, "2026-12-01"});
  add({"0503", "2026-11-27T00:02:00.000Z", "2026-11-23T22:30:00.000Z", {}, {}, "2026-12-01"});
  add({"0504", "2026-11-27T00:03:00.000Z", "2026-11-23T23:00:00.000Z", {}, {}, "2026-12-01"});
  for (const Case& c : cases) {
    app::service::saveFirmHours(access, c.hours);
    EXPECT_EQ(app::service::firmHours(access), c.hours);
    EXPECT_EQ(app::firmHoursLine(c.hours), c.line);
    const auto got = list();
    ASSERT_EQ(got.items.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i)
      EXPECT_EQ(got.items[i].afterHours, c.afterHours[i]) << c.line << " #" << i;
  }
  for (const app::FirmHours bad :
       {app::FirmHours{9, 9}, app::FirmHours{18, 8}, app::FirmHours{-1, 8}, app::FirmHours{8, 25}})
    EXPECT_THROW(app::service::saveFirmHours(access, bad), app::OperationError);
  EXPECT_EQ(app::service::firmHours(access), (app::FirmHours{12, 13})) << "a refusal keeps them";
  for (const char* stored : {R"("9-5")", R"({"opens":17,"closes":9})", R"({"opens":9})"}) {
    store_->setMeta(app::kFirmHoursKey, parseJson(stored));
    EXPECT_EQ(app::service::firmHours(access), app::FirmHours{}) << stored;
  }
  EXPECT_EQ(store_->loadFirmProfile(), before) << "the profile is not where the hours live";
}

// Each urgent matter is announced once, however often the list is made; a later urgent one
// alone the next time.
TEST_F(MorningListTest, AnUrgentMatterIsAnnouncedOnce) {
  const Escalation custody{"urgent", "Someone is in custody right now.", std::nullopt};
  const auto access = app::service::directAccess(*store_);
  add({"0601",
       "2026-11-27T03:00:00.000Z",
       "2026-11-27T03:00:00.000Z",
       {custody},
       {},
       "2026-12-01"});
  add({"0602", "2026-11-27T03:10:00.000Z", "2026-11-27T03:10:00.000Z", {}, {}, "2026-12-01"});
  const auto first = app::service::takeUrgentNotices(access, list());
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].id, "0601");
  EXPECT_EQ(first[0].title, "Urgent: OV-2026-0601 Matter 0601");
  EXPECT_EQ(first[0].body, "Someone is in custody right now.");
  EXPECT_TRUE(app::service::takeUrgentNotices(access, list()).empty());
  add({"0603",
       "2026-11-27T03:20:00.000Z",
       "2026-11-27T03:20:00.000Z",
       {custody},
       {},
       "2026-12-01"});
  const auto later = app::service::takeUrgentNotices(access, list());
  ASSERT_EQ(later.size(), 1u);
  EXPECT_EQ(later[0].id, "0603");
}

// The window's list starts where the opening before this one left off: an opening stamps
// `lastOpened`, so it is read before.
TEST_F(MorningListTest, TheWindowsListStartsAfterTheOpeningBefore) {
  store_->setMeta("lastOpened", Json(kSince));
  add({"0701", "2026-11-27T03:00:00.000Z", "2026-11-27T03:00:00.000Z", {}, {}, "2026-12-01"});
  const workspace::Locations where{dir_ / "data", dir_ / "config"};
  {
    app::Controller c(where, testing::fixedEnvironment(kNow));
    ASSERT_TRUE(c.open(workspace::Workspace::sample, std::nullopt));
    const auto m = c.morningList();
    EXPECT_EQ(m.list.since, kSince);
    ASSERT_EQ(m.list.items.size(), 1u);
    EXPECT_EQ(m.list.items[0].id, "0701");
  }
  app::Controller again(where, testing::fixedEnvironment("2026-11-27T14:00:00.000Z"));
  ASSERT_TRUE(again.open(workspace::Workspace::sample, std::nullopt));
  EXPECT_TRUE(again.morningList().list.items.empty());
}

TEST_F(MorningListTest, SinceTheLastOpeningUnlessToldAndARefusedInstant) {
  add({"0401", "2026-11-27T03:00:00.000Z", "2026-11-27T03:00:00.000Z", {}, {}, "2026-12-01"});
  // Never opened: the day before the present.
  EXPECT_EQ(list(std::nullopt).since, "2026-11-26T13:00:00.000Z");
  store_->setMeta("lastOpened", Json("2026-11-27T04:00:00.000Z"));
  EXPECT_TRUE(list(std::nullopt).items.empty());
  EXPECT_EQ(list("2026-11-27T02:59:59Z").items.size(), 1u);
  EXPECT_THROW(list("last night"), app::OperationError);
}

TEST(MorningListCli, PrintsTheListAndItsJson) {
  testing::TempDir dir;
  const auto data = dir / "data";
  const auto call = std::string(ORDOVAN_SOURCE_DIR) + "/tests/fixtures/calls/criminal.txt";
  ASSERT_EQ(testing::runCli(data, dir.path(),
                            {"add-call", call, "--at", "2026-03-09T22:00", "--workspace", "sample",
                             "--now", "2026-03-10T03:00:00Z"})
                .status,
            0);
  const std::vector<std::string> args = {
      "digest",      "--since", "2026-03-09T12:00:00Z", "--now", "2026-03-10T13:00:00Z",
      "--workspace", "sample"};
  const auto text = testing::runCli(data, dir.path(), args);
  EXPECT_EQ(text.status, 0) << text.err;
  EXPECT_EQ(text.out,
            "1 new matter since 2026-03-09T12:00:00.000Z, most pressing first:\n"
            "1. OV-2026-0031 Bell — DUI arrest · called Mon, Mar 9, 6:00 PM, after hours\n"
            "   Urgent: Someone is in custody right now.\n");
  std::vector<std::string> json = args;
  json.push_back("--json");
  const Json j = parseJson(testing::runCli(data, dir.path(), json).out);
  ASSERT_EQ(j.at("matters").size(), 1u);
  EXPECT_EQ(j.at("matters")[0].at("priority"), "urgent");
  EXPECT_EQ(j.at("matters")[0].at("afterHours"), true);
  EXPECT_EQ(testing::runCli(data, dir.path(), {"digest", "--since", "yesterday"}).status, 2);
}

}  // namespace
}  // namespace ordovan
