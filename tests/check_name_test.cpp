// "Check a name": the conflict check's matching run from a typed name, phone or e-mail against
// every party of every stored matter.

#include "app/check_name.hpp"

#include <gtest/gtest.h>

#include "analysis/conflicts.hpp"
#include "records/tables.hpp"
#include "support/cli_runner.hpp"
#include "support/temp_dir.hpp"
#include "workspace/sample.hpp"
#include "workspace/store.hpp"

namespace ordovan::app {
namespace {

using testing::runCli;
using testing::TempDir;

Party party(std::string name, std::string role, std::string kind,
            std::optional<std::string> phone = std::nullopt,
            std::optional<std::string> email = std::nullopt) {
  Party p;
  p.name = std::move(name);
  p.role = std::move(role);
  p.kind = std::move(kind);
  p.phone = std::move(phone);
  p.email = std::move(email);
  return p;
}

class CheckName : public ::testing::Test {
 protected:
  workspace::WorkspaceStore open(workspace::Workspace ws) {
    return workspace::WorkspaceStore::open(
        workspace::Locations{dir.path() / "data", dir.path() / "config"}, ws);
  }
  TempDir dir;
};

// Each row: a stored party, what is typed, and the basis and score the conflict check gives the
// same pair when the typed name arrives as a new call's client.
struct Row {
  Party stored;
  std::string name;
  std::optional<std::string> phone, email;
  const char* basis;
};

TEST_F(CheckName, GivesTheBasisAndScoreOfTheConflictCheck) {
  const std::vector<Row> rows = {
      {party("Rosalind Quiroga", "opposing party", "person"), "rosalind quiroga", {}, {}, "name"},
      {party("Bill Hartley", "client", "person"), "William Hartley", {}, {}, "nickname"},
      {party("José Peña", "witness", "person"), "Jose Pena", {}, {}, "name"},
      {party("Quiroga Rosalind", "client", "person"), "Rosalind Quiroga", {}, {}, "name"},
      {party("William Hartley", "client", "person"), "Wiliam Hartly", {}, {}, "fuzzy"},
      {party("Quillmoor Logistics LLC", "opposing business", "company"),
       "Quillmoor Logistics",
       {},
       {},
       "company"},
      {party("Quillmoor Logistics Group", "client", "company"),
       "Quillmoor Logistics",
       {},
       {},
       "company"},
      {party("Evan Kessler", "client", "person", "(305) 555-0199"),
       "",
       "305 555 0199",
       {},
       "phone"},
      {party("Evan Kessler", "client", "person", {}, "EK@Example.com"),
       "Someone Else",
       {},
       " ek@example.com",
       "email"},
  };
  for (const Row& row : rows) {
    TempDir here;
    auto store = workspace::WorkspaceStore::open(
        workspace::Locations{here.path() / "d", here.path() / "c"}, workspace::Workspace::firm);
    Matter m = workspace::sampleMatter("OV-2026-0001", "A matter", "personal-injury",
                                       "2026-03-01T10:00:00.000Z", "new", "Summary.", {row.stored},
                                       {"Call back.", "2026-03-02"});
    store.insertMatter(m);
    const NameCheck check = checkName(store, row.name, row.phone, row.email);
    ASSERT_EQ(check.hits.size(), 1u) << row.name;
    const NameCheckHit& hit = check.hits.front();
    EXPECT_EQ(hit.basis, row.basis) << row.name;
    EXPECT_EQ(hit.matterNo, "OV-2026-0001");
    EXPECT_EQ(hit.status, "new");
    EXPECT_EQ(hit.party, row.stored.name);
    EXPECT_EQ(hit.side, row.stored.role == "client" ? "client side" : "adverse");
    EXPECT_EQ(hit.prospect, std::nullopt);  // a new matter the firm has not turned away

    Party asClient = party(row.name, "client", row.stored.kind, row.phone, row.email);
    const auto flags = analysis::checkConflicts({asClient}, "m_new", std::vector<Matter>{m});
    ASSERT_EQ(flags.size(), 1u) << row.name;
    EXPECT_EQ(hit.basis, flags.front().basis) << row.name;
    EXPECT_EQ(hit.score, flags.front().score) << row.name;
    EXPECT_EQ(hit.reason, flags.front().reason) << row.name;
  }
}

TEST_F(CheckName, AHitOnACallTheFirmDeclinedSaysSo) {
  auto store = open(workspace::Workspace::firm);
  Matter m = workspace::sampleMatter(
      "OV-2026-0001", "A matter", "personal-injury", "2026-03-01T10:00:00.000Z", "declined",
      "Summary.", {party("Rosalind Quiroga", "client", "person")}, {"Call back.", "2026-03-02"});
  store.insertMatter(m);
  const NameCheck check = checkName(store, "Rosalind Kiroga", std::nullopt, std::nullopt);
  ASSERT_EQ(check.hits.size(), 1u);
  EXPECT_EQ(check.hits[0].basis, "sounds-like");
  ASSERT_TRUE(check.hits[0].prospect);
  EXPECT_EQ(check.hits[0].prospect->rfind("former prospective client (", 0), 0u);
  EXPECT_NE(check.hits[0].prospect->find(", declined)"), std::string::npos);
  EXPECT_EQ(toJson(check)["hits"][0]["prospect"], *check.hits[0].prospect);
}

// The firm's own names (Settings, "Names the firm treats as the same") count in the check too,
// through the store's lookup.
TEST_F(CheckName, TheFirmsOwnNamesCount) {
  auto store = open(workspace::Workspace::firm);
  store.insertMatter(workspace::sampleMatter(
      "OV-2026-0001", "A matter", "personal-injury", "2026-03-01T10:00:00.000Z", "new", "Summary.",
      {party("Mar\u00eda Quiroga", "client", "person")}, {"Call back.", "2026-03-02"}));
  EXPECT_TRUE(checkName(store, "Nene Quiroga", std::nullopt, std::nullopt).hits.empty());
  Firm firm = store.loadOrSaveFirmProfile(defaultFirmProfile());
  firm.sameNames = std::vector<std::string>{"Nene = Mar\u00eda"};
  store.saveFirmProfile(firm);
  const NameCheck check = checkName(store, "Nene Quiroga", std::nullopt, std::nullopt);
  ASSERT_EQ(check.hits.size(), 1u);
  EXPECT_EQ(check.hits[0].basis, "nickname");
  EXPECT_EQ(
      check.hits[0].reason.rfind("\"Nene\" and \"Maria\" are the same given name to the firm", 0),
      0u);
}

TEST_F(CheckName, SampleWorkspaceAndRefusals) {
  auto store = open(workspace::Workspace::sample);
  workspace::prepareWorkspace(store);
  const NameCheck quiroga = checkName(store, "Rosalind Quiroga", std::nullopt, std::nullopt);
  ASSERT_FALSE(quiroga.hits.empty());
  EXPECT_EQ(quiroga.hits.front().matterNo, "OV-2026-0019");
  for (std::size_t i = 1; i < quiroga.hits.size(); ++i)
    EXPECT_GE(quiroga.hits[i - 1].score, quiroga.hits[i].score);

  const NameCheck none = checkName(store, "Zebulon Nobody", std::nullopt, std::nullopt);
  EXPECT_TRUE(none.hits.empty());
  EXPECT_EQ(noMatchLine(none), "No matches against 5 matters.");
  EXPECT_EQ(toJson(none)["message"], "No matches against 5 matters.");

  // Nothing to check, too long, not text: refused with a message, never a failed query.
  for (const auto& [name, phone] : std::vector<std::pair<std::string, std::optional<std::string>>>{
           {"", std::nullopt},
           {"   ", std::string(" ")},
           {std::string(10000, 'a'), std::nullopt},
           {"Jos\xE9", std::nullopt}}) {
    EXPECT_THROW(checkName(store, name, phone, std::nullopt), NameCheckError) << name.size();
  }
  // Quotes and operators are names like any other.
  EXPECT_NO_THROW(checkName(store, "\"O'Brien\" OR 1=1; -- *", std::nullopt, std::nullopt));
}

TEST_F(CheckName, FromTheCommandLine) {
  const auto found = runCli(dir.path() / "data", dir.path(),
                            {"check-name", "Rosalind Quiroga", "--workspace", "sample"});
  EXPECT_EQ(found.status, 0) << found.err;
  EXPECT_EQ(found.out.rfind("OV-2026-0019 · ", 0), 0u) << found.out;
  EXPECT_NE(found.out.find("Rosalind Quiroga ("), std::string::npos) << found.out;

  const auto json = runCli(dir.path() / "data", dir.path(),
                           {"check-name", "Nobody Atall", "--json", "--workspace", "sample"});
  EXPECT_EQ(json.status, 0) << json.err;
  EXPECT_EQ(parseJson(json.out)["message"], "No matches against 5 matters.");

  const auto refused =
      runCli(dir.path() / "data", dir.path(), {"check-name", "", "--workspace", "sample"});
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.err.find("Enter a name"), std::string::npos) << refused.err;
}

}  // namespace
}  // namespace ordovan::app
