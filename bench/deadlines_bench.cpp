// computeDeadlines on a typical call: a Florida car crash with an incident, a service and a court
// date among a handful of other mentions.
#include <benchmark/benchmark.h>

#include "analysis/deadlines.hpp"

namespace {

ordovan::DateMention mention(const char* kind, const char* date, int line) {
  ordovan::DateMention m;
  m.kind = kind;
  m.date = date;
  m.spoken = date;
  m.cite = {line};
  return m;
}

void BM_ComputeDeadlines(benchmark::State& state) {
  ordovan::analysis::DeadlineContext c;
  c.area = "personal-injury";
  c.state = "FL";
  c.motorVehicle = true;
  c.governmentDefendant = true;
  c.dates = {mention("other", "2026-05-30", 3),     mention("incident", "2026-06-10", 5),
             mention("treatment", "2026-06-11", 9), mention("service", "2026-06-20", 14),
             mention("court", "2026-07-12", 17),    mention("incident", "2026-06-09", 21)};
  for (auto _ : state) benchmark::DoNotOptimize(ordovan::analysis::computeDeadlines(c));
}
BENCHMARK(BM_ComputeDeadlines);

}  // namespace
