// The intake report of a year at 100,000 matters (ORDOVAN_BENCH_MATTERS overrides the count), on
// the workspace file and, when ORDOVAN_BENCH_PG names an empty PostgreSQL database (bench/report.sh
// starts a throwaway cluster for it), on the shared store, with the plain listing of the same
// workspace (every matter's listing columns, what `ordovan list` reads) as the reference measured
// in the same run. The matters are small records that carry what the report counts: calls spread
// over 2025 at every hour, areas, decisions, statuses, first status changes, escalations, flags
// and a deadline rule; the report reads none of the records, so their size does not matter to it.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/environment.hpp"
#include "app/reports.hpp"
#include "app/workspace_service.hpp"
#include "records/instant.hpp"
#include "records/tables.hpp"
#include "workspace/store.hpp"

namespace {

using namespace ordovan;
using namespace ordovan::workspace;

std::size_t matterCount() {
  const char* n = std::getenv("ORDOVAN_BENCH_MATTERS");
  return n != nullptr && *n != '\0' ? static_cast<std::size_t>(std::stoul(n)) : 100000;
}

// The i-th matter of `count`, its call at a spread-out moment of 2025.
Matter reportMatter(std::size_t i, std::size_t count) {
  static const char* const kAreas[] = {"personal-injury", "family",     "criminal",
                                       "immigration",     "employment", "other"};
  static const char* const kDecisions[] = {"in", "in", "refer", "out"};
  static const char* const kRules[] = {"fl-negligence", "arraignment", "uscis-appeal", "eeoc"};
  const auto& statuses = statusLabels();
  const std::int64_t newYear2025 = 1735689600000;
  const std::int64_t year = 365LL * 24 * 3600 * 1000;
  // A prime stride scatters the hours of the day across the year.
  const std::int64_t at = newYear2025 + static_cast<std::int64_t>((i * 7919) % count) *
                                            (year / static_cast<std::int64_t>(count));
  Matter m;
  m.id = "m-report-" + std::to_string(i);
  m.firmId = "firm";
  m.no = "OV-R-" + std::to_string(i);
  m.title = "Caller " + std::to_string(i);
  m.createdAt = formatInstant(at + 60000);
  m.updatedAt = m.createdAt;
  m.status = std::string(statuses[i % statuses.size()].key);
  m.area = kAreas[i % 6];
  m.qualification.decision = kDecisions[i % 4];
  Intake in;
  in.id = "in-report-" + std::to_string(i);
  in.startedAt = formatInstant(at);
  m.intakes = {in};
  if (i % 3 != 0)
    m.timeline.push_back({m.id + "-s1",
                          formatInstant(at + static_cast<std::int64_t>(i % 97) * 600000), "status",
                          "Status: engaged", std::nullopt, std::nullopt});
  if (i % 5 == 0) m.escalations.push_back({i % 10 == 0 ? "urgent" : "soon", "why", std::nullopt});
  if (i % 7 == 0) {
    ConflictFlag f;
    f.id = m.id + "-f1";
    if (i % 14 == 0) f.resolution = FlagResolution{"cleared", "note", "Attorney", m.createdAt};
    m.conflicts.push_back(f);
  }
  Deadline d;
  d.ruleId = kRules[i % 4];
  d.id = d.ruleId + ":2025-01-01";
  d.title = d.ruleId;
  m.deadlines.push_back(d);
  return m;
}

struct Workspace100k {
  std::filesystem::path dir;
  std::unique_ptr<WorkspaceStore> store;
  Firm firm;
};

void fill(WorkspaceStore& store) {
  const std::size_t count = matterCount();
  if (static_cast<std::size_t>(store.matterCount()) >= count) return;
  std::vector<Matter> batch;
  for (std::size_t i = 0; i < count; ++i) {
    batch.push_back(reportMatter(i, count));
    if (batch.size() == 1000 || i + 1 == count) {
      store.putMatters(batch);
      batch.clear();
    }
  }
}

// 0: the workspace file, 1: the shared store; generated once per run.
Workspace100k* workspaceOf(int which) {
  static std::unique_ptr<Workspace100k> made[2];
  if (made[which]) return made[which].get();
  auto w = std::make_unique<Workspace100k>();
  std::string tmpl = (std::filesystem::temp_directory_path() / "ordovan-report-XXXXXX").string();
  if (::mkdtemp(tmpl.data()) == nullptr) return nullptr;
  w->dir = tmpl;
  Locations where{w->dir / "data", w->dir / "config"};
  if (which == 1) {
    const char* pg = std::getenv("ORDOVAN_BENCH_PG");
    if (pg == nullptr || *pg == '\0') return nullptr;
    where.firmStore = pg;
  }
  w->store = std::make_unique<WorkspaceStore>(WorkspaceStore::open(where, Workspace::firm));
  w->firm = prepareWorkspace(*w->store);
  fill(*w->store);
  made[which] = std::move(w);
  return made[which].get();
}

const app::Environment& environment() {
  static const app::Environment env = app::fixedAt(*parseInstantMs("2025-12-31T23:00:00Z"));
  return env;
}

void BM_ReportOfAYear(benchmark::State& state) {
  Workspace100k* w = workspaceOf(static_cast<int>(state.range(0)));
  if (w == nullptr) return state.SkipWithError("ORDOVAN_BENCH_PG names no database");
  const app::service::ReportPeriod year{"custom", "2025-01-01", "2025-12-31"};
  std::int64_t calls = 0;
  for (auto _ : state)
    calls =
        app::service::report(environment(), app::service::directAccess(*w->store), w->firm, year)
            .calls;
  state.SetLabel((state.range(0) == 0 ? "file, " : "PostgreSQL, ") + std::to_string(calls) +
                 " calls");
}

// The reference: every matter's listing columns.
void BM_PlainListing(benchmark::State& state) {
  Workspace100k* w = workspaceOf(static_cast<int>(state.range(0)));
  if (w == nullptr) return state.SkipWithError("ORDOVAN_BENCH_PG names no database");
  std::size_t rows = 0;
  for (auto _ : state) rows = w->store->summaries().size();
  state.SetLabel((state.range(0) == 0 ? "file, " : "PostgreSQL, ") + std::to_string(rows) +
                 " rows");
}

BENCHMARK(BM_ReportOfAYear)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainListing)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
