// The service's two screens under load: opening a 10,000-matter workspace and answering its rail
// (meant to stay under 100 ms), and the document and inspector of one matter with a 600-line call.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>

#include "app/controller.hpp"
#include "app/view_models.hpp"
#include "support/bench_dir.hpp"
#include "support/workspace_generator.hpp"

namespace {

using namespace ordovan;

using bench::BenchDir;

const BenchDir& largeWorkspace() {
  static const BenchDir dir = [] {
    BenchDir d;
    auto store = workspace::WorkspaceStore::open(d.where(), workspace::Workspace::firm);
    workspace::prepareWorkspace(store);
    store.putMatters(bench::generateMatters(10000));
    return d;
  }();
  return dir;
}

void BM_OpenAndRail10k(benchmark::State& state) {
  const auto where = largeWorkspace().where();
  const app::Environment env = app::fixedAt(1772550000000);  // 2026-03-03T15:00:00Z
  for (auto _ : state) {
    app::Controller c(where, env);
    const auto opened = c.open(workspace::Workspace::firm, std::nullopt);
    const app::Zones zones{opened->firm.timezone, "UTC"};
    const Json rail = app::railView(opened->firstRows, opened->newMarks.among(opened->firstRows),
                                    "2026-03-03", zones);
    benchmark::DoNotOptimize(rail.size());
  }
}
BENCHMARK(BM_OpenAndRail10k)->Unit(benchmark::kMillisecond);

void BM_MatterView600Lines(benchmark::State& state) {
  bench::GeneratorOptions options;
  options.linesPerIntake = 600;
  const Matter m = bench::generateMatter(7, options);
  const app::Zones zones{"America/New_York", "UTC"};
  for (auto _ : state) {
    const Json doc = app::matterDocument(m, zones, std::nullopt);
    const Json inspector = app::inspectorView(m, "2026-03-03", app::Busy::none, zones);
    benchmark::DoNotOptimize(doc.dump().size() + inspector.dump().size());
  }
}
BENCHMARK(BM_MatterView600Lines)->Unit(benchmark::kMillisecond);

}  // namespace
