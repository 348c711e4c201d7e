// Whole calls built from transcripts that no caller would speak but that a paste or a broken
// export can produce: tens of thousands of names, businesses or dates in one answer, and one
// business named on thousands of consecutive caller lines. Each is read as the application reads
// a call (transcript parsing, then the whole matter build); the typical call runs beside them as
// the reference of the same run.

#include <benchmark/benchmark.h>

#include <string>

#include "analysis/assemble.hpp"
#include "analysis/transcript.hpp"
#include "records/tables.hpp"

namespace {

using namespace ordovan;

// A word of letters for the number n: a capital, then lower-case letters, distinct for each n.
std::string word(std::size_t n, std::size_t letters) {
  std::string w(1, static_cast<char>('A' + n % 26));
  n /= 26;
  for (std::size_t i = 1; i < letters; ++i) {
    w.push_back(static_cast<char>('a' + n % 26));
    n /= 26;
  }
  return w;
}

std::string names(std::size_t count) {
  std::string answer;
  for (std::size_t i = 0; i < count; ++i) answer += word(i, 6) + " " + word(i * 7 + 3, 8) + ", ";
  return "Agent: Who was the other driver?\nCaller: " + answer + "\n";
}

std::string businesses(std::size_t count) {
  std::string answer;
  for (std::size_t i = 0; i < count; ++i)
    answer += word(i, 5) + " " + word(i * 11 + 5, 6) + " Trucking, ";
  return "Agent: Who was the other driver?\nCaller: " + answer + "\n";
}

std::string dates(std::size_t count) {
  std::string answer;
  for (std::size_t i = 0; i < count; ++i)
    answer += std::to_string(i % 12 + 1) + "/" + std::to_string(i / 12 % 28 + 1) + "/" +
              std::to_string(1800 + i / (12 * 28)) + ", ";
  return "Agent: When did it happen?\nCaller: " + answer + "\n";
}

std::string repeatedBusiness(std::size_t lines) {
  std::string t = "Agent: Who was the other driver?\n";
  for (std::size_t i = 0; i < lines; ++i) t += "Caller: It was Blue Heron Trucking again.\n";
  return t;
}

constexpr const char* kTypicalCall =
    R"(Agent: Thank you for calling the firm. How can I help you today?
Caller: I was rear-ended on I-95 in Miami yesterday by a box truck from Blue Heron Trucking, Inc.
Agent: I'm sorry to hear that. May I have your full name?
Caller: Sure, my name is Owen Tillery, that's T-I-L-L-E-R-Y.
Agent: What's the best number to reach you?
Caller: three oh five, five five five, oh one one two
Agent: Were you hurt?
Caller: Yeah, my neck and back are sore. I have a broken wrist. No head injury.
Agent: Who was the other driver?
Caller: The driver was Iris Kessler, her number is 786 555 0199.
Agent: Do you have insurance?
Caller: I have State Farm. Their carrier is Orrindale Casualty Insurance, claim number AB-12345.
Agent: Did anyone see what happened?
Caller: Yes, a witness named Nils Okafor, 954-555-0133.
Agent: Where did it happen?
Caller: It was on I-95 northbound near the Golden Glades exit in Miami.
)";

void buildFromText(benchmark::State& state, const std::string& transcript) {
  const Firm firm = defaultFirmProfile();
  const std::vector<Matter> existing;
  for (auto _ : state) {
    Intake in;
    in.id = "upload-hostile-1";
    in.firmId = firm.id;
    in.source = "upload";
    in.startedAt = "2026-03-09T15:00:00.000Z";
    in.receivedAt = "2026-03-09T15:05:00.000Z";
    in.lines = analysis::parseTranscript(transcript);
    benchmark::DoNotOptimize(
        analysis::buildMatter(in, firm, existing, "OV-2026-9999", "2026-03-09T15:30:00.000Z"));
  }
  state.counters["bytes"] = static_cast<double>(transcript.size());
}

void BM_TypicalCall(benchmark::State& state) {
  buildFromText(state, kTypicalCall);
}
void BM_ManyNames(benchmark::State& state) {
  buildFromText(state, names(static_cast<std::size_t>(state.range(0))));
}
void BM_ManyBusinesses(benchmark::State& state) {
  buildFromText(state, businesses(static_cast<std::size_t>(state.range(0))));
}
void BM_ManyDates(benchmark::State& state) {
  buildFromText(state, dates(static_cast<std::size_t>(state.range(0))));
}
void BM_BusinessOnEveryLine(benchmark::State& state) {
  buildFromText(state, repeatedBusiness(static_cast<std::size_t>(state.range(0))));
}

}  // namespace

BENCHMARK(BM_TypicalCall)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ManyNames)->Arg(40000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ManyBusinesses)->Arg(30000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ManyDates)->Arg(60000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BusinessOnEveryLine)
    ->Arg(2000)
    ->Arg(5000)
    ->Arg(20000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
