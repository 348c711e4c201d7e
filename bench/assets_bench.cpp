// The embedded interface: its size (compressed and original, as counters) and the cost of
// unpacking the files a first page load asks for.
#include <benchmark/benchmark.h>

#include "shell/assets/assets.hpp"

namespace {

void BM_UnpackStartPageFiles(benchmark::State& state) {
  const auto totals = ordovan::shell::embeddedAssetTotals();
  for (auto _ : state) {
    for (const char* path : {"/index.html", "/assets/app.js", "/assets/app.css"}) {
      const auto* asset = ordovan::shell::findEmbeddedAsset(path);
      if (!asset) {
        state.SkipWithError("the interface is not embedded");
        return;
      }
      benchmark::DoNotOptimize(ordovan::shell::decompressAsset(*asset));
    }
  }
  state.counters["files"] = static_cast<double>(totals.files);
  state.counters["compressed_bytes"] = static_cast<double>(totals.compressed);
  state.counters["raw_bytes"] = static_cast<double>(totals.raw);
  state.counters["budget_bytes"] = static_cast<double>(ordovan::shell::kCompressedAssetBudget);
}
BENCHMARK(BM_UnpackStartPageFiles);

void BM_UnpackEveryAsset(benchmark::State& state) {
  for (auto _ : state) {
    for (const auto& a : ordovan::shell::embeddedAssetTable())
      benchmark::DoNotOptimize(ordovan::shell::decompressAsset(a));
  }
}
BENCHMARK(BM_UnpackEveryAsset);

}  // namespace
