// The audit trail: every change made through the command API leaves exactly one entry naming its
// person, the entries make one chain that `verify` checks (and names the first entry a hand on
// the database file broke), bundles carry it, backups and copies keep it, and undo is a change of
// its own.
#include "records/audit_trail.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "app/api.hpp"
#include "app/audit.hpp"
#include "app/backup.hpp"
#include "app/controller.hpp"
#include "app/person.hpp"
#include "deliverables/bundle.hpp"
#include "deliverables/verify.hpp"
#include "records/instant.hpp"
#include "records/json.hpp"
#include "support/api_command.hpp"
#include "support/fixed_environment.hpp"
#include "support/temp_dir.hpp"
#include "workspace/store.hpp"
#include "workspace/store_copy.hpp"

namespace ordovan::app {
namespace {

constexpr const char* kNow = "2026-03-03T15:00:00.000Z";
constexpr const char* kQuiroga = "seed_OV20260019";
constexpr const char* kPerson = "Dana Whitfield";
// A call from the sample Quiroga matter's client: its matter carries a conflict flag.
constexpr const char* kFlaggedCall =
    "Agent: Who am I speaking with?\n"
    "Caller: My name is Rosalind Quiroga. Pemberlane Grocers never paid my bills.\n";

Environment personAt(const std::string& person, const std::string& desk = "desk-1") {
  Environment env = testing::fixedEnvironment(kNow);
  env.person = person;
  env.desk = desk;
  return env;
}

class AuditTrailTest : public ::testing::Test {
 protected:
  ApiResponse send(const std::string& command, const Json& args,
                   std::optional<FileUpload> file = std::nullopt) {
    return testing::sendCommand(api, command, args, std::move(file));
  }
  Json call(const std::string& command, const Json& args = Json::object()) {
    const ApiResponse res = send(command, args);
    EXPECT_EQ(res.status, 200) << command << ": " << res.body;
    return parseJson(res.body);
  }
  std::vector<AuditEntry> trail() {
    return service::auditTrail([&](const std::function<void(workspace::WorkspaceStore&)>& body) {
      auto store = workspace::WorkspaceStore::openLocal(where, workspace::Workspace::sample);
      body(store);
    });
  }
  workspace::AuditCheck verified(workspace::Workspace ws = workspace::Workspace::sample) {
    auto store = workspace::WorkspaceStore::openLocal(where, ws);
    return workspace::verifyAudit(store);
  }
  std::filesystem::path sampleFile() const {
    return where.dataDir / workspace::databaseFileName(workspace::Workspace::sample);
  }
  void sql(const std::string& statement) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(sampleFile().c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, statement.c_str(), nullptr, nullptr, &error), SQLITE_OK)
        << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
  }
  std::string addFlaggedCall() {
    return call("addCall",
                Json{{"transcript", kFlaggedCall}, {"when", "2026-03-02T21:07"}})["matterId"];
  }

  testing::TempDir dir;
  workspace::Locations where{dir / "data", dir / "config"};
  Controller controller{where, personAt(kPerson)};
  Api api{controller};
};

TEST_F(AuditTrailTest, EachCommandThatChangesAMatterAddsOneEntryNamingItsPerson) {
  controller.setSaveServices({[this] { return (dir / "Deliverables").string(); }, {}});
  call("open", Json{{"workspace", "sample"}});
  ASSERT_TRUE(trail().empty()) << "seeding the sample matters is no one's change";
  std::string flagged;
  Json flags;
  struct Row {
    const char* command;
    const char* change;
    std::function<std::string()> run;   // the matter it changed
    std::function<void()> before = {};  // what the change needs first, counted apart
  };
  std::string complete;
  Json changed;
  const std::vector<Row> rows = {
      {"addCall", "add",
       [&] {
         flagged = addFlaggedCall();
         flags = call("matter", Json{{"id", flagged}})["inspector"]["conflicts"]["flags"];
         return flagged;
       }},
      {"status", "status",
       [&] {
         call("status", Json{{"matterId", kQuiroga}, {"status", "closed"}});
         return std::string(kQuiroga);
       }},
      {"resolve", "flag",
       [&] {
         call("resolve", Json{{"matterId", flagged},
                              {"flagId", flags.at(0)["id"]},
                              {"state", "cleared"},
                              {"note", "Same client, same side."}});
         return flagged;
       }},
      {"attach", "attach",
       [&] {
         const ApiResponse res = send("attach", Json{{"matterId", flagged}},
                                      FileUpload{"scan.pdf", "application/pdf", "%PDF-1.4"});
         EXPECT_EQ(res.status, 200) << res.body;
         return flagged;
       }},
      {"complete", "complete",
       [&] {
         call("complete", Json{{"matterId", complete}});
         return complete;
       },
       [&] {
         complete =
             call("addCall", Json{{"transcript",
                                   "Agent: Thank you for calling. Can I get your full name?\n"
                                   "Caller: Dana Whitfield.\n"
                                   "Agent: What's the best number to reach you?\n"
                                   "Caller: (407) 555-0188.\n"
                                   "Agent: What happened?\n"
                                   "Caller: A box truck hit my car on Route 9.\n"},
                                  {"when", "2026-03-02T10:00"}})["matterId"];
       }},
      {"export", "export",
       [&] {
         call("export", Json{{"matterId", kQuiroga}});
         return std::string(kQuiroga);
       }},
      {"writeLetter", "letter",
       [&] {
         call("writeLetter", Json{{"matterId", kQuiroga}, {"kind", "engagement"}});
         return std::string(kQuiroga);
       }},
      {"undo", "undo",
       [&] {
         call("undo", Json{{"matterId", kQuiroga},
                           {"entryId", changed["undo"]["entryId"]},
                           {"previousStatus", changed["undo"]["previousStatus"]}});
         return std::string(kQuiroga);
       },
       [&] {
         changed = call("status", Json{{"matterId", kQuiroga}, {"status", "engaged"}});
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.command);
    if (row.before) row.before();
    const std::size_t before = trail().size();
    const std::string matter = row.run();
    const std::vector<AuditEntry> after = trail();
    ASSERT_EQ(after.size(), before + 1);
    const AuditEntry& e = after.back();
    EXPECT_EQ(e.change, row.change);
    EXPECT_EQ(e.person, kPerson);
    EXPECT_EQ(e.desk, "desk-1");
    EXPECT_EQ(e.matter, matter);
    EXPECT_EQ(e.at, kNow);
    EXPECT_FALSE(e.what.empty());
  }
  const workspace::AuditCheck check = verified();
  EXPECT_FALSE(check.failedSeq) << check.failure;
  // Each entry's before is the after of the matter's entry before it (a sample matter's first
  // entry starts from the record as seeded).
  std::map<std::string, std::string> lastAfter;
  for (const AuditEntry& e : trail()) {
    if (const auto last = lastAfter.find(e.matter); last != lastAfter.end()) {
      EXPECT_EQ(e.before, last->second) << "entry " << e.seq;
    } else if (e.change == "add") {
      EXPECT_EQ(e.before, "") << "entry " << e.seq;
    }
    lastAfter[e.matter] = e.after;
  }
  // The person is named in the flag's resolution and in the timeline entries the changes added.
  const Json quiroga = toJson(*controller.matter(kQuiroga));
  EXPECT_EQ(quiroga["timeline"].back()["by"], kPerson);
  const Matter m = *controller.matter(flagged);
  EXPECT_EQ(m.conflicts.at(0).resolution->by, kPerson);
}

TEST_F(AuditTrailTest, NobodyNamedRecordsAsBeforeAndTheAttorneyResolves) {
  Controller anonymous{where, testing::fixedEnvironment(kNow)};
  Api plain{anonymous};
  ApiRequest open;
  open.command = "open";
  open.json = R"({"workspace":"sample"})";
  ASSERT_EQ(plain.handle(open).status, 200);
  ApiRequest status;
  status.command = "status";
  status.json = Json{{"matterId", kQuiroga}, {"status", "closed"}}.dump();
  ASSERT_EQ(plain.handle(status).status, 200);
  const Json stored = toJson(*anonymous.matter(kQuiroga));
  EXPECT_FALSE(stored["timeline"].back().contains("by")) << stored["timeline"].back().dump();
  EXPECT_EQ(trail().back().person, "");
  // A record from before the field existed reads back unchanged.
  const Json old = parseJson(R"({"id":"t","at":"2026-01-01T00:00:00Z","kind":"note","title":"x"})");
  EXPECT_EQ(toJson(fromJson<TimelineEntry>(old)), old);
}

TEST_F(AuditTrailTest, AHandOnTheDatabaseFileIsNamedByVerify) {
  struct Case {
    const char* what;
    std::string statement;
    std::int64_t failsAt;
    const char* says;
  };
  const std::vector<Case> cases = {
      {"an entry edited", "UPDATE audit_trail SET person = 'Someone Else' WHERE seq = 2", 2,
       "was edited"},
      {"an entry deleted", "DELETE FROM audit_trail WHERE seq = 2", 3, "removed"},
      {"two entries swapped",
       "UPDATE audit_trail SET seq = -1 WHERE seq = 2; UPDATE audit_trail SET seq = 2 WHERE seq "
       "= 3; UPDATE audit_trail SET seq = 3 WHERE seq = -1",
       2, "was edited"},
      {"a record changed outside the trail",
       std::string("UPDATE matters SET json = replace(json, '\"closed\"', '\"engaged\"') ") +
           "WHERE id = '" + kQuiroga + "'",
       4, "no longer matches entry 4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A workspace of its own for each case.
    where = workspace::Locations{dir / c.what / "data", dir / c.what / "config"};
    Controller fresh{where, personAt(kPerson)};
    Api freshApi{fresh};
    auto freshCall = [&](const std::string& command, const Json& args) {
      const ApiResponse res = testing::sendCommand(freshApi, command, args);
      EXPECT_EQ(res.status, 200) << command << ": " << res.body;
    };
    freshCall("open", Json{{"workspace", "sample"}});
    for (const char* status : {"consult-scheduled", "engaged", "declined", "closed"})
      freshCall("status", Json{{"matterId", kQuiroga}, {"status", status}});
    ASSERT_FALSE(verified().failedSeq);
    sql(c.statement);
    const workspace::AuditCheck check = verified();
    ASSERT_TRUE(check.failedSeq);
    EXPECT_EQ(*check.failedSeq, c.failsAt) << check.failure;
    EXPECT_NE(check.failure.find(c.says), std::string::npos) << check.failure;
  }
}

TEST_F(AuditTrailTest, ABundleCarriesItsMattersTrailAndATamperedOneIsReported) {
  controller.setSaveServices({[this] { return (dir / "Deliverables").string(); }, {}});
  call("open", Json{{"workspace", "sample"}});
  call("status", Json{{"matterId", kQuiroga}, {"status", "closed"}});
  call("status", Json{{"matterId", "seed_OV20260024"}, {"status", "closed"}});
  call("status", Json{{"matterId", kQuiroga}, {"status", "engaged"}});
  const std::string path = call("export", Json{{"matterId", kQuiroga}})["path"];
  const deliverables::BundleCheck exported = deliverables::verifyBundle(testing::readFile(path));
  EXPECT_TRUE(exported.intact()) << exported.audit.failure;
  EXPECT_TRUE(exported.audit.present);
  EXPECT_EQ(exported.audit.entries, 2) << "only the exported matter's entries";

  // Bundles written with a manifest that agrees with the lines: only the chain can tell.
  const Matter m = *controller.matter(kQuiroga);
  std::vector<AuditEntry> lines;
  for (const AuditEntry& e : trail())
    if (e.matter == kQuiroga) lines.push_back(e);
  ASSERT_EQ(lines.size(), 3u);  // the two changes and the export
  auto bundleWith = [&](const std::vector<AuditEntry>& entries) {
    std::string text;
    for (const AuditEntry& e : entries) text.append(auditLine(e)).append("\n");
    const deliverables::PdfMakers pdfs{[](const Matter&, const Firm&) { return "%PDF"; },
                                       [](const Matter&, const Firm&) { return "%PDF"; }};
    std::string zip;
    deliverables::writeMatterBundle(
        m, controller.firm(), nullptr,
        deliverables::bundleTimeAt(
            std::chrono::system_clock::time_point{std::chrono::milliseconds{*parseInstantMs(kNow)}},
            "UTC"),
        pdfs, [&](std::string_view piece) { zip.append(piece); }, [&] { return text; });
    return deliverables::verifyBundle(zip);
  };
  struct Case {
    const char* what;
    std::function<std::vector<AuditEntry>()> lines;
    const char* says;  // empty: it holds
  };
  const std::vector<Case> cases = {
      {"as stored", [&] { return lines; }, ""},
      {"an entry edited",
       [&] {
         auto l = lines;
         l[1].person = "Someone Else";
         return l;
       },
       "Entry 3 was edited"},
      {"an entry dropped",
       [&] {
         auto l = lines;
         l.erase(l.begin() + 1);
         return l;
       },
       "does not follow its matter's entry before it"},
      {"the last entry dropped: the record no longer matches",
       [&] {
         auto l = lines;
         l.pop_back();
         return l;
       },
       "matter.json does not match entry 3"},
      {"entries out of order",
       [&] {
         auto l = lines;
         std::swap(l[0], l[1]);
         return l;
       },
       "Entry 3 does not follow its matter's entry before it"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const deliverables::BundleCheck check = bundleWith(c.lines());
    EXPECT_TRUE(check.audit.present);
    EXPECT_EQ(check.intact(), std::string(c.says).empty()) << check.audit.failure;
    EXPECT_NE(check.audit.failure.find(c.says), std::string::npos) << check.audit.failure;
  }
}

TEST_F(AuditTrailTest, UndoPutsTheChangeBackOnlyWhileItIsTheLastOne) {
  call("open", Json{{"workspace", "sample"}});
  const Json first = call("status", Json{{"matterId", kQuiroga}, {"status", "declined"}});
  EXPECT_EQ(first["toast"], "Status: Declined");
  EXPECT_EQ(first["undo"]["previousStatus"], "engaged");
  const Json undone = call("undo", Json{{"matterId", kQuiroga},
                                        {"entryId", first["undo"]["entryId"]},
                                        {"previousStatus", first["undo"]["previousStatus"]}});
  EXPECT_EQ(undone["status"], "engaged");
  EXPECT_EQ(controller.matter(kQuiroga)->timeline.back().title, "Undone: Status: declined");
  EXPECT_EQ(trail().back().change, "undo");
  // Undone once: the entry it names is no longer the last.
  const ApiResponse again = send("undo", Json{{"matterId", kQuiroga},
                                              {"entryId", first["undo"]["entryId"]},
                                              {"previousStatus", "engaged"}});
  EXPECT_EQ(again.status, 409) << again.body;

  // A flag decision undone leaves the flag open again.
  const std::string flagged = addFlaggedCall();
  const Json flags = call("matter", Json{{"id", flagged}})["inspector"]["conflicts"]["flags"];
  const Json decided = call("resolve", Json{{"matterId", flagged},
                                            {"flagId", flags.at(0)["id"]},
                                            {"state", "confirmed"},
                                            {"note", "Adverse."}});
  call("undo", Json{{"matterId", flagged}, {"entryId", decided["undo"]["entryId"]}});
  EXPECT_FALSE(controller.matter(flagged)->conflicts.at(0).resolution);
  EXPECT_FALSE(verified().failedSeq);
}

TEST_F(AuditTrailTest, BackupRestoreAndCopyKeepTheTrail) {
  call("open", Json{{"workspace", "sample"}});
  call("status", Json{{"matterId", kQuiroga}, {"status", "closed"}});
  call("status", Json{{"matterId", kQuiroga}, {"status", "engaged"}});
  const std::vector<AuditEntry> before = trail();
  const Environment env = personAt("Ravi Osei", "desk-2");
  const auto backup =
      service::backupWorkspace(env, where, workspace::Workspace::sample, dir / "sample.backup");

  const workspace::Locations elsewhere{dir / "other-data", dir / "other-config"};
  service::RestoreRequest request;
  request.backup = backup.file;
  service::restoreWorkspace(env, elsewhere, request);
  auto restored = workspace::WorkspaceStore::openLocal(elsewhere, workspace::Workspace::sample);
  const std::vector<AuditEntry> entries = restored.auditEntries();
  ASSERT_EQ(entries.size(), before.size() + 1);
  EXPECT_EQ(std::vector<AuditEntry>(entries.begin(), entries.end() - 1), before);
  EXPECT_EQ(entries.back().change, "restore");
  EXPECT_EQ(entries.back().person, "Ravi Osei");
  const workspace::AuditCheck check = workspace::verifyAudit(restored);
  EXPECT_FALSE(check.failedSeq) << check.failure;

  // A copy into another store (as `store migrate` makes) holds the same entries.
  auto from = workspace::WorkspaceStore::openLocal(where, workspace::Workspace::sample);
  workspace::WorkspaceStore to(dir / "copy.sqlite3", workspace::Workspace::sample,
                               workspace::makePlatformVault(dir / "config"));
  workspace::copyWorkspace(from, to);
  EXPECT_EQ(to.auditEntries(), before);
}

TEST(PersonName, IsOneLineAndTheCommandLineNamesWin) {
  struct Case {
    const char* given;
    const char* recorded;
  };
  for (const Case& c :
       {Case{"  Dana  Whitfield ", "Dana Whitfield"}, Case{"Dana\nWhitfield\t", "Dana Whitfield"},
        Case{" \t\n", ""}, Case{"Ren\xC3\xA9\x1B[31m", "Ren\xC3\xA9 [31m"},
        Case{"\xFF", "\xEF\xBF\xBD"}}) {
    EXPECT_EQ(cleanPersonName(c.given), c.recorded) << c.given;
  }
  testing::TempDir dir;
  const workspace::Locations where{dir / "data", dir / "config"};
  unsetenv("ORDOVAN_USER");
  EXPECT_EQ(commandPerson(std::nullopt, where), "");
  ASSERT_TRUE(savePerson(where, "Saved Name"));
  EXPECT_EQ(commandPerson(std::nullopt, where), "Saved Name");
  setenv("ORDOVAN_USER", "From Environment", 1);
  EXPECT_EQ(commandPerson(std::nullopt, where), "From Environment");
  EXPECT_EQ(commandPerson(std::string("Given With As"), where), "Given With As");
  EXPECT_EQ(commandPerson(std::string("  "), where), "From Environment");
  unsetenv("ORDOVAN_USER");
}

}  // namespace
}  // namespace ordovan::app
