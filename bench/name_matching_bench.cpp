// matchPerson and matchCompany over many name pairs, as the conflict check runs them: every party
// of a new matter against every party of the workspace; then the whole check of one call against
// generated workspaces of 10,000 and 100,000 matters held in memory (the plain scan the build
// runs), and "Check a name" against a stored workspace of 100,000 matters (the store's indexed
// lookup). Written against what the check offered before the nickname table and the phonetic
// keys, so that the same file builds at an earlier commit for figures side by side.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "analysis/conflicts.hpp"
#include "analysis/name_matching.hpp"
#include "app/check_name.hpp"
#include "support/workspace_generator.hpp"
#include "workspace/store.hpp"

namespace {

// The given name changes with each entry while the family name moves on once per seven, so the two
// lists drift against each other. A pairing can come back: entry 72 has given name 72 % 12 = 0 and
// family name (72 / 7) % 10 = 0, the same as entry 0. A list of 50 therefore holds no repeats,
// while a list of 200 does.
std::vector<std::string> personNames(std::size_t count) {
  static const char* given[] = {"Robert",    "Bob",       "Maria",   "Jos\xC3\xA9",
                                "Katherine", "Catherine", "Steve",   "Stephen",
                                "Ann Marie", "Lee",       "Dr. Jon", "Jonathan"};
  // A hex escape takes in all the hex digits that follow it. The one here ends because r is not a
  // hex digit; a name with a letter from a to f after the accent would need its literal split.
  static const char* family[] = {"Smith",   "Gonzalez", "Gonzales", "P\xC3\xA9rez", "Mills",
                                 "O'Brien", "Rogers",   "Baker",    "Nguyen",       "Lee Jr."};
  std::vector<std::string> out;
  for (std::size_t i = 0; i < count; ++i)
    out.push_back(std::string(given[i % std::size(given)]) + " " +
                  family[(i / 7) % std::size(family)]);
  return out;
}

std::vector<std::string> companyNames(std::size_t count) {
  static const char* stems[] = {"Quillmoor Freight", "Pemberlane Grocers",    "Sunshine Trucking",
                                "Home Depot",        "Harbor Vale Insurance", "Incredible Foods"};
  static const char* forms[] = {", LLC", " L.L.C.", ", Inc.", " Services of Florida", " USA", ""};
  std::vector<std::string> out;
  // Entries 0 and 6 share a stem under different forms. From entry 30 on the list repeats itself,
  // so 50 names hold 30 distinct ones.
  for (std::size_t i = 0; i < count; ++i)
    out.push_back(std::string(stems[i % std::size(stems)]) + forms[(i / 5) % std::size(forms)]);
  return out;
}

void BM_MatchPersonPairs(benchmark::State& state) {
  const auto names = personNames(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    std::size_t matches = 0;
    for (const auto& a : names)
      for (const auto& b : names) matches += ordovan::analysis::matchPerson(a, b).has_value();
    benchmark::DoNotOptimize(matches);
  }
  // One pass compares n * n ordered pairs, self-pairs included: 200 names count as 40,000 items.
  state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(0));
}
BENCHMARK(BM_MatchPersonPairs)->Arg(50)->Arg(200);

void BM_MatchCompanyPairs(benchmark::State& state) {
  const auto names = companyNames(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    std::size_t matches = 0;
    for (const auto& a : names)
      for (const auto& b : names) matches += ordovan::analysis::matchCompany(a, b).has_value();
    benchmark::DoNotOptimize(matches);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(0));
}
BENCHMARK(BM_MatchCompanyPairs)->Arg(50);

void BM_Similarity(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(ordovan::analysis::similarity("gonzalez", "gonzales"));
}
BENCHMARK(BM_Similarity);

// A new call's parties: one meets generated parties by a surname's sound (Quiroga), one by the
// public table's nicknames, one by a part of a two-part surname, and a company.
std::vector<ordovan::Party> freshCall() {
  const auto party = [](std::string name, std::string role, std::string kind) {
    ordovan::Party p;
    p.name = std::move(name);
    p.role = std::move(role);
    p.kind = std::move(kind);
    return p;
  };
  return {party("Maria Kiroga", "client", "person"),
          party("Danny Okafor", "opposing driver", "person"),
          party("Rosa Hernandez-Sato", "witness", "person"),
          party("Brackwater Pallet Company", "opposing business", "company")};
}

const ordovan::analysis::ConflictIndex& indexOf(std::size_t count) {
  static std::map<std::size_t, std::unique_ptr<ordovan::analysis::ConflictIndex>> made;
  auto& slot = made[count];
  if (!slot)
    slot =
        std::make_unique<ordovan::analysis::ConflictIndex>(ordovan::bench::generateMatters(count));
  return *slot;
}

void BM_CheckConflictsInMemory(benchmark::State& state) {
  const auto& index = indexOf(static_cast<std::size_t>(state.range(0)));
  const std::vector<ordovan::Party> fresh = freshCall();
  std::size_t flags = 0;
  for (auto _ : state) {
    flags = ordovan::analysis::checkConflicts(fresh, "m_new", index).size();
    benchmark::DoNotOptimize(flags);
  }
  state.counters["flags"] = static_cast<double>(flags);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CheckConflictsInMemory)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// A stored workspace, generated once per run under the system's temporary folder.
class StoredWorkspace {
 public:
  explicit StoredWorkspace(std::size_t count) {
    std::string tmpl =
        (std::filesystem::temp_directory_path() / "ordovan-names-bench-XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    dir_ = tmpl;
    ordovan::workspace::WorkspaceStore store = open();
    ordovan::bench::fillWorkspace(store, count);
  }
  StoredWorkspace(const StoredWorkspace&) = delete;
  StoredWorkspace& operator=(const StoredWorkspace&) = delete;
  ~StoredWorkspace() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  ordovan::workspace::WorkspaceStore open() const {
    return ordovan::workspace::WorkspaceStore::open(
        ordovan::workspace::Locations{dir_ / "data", dir_ / "config"},
        ordovan::workspace::Workspace::firm);
  }

 private:
  std::filesystem::path dir_;
};

const StoredWorkspace& storedOf(std::size_t count) {
  static std::map<std::size_t, std::unique_ptr<StoredWorkspace>> made;
  auto& slot = made[count];
  if (!slot) slot = std::make_unique<StoredWorkspace>(count);
  return *slot;
}

// The names typed: one no stored party has, one that sounds like a surname one party in twenty
// has (with a given name many of them share), one given name of the public table only.
const char* const kTyped[] = {"William Hartley", "Maria Kiroga", "Danny Okafor"};

void BM_CheckNameStored(benchmark::State& state) {
  ordovan::workspace::WorkspaceStore store =
      storedOf(static_cast<std::size_t>(state.range(0))).open();
  const char* typed = kTyped[state.range(1)];
  std::size_t hits = 0;
  for (auto _ : state) {
    hits = ordovan::app::checkName(store, typed, std::nullopt, std::nullopt).hits.size();
    benchmark::DoNotOptimize(hits);
  }
  state.counters["hits"] = static_cast<double>(hits);
  state.SetLabel(typed);
}
BENCHMARK(BM_CheckNameStored)->ArgsProduct({{100000}, {0, 1, 2}})->Unit(benchmark::kMillisecond);

}  // namespace
