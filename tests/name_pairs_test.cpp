// The hand-written table of name pairs (support/name_pairs.hpp) through every way a name is
// compared: the matcher itself, the conflict check of a new call, and "Check a name" against a
// store, which finds its candidates through the store's name keys. All three must give the same
// basis for every pair.

#include "support/name_pairs.hpp"

#include <gtest/gtest.h>

#include <map>

#include "analysis/conflicts.hpp"
#include "analysis/name_matching.hpp"
#include "app/check_name.hpp"
#include "support/postgres_db.hpp"
#include "support/temp_dir.hpp"
#include "workspace/sample.hpp"
#include "workspace/store.hpp"

namespace ordovan {
namespace {

using testing::NamePair;
using testing::namePairs;

std::string shown(const char* basis) {
  return basis ? basis : "(no match)";
}

Party person(std::string name, std::string role) {
  Party p;
  p.name = std::move(name);
  p.role = std::move(role);
  p.kind = "person";
  return p;
}

Matter matterOf(std::size_t i, const NamePair& pair) {
  const std::string no = "OV-2026-" + std::to_string(1000 + i);
  return workspace::sampleMatter(
      no, "Pair " + std::to_string(i), "personal-injury", "2026-03-01T10:00:00.000Z", "new",
      "Summary.", {person(pair.stored, "opposing party")}, {"Call back.", "2026-03-02"});
}

TEST(NamePairs, MatchPersonGivesTheBasisEitherWayRound) {
  for (const NamePair& pair : namePairs()) {
    const auto there = analysis::matchPerson(pair.fresh, pair.stored);
    const auto back = analysis::matchPerson(pair.stored, pair.fresh);
    EXPECT_EQ(shown(there ? there->basis.c_str() : nullptr), shown(pair.basis))
        << pair.fresh << " / " << pair.stored << (there ? ": " + there->why : "");
    EXPECT_EQ(shown(back ? back->basis.c_str() : nullptr), shown(pair.basis))
        << pair.stored << " / " << pair.fresh;
  }
}

// On a workspace file, and on the shared store when the run started a PostgreSQL cluster: the
// same keys must be found through either backend.
class NamePairsStored : public ::testing::TestWithParam<bool> {};

TEST_P(NamePairsStored, TheConflictCheckAndCheckANameGiveTheSameBasis) {
  ordovan::testing::TempDir here;
  workspace::Locations where{here.path() / "d", here.path() / "c"};
  if (GetParam()) {
    const auto cluster = ordovan::testing::postgresCluster();
    if (!cluster) GTEST_SKIP() << "no PostgreSQL cluster in this run";
    where.firmStore = ordovan::testing::freshPostgresDatabase(*cluster);
  }
  auto store = workspace::WorkspaceStore::open(where, workspace::Workspace::firm);
  std::vector<Matter> matters;
  for (std::size_t i = 0; i < namePairs().size(); ++i) {
    matters.push_back(matterOf(i, namePairs()[i]));
    store.insertMatter(matters.back());
  }
  for (std::size_t i = 0; i < namePairs().size(); ++i) {
    const NamePair& pair = namePairs()[i];
    const Matter& m = matters[i];
    const auto flags =
        analysis::checkConflicts({person(pair.fresh, "client")}, "m_new", std::vector<Matter>{m});
    if (!pair.basis) {
      EXPECT_TRUE(flags.empty()) << pair.fresh << " / " << pair.stored << " flagged as "
                                 << flags.front().basis;
    } else if (flags.size() != 1) {
      ADD_FAILURE() << pair.fresh << " / " << pair.stored << " gave " << flags.size() << " flags";
    } else {
      EXPECT_EQ(flags.front().basis, pair.basis) << pair.fresh << " / " << pair.stored;
      EXPECT_TRUE(flags.front().adverse);
    }

    const app::NameCheck check = app::checkName(store, pair.fresh, std::nullopt, std::nullopt);
    std::map<std::string, const app::NameCheckHit*> byMatter;
    for (const app::NameCheckHit& h : check.hits) byMatter.emplace(h.matterId, &h);
    const auto hit = byMatter.find(m.id);
    if (!pair.basis) {
      EXPECT_EQ(hit, byMatter.end()) << "check-name " << pair.fresh << " / " << pair.stored;
    } else if (hit == byMatter.end()) {
      ADD_FAILURE() << "check-name missed " << pair.fresh << " / " << pair.stored;
    } else {
      EXPECT_EQ(hit->second->basis, pair.basis) << pair.fresh << " / " << pair.stored;
      if (!flags.empty()) {
        EXPECT_EQ(hit->second->reason, flags.front().reason);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Stores, NamePairsStored, ::testing::Values(false, true),
                         [](const auto& p) { return p.param ? "PostgreSQL" : "SQLite"; });

}  // namespace
}  // namespace ordovan
