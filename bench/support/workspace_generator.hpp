// Realistic workspaces for benchmarks: matters as the intake line would leave them, with parties,
// contact details, a transcript of about sixty lines, dates, deadlines, flags and a timeline.
// Deterministic: the same index and seed give the same matter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "records/records.hpp"

namespace ordovan::bench {

struct GeneratorOptions {
  std::uint64_t seed = 1;
  std::size_t partiesPerMatter = 5;
  std::size_t linesPerIntake = 60;
  int firstYear = 2025;  // matters are spread over this year and the next
};

// The index-th matter of a generated workspace; numbers run OV-<year>-0001 upward per year.
Matter generateMatter(std::size_t index, const GeneratorOptions& options = {});
std::vector<Matter> generateMatters(std::size_t count, const GeneratorOptions& options = {});

}  // namespace ordovan::bench
