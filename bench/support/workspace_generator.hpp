// Realistic workspaces for benchmarks: matters as the intake line would leave them, with parties,
// contact details, a transcript of about sixty lines, dates, deadlines, flags and a timeline.
// Deterministic: the same index and seed give the same matter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "records/records.hpp"
#include "workspace/store.hpp"

namespace ordovan::bench {

struct GeneratorOptions {
  std::uint64_t seed = 1;
  std::size_t partiesPerMatter = 5;
  std::size_t linesPerIntake = 60;
  int firstYear = 2025;  // matters are spread over this year and the next
  // The firm profile the matters belong to: a workspace's own profile id, for a workspace whose
  // exports must hold them.
  std::string firmId = "firm-bench";
};

// The index-th matter of a generated workspace; numbers run OV-<year>-0001 upward per year.
Matter generateMatter(std::size_t index, const GeneratorOptions& options = {});
std::vector<Matter> generateMatters(std::size_t count, const GeneratorOptions& options = {});

// Fills a store with `count` generated matters, a thousand per transaction. The generator's
// numbers follow jittered start times and can meet over many years; a store holds each number
// once, so they are issued again here in order, per year.
void fillWorkspace(workspace::WorkspaceStore& store, std::size_t count,
                   const GeneratorOptions& options = {});

}  // namespace ordovan::bench
