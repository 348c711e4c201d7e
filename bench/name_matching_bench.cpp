// matchPerson and matchCompany over many name pairs, as the conflict check runs them: every party
// of a new matter against every party of the workspace.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "analysis/name_matching.hpp"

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

}  // namespace
