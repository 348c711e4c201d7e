// Automatic backups: the rotation keeps the newest of seven backup days and of four weeks before
// them, over runs with every day, weekdays only and a long closure; a controller run over
// simulated days in New York keeps exactly those files, 0600 in a 0700 folder, one a day taken
// after the day's first change and holding it; a failure is a toast once and a line at every
// opening until a backup succeeds; the timer's command takes the day's backup once.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/backup_rotation.hpp"
#include "app/controller.hpp"
#include "app/rolling_backups.hpp"
#include "records/instant.hpp"
#include "support/cli_runner.hpp"
#include "support/fixed_environment.hpp"
#include "support/temp_dir.hpp"
#include "text/calendar.hpp"
#include "workspace/backup.hpp"

namespace ordovan::app {
namespace {

using testing::TempDir;

// Every date from `first` to `last`, or only Monday to Friday.
std::vector<std::string> daysFrom(const std::string& first, const std::string& last,
                                  bool weekdaysOnly = false) {
  std::vector<std::string> out;
  for (std::string d = first; d <= last; d = text::addDays(d, 1)) {
    const int wd = text::weekdayOf(d);
    if (!weekdaysOnly || (wd != 0 && wd != 6)) out.push_back(d);
  }
  return out;
}

// Takes each day's backup in turn and prunes after it, as the folder lives through the run.
std::set<std::string> keptAfterRun(const std::vector<std::string>& backupDays) {
  std::set<std::string> folder;
  for (const std::string& day : backupDays) {
    folder.insert(day);
    for (const std::string& gone : backupsToPrune({folder.begin(), folder.end()}))
      folder.erase(gone);
  }
  return folder;
}

TEST(BackupRotation, KeepsSevenDaysAndFourWeeksOverASimulatedRun) {
  struct Case {
    const char* what;
    std::vector<std::string> days;
    std::set<std::string> kept;
  };
  std::vector<std::string> closure = daysFrom("2026-01-05", "2026-01-20");
  for (const std::string& d : daysFrom("2026-03-02", "2026-03-04")) closure.push_back(d);
  const std::vector<Case> cases = {
      {"every day across a new year (weeks run Monday to Sunday over it)",
       daysFrom("2026-11-20", "2027-01-13"),
       {"2027-01-07", "2027-01-08", "2027-01-09", "2027-01-10", "2027-01-11", "2027-01-12",
        "2027-01-13", "2027-01-03", "2026-12-27", "2026-12-20", "2026-12-13"}},
      {"weekdays only: the weeks' Fridays",
       daysFrom("2026-01-05", "2026-02-13", true),
       {"2026-02-13", "2026-02-12", "2026-02-11", "2026-02-10", "2026-02-09", "2026-02-06",
        "2026-02-05", "2026-01-30", "2026-01-23", "2026-01-16", "2026-01-09"}},
      {"a six-week closure loses none of the days before it",
       closure,
       {"2026-03-04", "2026-03-03", "2026-03-02", "2026-01-20", "2026-01-19", "2026-01-18",
        "2026-01-17", "2026-01-11"}},
      {"a first backup", {"2026-06-12"}, {"2026-06-12"}},
  };
  for (const Case& c : cases) EXPECT_EQ(keptAfterRun(c.days), c.kept) << c.what;
}

TEST(BackupRotation, PrunesOldestFirstWhateverTheOrderGiven) {
  std::vector<std::string> given = daysFrom("2026-03-01", "2026-03-12");
  std::swap(given.front(), given.back());
  given.push_back("2026-03-05");  // named twice: still one backup, removed once
  // Sunday 03-01 stands for its week; the week of 03-02 is its Sunday, kept as a day.
  EXPECT_EQ(backupsToPrune(given),
            (std::vector<std::string>{"2026-03-02", "2026-03-03", "2026-03-04", "2026-03-05"}));
  EXPECT_TRUE(backupsToPrune({}).empty());
}

TEST(AutomaticBackupNames, ReadOnlyTheDayOfTheirOwnWorkspace) {
  using service::automaticBackupDate;
  const workspace::Workspace firm = workspace::Workspace::firm;
  EXPECT_EQ(automaticBackupDate(firm, service::automaticBackupName(firm, "2026-06-12")),
            "2026-06-12");
  for (const char* other :
       {"ordovan-sample-auto-2026-06-12.sqlite3", "ordovan-firm-2026-06-12T120000Z.sqlite3",
        "ordovan-firm-auto-2026-02-30.sqlite3", "ordovan-firm-auto-2026-6-12x.sqlite3",
        "ordovan-firm-auto-2026-06-12.sqlite3-journal", "ordovan-firm-auto-2026+06+12.sqlite3"})
    EXPECT_EQ(automaticBackupDate(firm, other), std::nullopt) << other;
}

// A controller on a clock the test moves, in New York, so that a backup's day is the local one.
class AutomaticBackupsRun : public ::testing::Test {
 protected:
  void SetUp() override {
    where_ = workspace::Locations{dir_.path() / "data", dir_.path() / "config"};
    Environment env = testing::fixedEnvironment("2026-01-01T12:00:00Z", "America/New_York");
    env.clock = [now = now_] { return now->load(); };
    controller_ = std::make_unique<Controller>(where_, env);
    controller_->keepAutomaticBackups();
  }
  void at(const std::string& instant) { now_->store(*parseInstantMs(instant)); }
  // A change to the firm profile, the day's first or not.
  void change(const std::string& name) {
    Firm firm = controller_->firm();
    firm.name = name;
    controller_->onSave(firm, true);
  }
  std::set<std::string> folderNames() const {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(where_.dataDir / "backups"))
      names.insert(e.path().filename().string());
    return names;
  }
  std::filesystem::path backups() const { return where_.dataDir / "backups"; }

  TempDir dir_;
  workspace::Locations where_;
  std::shared_ptr<std::atomic<std::int64_t>> now_ =
      std::make_shared<std::atomic<std::int64_t>>(*parseInstantMs("2026-01-01T12:00:00Z"));
  std::unique_ptr<Controller> controller_;
};

TEST_F(AutomaticBackupsRun, KeepsTheRotationsFilesPrivateOneADayAfterItsFirstChange) {
  // 03:30 UTC is the evening before in New York: the files are named by that day.
  at("2026-11-21T03:30:00Z");
  ASSERT_TRUE(controller_->open(workspace::Workspace::firm, std::nullopt));
  controller_->waitForBackups();
  EXPECT_FALSE(std::filesystem::exists(backups())) << "an opening is not a change";
  for (const std::string& day : daysFrom("2026-11-20", "2027-01-13")) {
    at(text::addDays(day, 1) + "T03:30:00Z");
    change("Firm of " + day);
    controller_->waitForBackups();
    change("Later on " + day);  // the day's backup is taken already
    controller_->waitForBackups();
  }
  std::set<std::string> expected;
  for (const char* day :
       {"2027-01-07", "2027-01-08", "2027-01-09", "2027-01-10", "2027-01-11", "2027-01-12",
        "2027-01-13", "2027-01-03", "2026-12-27", "2026-12-20", "2026-12-13"})
    expected.insert(service::automaticBackupName(workspace::Workspace::firm, day));
  EXPECT_EQ(folderNames(), expected);
  struct stat st {};
  ASSERT_EQ(::stat(backups().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  for (const std::string& name : expected) {
    ASSERT_EQ(::stat((backups() / name).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << name;
  }
  // The newest holds its day's first change, not the later one.
  const workspace::StagedBackup staged(backups() / *expected.rbegin(), dir_ / "staged",
                                       workspace::makePlatformVault(where_.configDir));
  EXPECT_EQ(staged.store().loadFirmProfile()->name, "Firm of 2027-01-13");
  EXPECT_EQ(controller_->takeBackupToast(), std::nullopt);
}

TEST_F(AutomaticBackupsRun, AFailureIsAToastOnceAndALineAtEachOpeningUntilABackupSucceeds) {
  at("2026-06-12T15:00:00Z");
  ASSERT_TRUE(controller_->open(workspace::Workspace::firm, std::nullopt));
  std::filesystem::create_directories(where_.dataDir);
  testing::writeFile(backups(), "a file where the folder should be");
  change("First");
  controller_->waitForBackups();
  const auto toast = controller_->takeBackupToast();
  ASSERT_TRUE(toast);
  EXPECT_EQ(toast->rfind("The automatic backup of the firm workspace failed: ", 0), 0u) << *toast;
  EXPECT_EQ(controller_->takeBackupToast(), std::nullopt) << "shown once";
  change("Second");  // the day's backup was tried: not again on every change
  controller_->waitForBackups();
  EXPECT_EQ(controller_->takeBackupToast(), std::nullopt);

  for (int opening = 0; opening < 2; ++opening) {
    const auto state = controller_->open(workspace::Workspace::firm, std::nullopt);
    ASSERT_TRUE(state && state->backupProblem);
    EXPECT_EQ(state->backupProblem->rfind("The automatic backup of June 12, 2026 failed: ", 0), 0u)
        << *state->backupProblem;
  }

  std::filesystem::remove(backups());
  at("2026-06-13T15:00:00Z");
  change("Next day");
  controller_->waitForBackups();
  EXPECT_EQ(controller_->takeBackupToast(), std::nullopt);
  EXPECT_EQ(controller_->open(workspace::Workspace::firm, std::nullopt)->backupProblem,
            std::nullopt);
  EXPECT_EQ(controller_->backups().record.lastFile,
            (backups() / "ordovan-firm-auto-2026-06-13.sqlite3").string());
}

TEST_F(AutomaticBackupsRun, RestoresOnlyABackupOfTheFolderByItsPlainName) {
  at("2026-06-12T15:00:00Z");
  ASSERT_TRUE(controller_->open(workspace::Workspace::firm, std::nullopt));
  const service::BackupDone done = controller_->onBackupNow();
  ASSERT_EQ(done.file.parent_path(), backups());
  // Other files the page could name: beside the folder, above it, hidden, absolute, or none.
  testing::writeFile(where_.dataDir / "elsewhere.sqlite3", "");
  const std::string elsewhere = (where_.dataDir / "elsewhere.sqlite3").string();
  for (const std::string& name :
       {std::string("../elsewhere.sqlite3"), elsewhere, std::string(".ordovan-1-backup-x.part"),
        std::string("backups"), std::string(""), std::string("..")}) {
    try {
      controller_->onRestore(name);
      ADD_FAILURE() << "restored " << name;
    } catch (const OperationError& e) {
      EXPECT_EQ(e.kind, OperationError::Kind::notFound) << name;
    }
  }
  change("After the backup");
  const service::RestoreDone restored = controller_->onRestore(done.file.filename().string());
  ASSERT_TRUE(restored.keptBefore);
  EXPECT_NE(controller_->open(workspace::Workspace::firm, std::nullopt)->firm.name,
            "After the backup");
}

TEST(AutomaticBackupCommand, TakesTheDaysBackupOfEachWorkspaceOnce) {
  TempDir dir;
  const std::string data = (dir / "data").string();
  const auto run = [&](const std::vector<std::string>& args) {
    return testing::runCli(dir / "data", dir.path(), args);
  };
  ASSERT_EQ(run({"list", "--workspace", "sample"}).status, 0);
  const auto first = run({"backup", "--automatic"});
  ASSERT_EQ(first.status, 0) << first.err;
  // The firm workspace was never made: nothing to back up, and not made by the backup either.
  EXPECT_EQ(first.out, "Backed up the sample workspace to " + data +
                           "/backups/ordovan-sample-auto-2026-06-12.sqlite3.\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "data" / "ordovan-firm.sqlite3"));
  const auto again = run({"backup", "--automatic"});
  EXPECT_EQ(again.out, "The sample workspace has today's automatic backup already.\n");
  const auto named = run({"backup", "--automatic", "--workspace", "firm"});
  EXPECT_NE(named.status, 0);
  EXPECT_NE(named.err.find("There is no firm workspace"), std::string::npos) << named.err;
}

}  // namespace
}  // namespace ordovan::app
