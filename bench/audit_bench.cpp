// What the audit trail costs the two writes users wait on, in a large workspace: adding a call
// and a status change, each with its entry (the record hashed before and after, the last entry
// read, one row written) and, as the reference in the same run, the same write without one.
// Arguments: the number of matters, and 1 with the trail, 0 without. Each size is generated once.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <map>

#include "analysis/transcript.hpp"
#include "app/add_call.hpp"
#include "app/environment.hpp"
#include "records/instant.hpp"
#include "support/bench_dir.hpp"
#include "support/workspace_generator.hpp"
#include "workspace/store.hpp"

namespace {

using namespace ordovan;

using bench::BenchDir;

// One generated workspace per size, kept for the whole run: both variants write into it.
workspace::WorkspaceStore& storeOf(std::size_t matters) {
  static std::map<std::size_t, std::pair<std::unique_ptr<BenchDir>, workspace::WorkspaceStore>>
      made;
  auto it = made.find(matters);
  if (it == made.end()) {
    auto dir = std::make_unique<BenchDir>();
    auto store = workspace::WorkspaceStore::open(dir->where(), workspace::Workspace::firm);
    workspace::prepareWorkspace(store);
    bench::fillWorkspace(store, matters);
    it = made.emplace(matters, std::make_pair(std::move(dir), std::move(store))).first;
  }
  return it->second.second;
}

const app::Environment& environment() {
  static const app::Environment env = [] {
    app::Environment e = app::fixedAt(1772550000000);  // 2026-03-03T15:00:00Z
    e.person = "Dana Whitfield";
    e.desk = "bench-desk";
    return e;
  }();
  return env;
}

// A call whose caller and other side no earlier call names: otherwise each call would match all
// the calls added before it, and the later variant would measure a growing conflict check.
std::string callOf(std::int64_t i) {
  std::string name;
  for (std::int64_t k = i; name.size() < 4; k /= 26)
    name.push_back(static_cast<char>('a' + k % 26));
  name[0] = static_cast<char>(name[0] - 'a' + 'A');
  return "Agent: Thank you for calling, who am I speaking with?\n"
         "Caller: This is Ana " +
         name + "son. A truck from " + name +
         " Hauling Inc. hit my car on I-95.\n"
         "Agent: Was anyone hurt?\n"
         "Caller: My neck hurts and I went to the ER.\n";
}

void BM_AddCall(benchmark::State& state) {
  auto& store = storeOf(static_cast<std::size_t>(state.range(0)));
  const bool trail = state.range(1) != 0;
  const app::Environment& env = environment();
  const Firm firm = *store.loadFirmProfile();
  static std::int64_t minute = 0;  // across both variants: every call is new to the workspace
  for (auto _ : state) {
    app::HandAddedCall call;
    call.lines = analysis::parseTranscript(callOf(minute + 1));
    // A call of its own each time: another start gives another intake and matter id.
    call.startedAt = formatInstant(1772500000000 + 60000 * ++minute);
    call.receivedAt = env.nowInstant();
    app::ReadCall read = app::readCall(std::move(call), firm);
    std::optional<workspace::AuditScope> audited;
    if (trail) audited.emplace(store, env.auditNote("add"));
    const auto built = app::addCallToStore(
        store, std::move(read), firm,
        app::AddCallOptions{{}, std::nullopt, env.nowInstant(), 2026, env.namedPerson()});
    benchmark::DoNotOptimize(built.matter.id.size());
  }
  state.counters["stored"] = static_cast<double>(store.matterCount());
}
BENCHMARK(BM_AddCall)
    ->ArgsProduct({{10000, 100000}, {0, 1}})
    ->ArgNames({"matters", "trail"})
    ->Unit(benchmark::kMillisecond);

void BM_StatusChange(benchmark::State& state) {
  auto& store = storeOf(static_cast<std::size_t>(state.range(0)));
  const bool trail = state.range(1) != 0;
  const app::Environment& env = environment();
  // A different matter each time, spread over the workspace, so no record grows run after run.
  const std::vector<std::string> ids = store.matterIdsAfter("", 2000);
  std::size_t next = 0;
  const char* const statuses[] = {"consult-scheduled", "engaged"};
  for (auto _ : state) {
    const std::string& id = ids[next++ % ids.size()];
    std::optional<workspace::AuditScope> audited;
    if (trail) audited.emplace(store, env.auditNote("status"));
    const auto written = store.updateMatter(id, [&](Matter m) {
      m.status = statuses[next % 2];
      TimelineEntry entry;
      entry.id = m.id + "-s" + std::to_string(next);
      entry.at = env.nowInstant();
      entry.kind = "status";
      entry.title = "Status: " + m.status;
      entry.by = env.namedPerson();
      m.timeline.push_back(entry);
      m.updatedAt = entry.at;
      return m;
    });
    benchmark::DoNotOptimize(written->id.size());
  }
  state.counters["stored"] = static_cast<double>(store.matterCount());
}
BENCHMARK(BM_StatusChange)
    ->ArgsProduct({{10000, 100000}, {0, 1}})
    ->ArgNames({"matters", "trail"})
    ->Unit(benchmark::kMillisecond);

}  // namespace
