// The store's own tables of parties and numbers answer the conflict check and numbering exactly as
// the matter records do, over generated workspaces: the flags, their order and the next number.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <random>

#include "analysis/transcript.hpp"
#include "app/add_call.hpp"
#include "app/list_order.hpp"
#include "support/temp_dir.hpp"
#include "workspace/numbering.hpp"
#include "workspace/sample.hpp"
#include "workspace/store.hpp"

namespace ordovan::workspace {
namespace {

using testing::TempDir;

struct PartyPick {
  const char* name;
  const char* kind;
};

// Names that meet the check's every rule: nicknames, accents, token order, similar spelling,
// honorifics, company forms and containment, and a name that is not UTF-8.
const PartyPick kPeople[] = {
    {"Rosalind Quiroga", "person"},
    {"Roz Quiroga", "person"},
    {"Quiroga Rosalind", "person"},
    {"José Peña", "person"},
    {"Jose Pena", "person"},
    {"Bill Hartley", "person"},
    {"William Hartley", "person"},
    {"Wiliam Hartly", "person"},
    {"Dr. Ana María Ruiz Jr.", "person"},
    {"Ana Ruiz", "person"},
    {"Jos\xE9 Pe\xF1"
     "a",
     "person"},
    {"Ng", "person"},
    {"Quillmoor Logistics LLC", "company"},
    {"Quillmoor Logistics", "company"},
    {"Quilmoor Logistic Inc", "company"},
    {"The Harbor & Main Insurance Co.", "company"},
    {"Harbor and Main Insurance", "company"},
    {"Blue Heron Trucking, Inc", "company"},
    // Found only by similarity or by another token than the last: the lookup must not miss them.
    {"Katherine Kowalczyk", "person"},
    {"Catherine Kowalczik", "person"},
    {"Kowalczyk Katherine", "person"},
    {"Kate Cowalczyk", "person"},
    {"Quiroga", "person"},
    {"Hartley William", "person"},
    {"Northwind Freight Systems", "company"},
    {"Nortwind Freight Systems LLC", "company"},
    {"Freight Systems", "company"},
    {"Ysolde Marchbanks", "person"},
    {"Ysolda Marchbanks", "person"},
    // Found by the wider nickname table, a part of a two-part surname or a surname's sound.
    {"Dave Hartley", "person"},
    {"David Hartley", "person"},
    {"Liz Marchbanks", "person"},
    {"Beth Marchbanks", "person"},
    {"Rosalind Kiroga", "person"},
    {"Roz Kiroga", "person"},
    {"Ren\u00e9e \u00c1lvarez-N\u00fa\u00f1ez", "person"},
    {"Renee Alvarez", "person"},
    {"Rene Nunes", "person"},
    {"Mar\u00eda Jos\u00e9 \u00c1lvarez N\u00fa\u00f1ez", "person"},
    {"Tom Tomson", "person"},
    {"Thomas Thompson", "person"},
    {"Dara O'Brien", "person"},
    {"Dara OBrien", "person"},
};
const char* const kDecisions[] = {"in", "refer", "out"};
const char* const kRoles[] = {"client",           "opposing party",     "witness",
                              "insurer (client)", "insurer (opposing)", "opposing driver",
                              "employer"};
const char* const kPhones[] = {"(305) 555-0199", "305.555.0199", "+1 305 555 0199", "555-0199",
                               "212 555 0100"};
const char* const kEmails[] = {"rq@example.com", "RQ@Example.com ", "bill@hartley.test", "x@y"};
const char* const kCreated[] = {"2026-03-01T10:00:00.000Z", "2026-03-01T10:00:00.000Z",
                                "2026-03-02T08:00:00.000Z", "2025-12-31T23:59:59.999Z",
                                "2026-03-02T08:00:00.000Z"};

template <typename T, std::size_t N>
const T& pick(std::mt19937& rng, const T (&table)[N]) {
  return table[std::uniform_int_distribution<std::size_t>(0, N - 1)(rng)];
}

std::vector<Party> someParties(std::mt19937& rng) {
  std::vector<Party> out(std::uniform_int_distribution<int>(0, 5)(rng));
  for (Party& p : out) {
    const PartyPick& who = pick(rng, kPeople);
    p.name = who.name;
    p.kind = who.kind;
    p.role = pick(rng, kRoles);
    if (rng() % 3 == 0) p.phone = pick(rng, kPhones);
    if (rng() % 4 == 0) p.email = pick(rng, kEmails);
  }
  return out;
}

// Numbers of every accepted and refused shape; each distinct (the store refuses a number twice).
std::string someNumber(std::mt19937& rng, int i) {
  const std::string seq = std::to_string(i);
  switch (rng() % 7) {
    case 0:
      return "OV-2025-" + seq;
    case 1:
      return "OV-2026-000" + seq;
    case 2:
      return "ov-2026-" + seq;
    case 3:
      return "OV-2026-" + seq + "-5";
    case 4:
      return "OV-20260-" + seq;
    default:
      return "OV-2026-" + std::string(4 - std::min<std::size_t>(4, seq.size()), '0') + seq;
  }
}

class StoredParties : public ::testing::TestWithParam<unsigned> {
 protected:
  WorkspaceStore open() const {
    return WorkspaceStore::open(Locations{dir.path() / "data", dir.path() / "config"},
                                Workspace::firm);
  }

  // Fills the store with generated matters; returns the ids marked New.
  std::vector<std::string> generate(WorkspaceStore& store, std::mt19937& rng, int count) const {
    std::vector<std::string> marks;
    for (int i = 0; i < count; ++i) {
      Matter m = sampleMatter(someNumber(rng, i), "Matter " + std::to_string(i), "personal-injury",
                              pick(rng, kCreated), "new", "Summary.", someParties(rng),
                              {"Call back.", "2026-01-02"});
      m.id = "m_" + std::to_string(rng() % 100000) + "_" + std::to_string(i);
      m.qualification.decision = pick(rng, kDecisions);
      store.insertMatter(m);
      if (rng() % 10 == 0) marks.push_back(m.id);
    }
    return marks;
  }

  TempDir dir;
};

TEST_P(StoredParties, TheCheckAndNumberingGiveWhatTheRecordsGive) {
  std::mt19937 rng(GetParam());
  WorkspaceStore store = open();
  const std::vector<std::string> marks = generate(store, rng, 160);
  // One matter changed after it was stored: its rows follow the record.
  const std::string changed = store.matters().at(7).id;
  store.updateMatter(changed, [&](Matter m) {
    m.parties = someParties(rng);
    return m;
  });

  const std::vector<Matter> records = store.matters();
  const std::vector<Matter> listed = app::listOrder(records, marks);
  const StoredConflictSource stored(store, marks);
  const StoredConflictSource byId(store, {}, WorkspaceStore::PartyOrder::byId);
  const analysis::ConflictIndex plainById(records);
  // A pull's order: by id, then the matters it stored itself in the order it built them.
  StoredConflictSource pulled(store, {}, WorkspaceStore::PartyOrder::byIdThenMarks);
  std::vector<Matter> plainPulled;
  for (const Matter& m : records)
    if (std::find(marks.begin(), marks.end(), m.id) == marks.end()) plainPulled.push_back(m);
  for (const std::string& id : marks) {
    pulled.mark(id);
    plainPulled.push_back(*store.findMatter(id));
  }
  for (int round = 0; round < 40; ++round) {
    std::vector<Party> fresh = someParties(rng);
    for (std::size_t i = 0; i < fresh.size(); ++i) fresh[i].id = "new-p" + std::to_string(i + 1);
    // Now and then the new matter's id is one of the stored ones, which the check leaves out.
    const std::string id = round % 5 == 0 ? changed : "m_new";
    EXPECT_EQ(analysis::checkConflicts(fresh, id, stored),
              analysis::checkConflicts(fresh, id, listed))
        << round;
    EXPECT_EQ(analysis::checkConflicts(fresh, id, byId),
              analysis::checkConflicts(fresh, id, plainById))
        << round;
    EXPECT_EQ(analysis::checkConflicts(fresh, id, pulled),
              analysis::checkConflicts(fresh, id, plainPulled))
        << round;
  }
  for (const int year : {2024, 2025, 2026, 2027, 20260, 202})
    EXPECT_EQ(nextMatterNo(store.matterNumbersOfYear(year), year), nextMatterNo(records, year))
        << year;
  EXPECT_EQ(store.matterCount(), static_cast<std::int64_t>(records.size()));
}

TEST_P(StoredParties, AddingACallBuildsTheMatterTheRecordsWouldHaveBuilt) {
  std::mt19937 rng(GetParam());
  WorkspaceStore store = open();
  const std::vector<std::string> marks = generate(store, rng, 60);

  app::HandAddedCall call;
  call.lines = analysis::parseTranscript(
      "Agent: Who am I speaking with?\n"
      "Caller: My name is Rosalind Quiroga, my number is 305 555 0199.\n"
      "Agent: What happened?\n"
      "Caller: A truck from Quillmoor Logistics rear-ended me last Tuesday.\n");
  call.startedAt = "2026-03-05T01:07:00Z";
  call.receivedAt = "2026-03-05T01:30:00.000Z";
  const std::string now = "2026-03-05T02:00:00.000Z";
  const std::vector<Matter> listed = app::listOrder(store.matters(), marks);
  const analysis::ConflictIndex index(listed);
  const app::ExistingMatters inMemory{index,
                                      [&](const std::string& id) {
                                        return std::any_of(
                                            listed.begin(), listed.end(),
                                            [&](const Matter& m) { return m.id == id; });
                                      },
                                      listed.size()};
  const app::BuiltCall expected = app::buildCall(app::readCall(call, sampleFirm()), sampleFirm(),
                                                 inMemory, nextMatterNo(listed, 2026), now);
  const app::BuiltCall built = app::addCallToStore(store, app::readCall(call, sampleFirm()),
                                                   sampleFirm(), {marks, std::nullopt, now, 2026});
  EXPECT_EQ(built.steps, expected.steps);
  EXPECT_EQ(dumpJson(toJson(built.matter)), dumpJson(toJson(expected.matter)));
  EXPECT_FALSE(built.matter.conflicts.empty()) << "the fixture meets stored parties";
}

TEST_P(StoredParties, AnOlderWorkspaceGetsItsPartyRowsFromTheRecords) {
  std::mt19937 rng(GetParam());
  std::vector<std::string> marks;
  {
    WorkspaceStore store = open();
    marks = generate(store, rng, 40);
  }
  // The workspace as earlier versions kept it: no table of parties, or parties without the
  // lookups. The second is undone on a copy, so that both start from the same matters.
  const std::filesystem::path file = dir.path() / "data" / databaseFileName(Workspace::firm);
  const std::filesystem::path kept = dir.path() / "kept.sqlite3";
  std::filesystem::copy_file(file, kept);
  const char* const earlier[] = {
      "DROP TABLE matter_parties; DROP TABLE party_name_keys; DROP TABLE party_surnames; "
      "DROP TABLE party_surname_givens; DROP TABLE matter_decisions; DROP INDEX matters_newest; "
      "PRAGMA user_version = 2;",
      "DROP INDEX matter_parties_by_last; DROP TABLE party_name_keys; DROP TABLE party_surnames; "
      "DROP TABLE party_surname_givens; DROP TABLE matter_decisions; "
      "ALTER TABLE matter_parties DROP COLUMN last_token; PRAGMA user_version = 4;",
      "DROP TABLE party_surnames; DROP TABLE party_surname_givens; DROP TABLE matter_decisions; "
      "PRAGMA user_version = 9;",
  };
  for (const char* undo : earlier) {
    std::filesystem::copy_file(kept, file, std::filesystem::copy_options::overwrite_existing);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, undo, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);

    WorkspaceStore store = open();
    const std::vector<Matter> listed = app::listOrder(store.matters(), marks);
    for (const Matter& m : listed)
      EXPECT_EQ(store.decisionOf(m.id), m.qualification.decision) << undo;
    const StoredConflictSource stored(store, marks);
    for (int round = 0; round < 20; ++round) {
      const std::vector<Party> fresh = someParties(rng);
      EXPECT_EQ(analysis::checkConflicts(fresh, "m_new", stored),
                analysis::checkConflicts(fresh, "m_new", listed))
          << undo;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, StoredParties, ::testing::Values(1u, 7u, 2026u));

}  // namespace
}  // namespace ordovan::workspace
