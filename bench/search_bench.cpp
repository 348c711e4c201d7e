// Search and "check a name" over generated workspaces of 10,000 matters (and 100,000 with
// ORDOVAN_BENCH_LARGE=1), with the plain listing of the same workspace as the reference; and what
// the search rows add to writing one matter (the whole write beside its search rows alone).
// Search's percentiles come from the repetitions: run with --benchmark_repetitions=20.
// ORDOVAN_BENCH_WORKSPACES=DIR reuses the workspaces bench/scale.sh generated (DIR/<count>, default
// /tmp/ordovan-scale there) instead of generating them again; the writes then go to a copy, and so
// does the whole workspace when it is of an older schema (opening it would migrate it in place;
// point DIR at workspaces migrated once to spare the copy and the migration on every run).
// ORDOVAN_BENCH_PG=postgresql://... names a PostgreSQL database holding the 10,000-matter workspace
// (copied there once with `ordovan store migrate --to`): the same searches are then timed on it as
// well, in the same run. Compare the wall times ("Time"): the shared store's work is the server's.

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>

#include "app/check_name.hpp"
#include "support/bench_dir.hpp"
#include "support/workspace_generator.hpp"
#include "workspace/search_index.hpp"
#include "workspace/store.hpp"
#include "workspace/store_schema.hpp"

namespace {

using namespace ordovan;
using namespace ordovan::workspace;

using bench::BenchDir;

std::optional<std::filesystem::path> generatedEarlier(std::size_t count) {
  const char* dir = std::getenv("ORDOVAN_BENCH_WORKSPACES");
  if (dir == nullptr || *dir == '\0') return std::nullopt;
  const std::filesystem::path at = std::filesystem::path(dir) / std::to_string(count);
  if (!std::filesystem::exists(at / "done")) return std::nullopt;
  return at;
}

bool ofThisSchema(const BenchDir& d) {
  sqlite3* db = nullptr;
  std::int64_t version = -1;
  const std::string file = (d.where().dataDir / databaseFileName(Workspace::firm)).string();
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
      version = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return version == schema::kVersion;
}

// Each size generated once (or found where bench/scale.sh left it); only searched, never written.
const BenchDir& workspaceOf(std::size_t count) {
  static std::map<std::size_t, std::unique_ptr<BenchDir>> made;
  auto it = made.find(count);
  if (it != made.end()) return *it->second;
  if (const auto earlier = generatedEarlier(count)) {
    auto found = std::make_unique<BenchDir>(*earlier);
    if (!ofThisSchema(*found)) {
      auto copy = std::make_unique<BenchDir>();
      std::filesystem::copy(found->path(), copy->path(), std::filesystem::copy_options::recursive);
      found = std::move(copy);
    }
    return *(made[count] = std::move(found));
  }
  const BenchDir& d = *(made[count] = std::make_unique<BenchDir>());
  WorkspaceStore store = WorkspaceStore::open(d.where(), Workspace::firm);
  prepareWorkspace(store);
  bench::fillWorkspace(store, count);
  return d;
}

// The workspace the write benchmarks change: a copy of the searched one when that was found.
const BenchDir& writableWorkspace() {
  static const std::unique_ptr<BenchDir> copy = [] {
    if (!generatedEarlier(10000)) return std::unique_ptr<BenchDir>();
    auto d = std::make_unique<BenchDir>();
    std::filesystem::copy(workspaceOf(10000).path(), d->path(),
                          std::filesystem::copy_options::recursive);
    return d;
  }();
  return copy ? *copy : workspaceOf(10000);
}

std::vector<std::int64_t> sizes() {
  std::vector<std::int64_t> out = {10000};
  if (const char* large = std::getenv("ORDOVAN_BENCH_LARGE"); large && std::string(large) == "1")
    out.push_back(100000);
  return out;
}

// A name no matter has, a phone number, a phrase of the transcript, a word being typed, a miss,
// and a surname one matter in twenty has.
const char* const kQueries[] = {"hartley", "305 555", "urgent care", "forkl", "zebulon", "quiroga"};

void BM_Search(benchmark::State& state) {
  const WorkspaceStore store = WorkspaceStore::open(
      workspaceOf(static_cast<std::size_t>(state.range(0))).where(), Workspace::firm);
  const SearchQuery q{kQueries[state.range(1)], {}, {}, false, false, 500};
  for (auto _ : state) benchmark::DoNotOptimize(searchMatters(store, q).count);
  state.SetLabel(kQueries[state.range(1)]);
}

// The same searches on the shared store named by ORDOVAN_BENCH_PG (the 10,000-matter workspace).
void BM_SearchShared(benchmark::State& state) {
  const char* address = std::getenv("ORDOVAN_BENCH_PG");
  Locations where = workspaceOf(10000).where();
  where.firmStore = address;
  const WorkspaceStore store = WorkspaceStore::open(where, Workspace::firm);
  const SearchQuery q{kQueries[state.range(0)], {}, {}, false, false, 500};
  for (auto _ : state) benchmark::DoNotOptimize(searchMatters(store, q).count);
  state.SetLabel(kQueries[state.range(0)]);
}

void BM_CheckName(benchmark::State& state) {
  WorkspaceStore store = WorkspaceStore::open(
      workspaceOf(static_cast<std::size_t>(state.range(0))).where(), Workspace::firm);
  for (auto _ : state)
    benchmark::DoNotOptimize(
        app::checkName(store, "William Hartley", std::nullopt, std::nullopt).hits.size());
}

// The reference: the rail's listing of the same workspace.
void BM_ListSummaries(benchmark::State& state) {
  const WorkspaceStore store = WorkspaceStore::open(
      workspaceOf(static_cast<std::size_t>(state.range(0))).where(), Workspace::firm);
  for (auto _ : state) benchmark::DoNotOptimize(store.summaries().size());
}

void BM_PutMatter(benchmark::State& state) {
  WorkspaceStore store = WorkspaceStore::open(writableWorkspace().where(), Workspace::firm);
  Matter m = bench::generateMatter(200000);
  m.no = "OV-2030-0001";
  int i = 0;
  for (auto _ : state) {
    m.updatedAt = "2026-12-0" + std::to_string(1 + i++ % 9) + "T10:00:00.000Z";
    store.putMatter(m);
  }
}

void BM_SearchRowsOfOneMatter(benchmark::State& state) {
  WorkspaceStore store = WorkspaceStore::open(writableWorkspace().where(), Workspace::firm);
  Matter m = bench::generateMatter(200001);
  m.no = "OV-2030-0002";
  store.putMatter(m);
  auto db = sql::openSqlite(writableWorkspace().where().dataDir / databaseFileName(Workspace::firm),
                            10000);
  for (auto _ : state) {
    db->beginWrite();
    search::writeMatter(db.get(), m);
    db->commit();
  }
}

void searchArgs(benchmark::internal::Benchmark* b) {
  for (const std::int64_t n : sizes())
    for (std::int64_t q = 0; q < static_cast<std::int64_t>(std::size(kQueries)); ++q)
      b->Args({n, q});
}
void sizeArgs(benchmark::internal::Benchmark* b) {
  for (const std::int64_t n : sizes()) b->Arg(n);
}

BENCHMARK(BM_Search)->Apply(searchArgs)->Unit(benchmark::kMillisecond);
const bool kSharedRegistered = [] {
  const char* address = std::getenv("ORDOVAN_BENCH_PG");
  if (address != nullptr && *address != '\0')
    benchmark::RegisterBenchmark("BM_SearchShared", BM_SearchShared)
        ->DenseRange(0, static_cast<int>(std::size(kQueries)) - 1)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  return true;
}();
BENCHMARK(BM_CheckName)->Apply(sizeArgs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListSummaries)->Apply(sizeArgs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PutMatter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchRowsOfOneMatter)->Unit(benchmark::kMillisecond);

}  // namespace
