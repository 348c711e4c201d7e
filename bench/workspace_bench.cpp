// The workspace store under a large workspace: listing the summaries of 10,000 matters (the
// rail's load; meant to stay well under 50 ms), writing one typical matter, and opening a
// 10,000-matter workspace whole.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>

#include "support/bench_dir.hpp"
#include "support/workspace_generator.hpp"
#include "workspace/store.hpp"

namespace {

using namespace ordovan;
using namespace ordovan::workspace;

constexpr std::size_t kLargeWorkspace = 10000;

using bench::BenchDir;

// One firm workspace filled with the generated matters, made once for every benchmark.
const BenchDir& largeWorkspace() {
  static const BenchDir dir = [] {
    BenchDir d;
    WorkspaceStore store = WorkspaceStore::open(d.where(), Workspace::firm);
    prepareWorkspace(store);
    store.putMatters(bench::generateMatters(kLargeWorkspace));
    return d;
  }();
  return dir;
}

void BM_ListSummaries10k(benchmark::State& state) {
  WorkspaceStore store = WorkspaceStore::open(largeWorkspace().where(), Workspace::firm);
  for (auto _ : state) {
    auto list = store.summaries();
    sortNewestFirst(list);
    benchmark::DoNotOptimize(list.data());
  }
}
BENCHMARK(BM_ListSummaries10k)->Unit(benchmark::kMillisecond);

void BM_PutMatter(benchmark::State& state) {
  WorkspaceStore store = WorkspaceStore::open(largeWorkspace().where(), Workspace::firm);
  Matter m = bench::generateMatter(kLargeWorkspace + 1);
  int i = 0;
  for (auto _ : state) {
    m.updatedAt = "2026-12-0" + std::to_string(1 + i++ % 9) + "T10:00:00.000Z";
    store.putMatter(m);
  }
}
BENCHMARK(BM_PutMatter)->Unit(benchmark::kMillisecond);

void BM_OpenWorkspace10k(benchmark::State& state) {
  for (auto _ : state) {
    WorkspaceStore store = WorkspaceStore::open(largeWorkspace().where(), Workspace::firm);
    auto opened = openWorkspace(store);
    benchmark::DoNotOptimize(opened.matters.data());
  }
}
BENCHMARK(BM_OpenWorkspace10k)->Unit(benchmark::kMillisecond);

}  // namespace
