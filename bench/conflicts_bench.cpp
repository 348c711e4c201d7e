// The conflict check of one new call against a workspace of many matters, each with a handful of
// people and companies.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "analysis/conflicts.hpp"

namespace {

// Measures checking four fresh parties against a generated list of matters. Party and matter
// contents are computed from the index alone, so each run sees the same data, and the list is
// built before timing starts. Names and companies cycle through short tables and so recur many
// times, while phone numbers run on much longer.
ordovan::Party makeParty(std::string name, std::string role, std::string kind, std::string phone) {
  ordovan::Party p;
  p.name = std::move(name);
  p.role = std::move(role);
  p.kind = std::move(kind);
  p.phone = std::move(phone);
  return p;
}

std::vector<ordovan::Matter> workspace(std::size_t count) {
  static const char* given[] = {"Robert", "Maria", "Katherine", "Steve", "Ann", "Jose", "Evan"};
  static const char* family[] = {"Smith", "Gonzalez", "Mills",   "Rogers",
                                 "Lee",   "Perez",    "Kessler", "Baker"};
  static const char* companies[] = {"Quillmoor Freight, LLC", "Brackwater Pallet Co.",
                                    "Sunshine Trucking", "Pemberlane Grocers, Inc."};
  std::vector<ordovan::Matter> out;
  for (std::size_t i = 0; i < count; ++i) {
    ordovan::Matter m;
    m.id = "m_" + std::to_string(i);
    m.no = "OV-2026-" + std::to_string(1000 + i);
    // The modulus keeps the suffix at four digits, 1000 to 9999, so numbers repeat only after
    // 9,000 matters. The fresh client's 555-1171 belongs to i = 171, so it is present in the
    // 1,000-matter run but not in the 100-matter one.
    const std::string phone = "(305) 555-" + std::to_string(1000 + i % 9000);
    m.parties = {
        makeParty(std::string(given[i % 7]) + " " + family[(i / 7) % 8], "client", "person", phone),
        makeParty(std::string(given[(i + 3) % 7]) + " " + family[(i / 3) % 8], "opposing driver",
                  "person", ""),
        makeParty(companies[i % 4], i % 2 ? "client" : "opposing business", "company", ""),
        makeParty("Sunstate Mutual", "insurer (opposing)", "company", ""),
    };
    out.push_back(std::move(m));
  }
  return out;
}

void BM_CheckConflicts(benchmark::State& state) {
  const auto existing = workspace(static_cast<std::size_t>(state.range(0)));
  const std::vector<ordovan::Party> fresh = {
      makeParty("Ana Reyes", "client", "person", "(305) 555-1171"),
      makeParty("Bob Smith", "opposing driver", "person", ""),
      makeParty("Brackwater Pallet Company", "opposing business", "company", ""),
      makeParty("Quillmoor Freight", "insurer (opposing)", "company", ""),
  };
  for (auto _ : state)
    benchmark::DoNotOptimize(ordovan::analysis::checkConflicts(fresh, "m_new", existing));
  // Counts existing matters, not fresh parties, so the rate reads as matters checked per second.
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CheckConflicts)->Arg(100)->Arg(1000);

}  // namespace
