// One whole call built into a matter file against workspaces of 0, 1,000 and 10,000 generated
// matters (the build should stay near 20 ms at 10,000). BM_BuildMatter prepares the conflict
// index inside the build, as a one-off build does; BM_BuildMatterPrepared reuses an index made
// once for the workspace, as a long-running caller can.

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

#include "analysis/assemble.hpp"
#include "analysis/conflicts.hpp"
#include "analysis/transcript.hpp"
#include "records/tables.hpp"
#include "support/workspace_generator.hpp"

namespace {

using namespace ordovan;

// The personal-injury call of the test fixtures: parties of every kind, contact details, dates.
constexpr const char* kCall = R"(Agent: Thank you for calling the firm. How can I help you today?
Caller: I was rear-ended on I-95 in Miami yesterday by a box truck from Blue Heron Trucking, Inc.
Agent: I'm sorry to hear that. May I have your full name?
Caller: Sure, my name is Owen Tillery, that's T-I-L-L-E-R-Y.
Agent: What's the best number to reach you?
Caller: three oh five, five five five, oh one one two
Agent: And what is your email address?
Caller: owen dot tillery at gmail dot com
Agent: Were you hurt?
Caller: Yeah, my neck and back are sore. I have a broken wrist. No head injury.
Agent: Have you seen a doctor?
Caller: I went to the ER at Jackson Memorial last night. They said I may need surgery.
Agent: Who was the other driver?
Caller: The driver was Iris Kessler, her number is 786 555 0199.
Agent: Do you have insurance?
Caller: I have State Farm. Their carrier is Orrindale Casualty Insurance, claim number AB-12345.
Agent: Did the police come?
Caller: Yes, Florida Highway Patrol came, report number FHP-2026-0042.
Agent: Did anyone see what happened?
Caller: Yes, a witness named Nils Okafor, 954-555-0133.
Agent: Have you spoken to another attorney about this?
Caller: No, not yet.
Agent: What is the best time to call you back?
Caller: Weekdays after 5 PM.
Agent: Where did it happen?
Caller: It was on I-95 northbound near the Golden Glades exit in Miami.
Agent: When did it happen?
Caller: Yesterday morning around 8.
)";

Intake callIntake() {
  Intake in;
  in.id = "upload-bench-1";
  in.firmId = "firm";
  in.source = "upload";
  in.startedAt = "2026-03-09T15:00:00.000Z";
  in.receivedAt = "2026-03-09T15:05:00.000Z";
  in.lines = analysis::parseTranscript(kCall);
  return in;
}

// Each size generated once and kept, so that no benchmark pays for another's workspace.
const std::vector<Matter>& workspaceOf(std::size_t count) {
  static std::map<std::size_t, std::vector<Matter>> made;
  auto it = made.find(count);
  if (it == made.end()) it = made.emplace(count, bench::generateMatters(count)).first;
  return it->second;
}

void BM_BuildMatter(benchmark::State& state) {
  const Intake intake = callIntake();
  const Firm firm = defaultFirmProfile();
  const auto& existing = workspaceOf(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state)
    benchmark::DoNotOptimize(
        analysis::buildMatter(intake, firm, existing, "OV-2026-9999", "2026-03-09T15:30:00.000Z"));
}
BENCHMARK(BM_BuildMatter)->Arg(0)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_BuildMatterPrepared(benchmark::State& state) {
  const Intake intake = callIntake();
  const Firm firm = defaultFirmProfile();
  const auto index =
      analysis::prepareConflictIndex(workspaceOf(static_cast<std::size_t>(state.range(0))));
  for (auto _ : state)
    benchmark::DoNotOptimize(
        analysis::buildMatter(intake, firm, index, "OV-2026-9999", "2026-03-09T15:30:00.000Z"));
}
BENCHMARK(BM_BuildMatterPrepared)->Arg(0)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_PrepareConflictIndex(benchmark::State& state) {
  const auto& existing = workspaceOf(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(analysis::prepareConflictIndex(existing));
}
BENCHMARK(BM_PrepareConflictIndex)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
