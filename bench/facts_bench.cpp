// Fact extraction on whole calls of typical and unusual length: time per call, and per line.
#include <benchmark/benchmark.h>

#include <string>
#include <utility>
#include <vector>

#include "analysis/facts.hpp"

namespace {

using ordovan::TranscriptLine;

// Thirty questions and answers of an injury intake, in the order an intake line asks them.
const std::vector<std::pair<std::string, std::string>> kExchange = {
    {"Thank you for calling. How can I help you today?",
     "I was rear-ended on I-95 in Miami yesterday by a box truck from Blue Heron Trucking, Inc."},
    {"I'm sorry to hear that. May I have your full name?",
     "Sure, my name is Owen Tillery, that's T-I-L-L-E-R-Y."},
    {"What's the best number to reach you?", "three oh five, five five five, oh one one two"},
    {"And your email?", "owen dot tillery at gmail dot com"},
    {"Were you hurt?", "Yeah, my neck and back are sore. I have a broken wrist. No head injury."},
    {"Have you seen a doctor?", "I went to the ER at Jackson last night and they put a cast on."},
    {"Who was the other driver?", "The driver was Iris Kessler, her number is 786 555 0199."},
    {"Do you have insurance?",
     "I have State Farm. Their carrier is Orrindale Casualty Insurance, claim number AB-12345."},
    {"Did the police come?", "Yes, Florida Highway Patrol came, report number FHP-2026-0042."},
    {"Did anyone see what happened?", "Yes, a witness named Nils Okafor, 954-555-0133."},
    {"Have you spoken to another attorney?", "No, not yet."},
    {"What's the best time to call you back?", "After 5 PM on weekdays."},
    {"Where did it happen?", "It was on I-95 near the Golden Glades exit in Miami."},
    {"When did it happen?", "Yesterday morning, around 8."},
    {"Is that right?", "Yes, that's right."},
    {"Okay. Can you tell me about the truck?",
     "It was a big white box truck, it came out of nowhere and hit the back of my car."},
    {"Was anyone else in the car with you?", "My daughter, she is 9 years old, she is okay."},
    {"Did the truck driver say anything?", "He said his brakes failed and he was sorry."},
    {"Have you missed work?", "I missed two days of work so far, my boss is understanding."},
    {"Do you have photos of the damage?", "Yes, I took pictures of both cars and the truck."},
    {"Did you receive any letter from their insurance?", "Not yet, nothing in the mail."},
    {"Are you still in pain?", "My neck is stiff and I get headaches in the afternoon."},
    {"Any follow-up appointments?", "I see the orthopedic doctor on Friday."},
    {"Was your car towed?", "Yes, it was towed to a shop in Hialeah."},
    {"Did you get a rental?", "Not yet, I'm using my sister's car."},
    {"Anything else we should know?", "I just want to make sure my bills get paid."},
    {"Did I get everything right?", "Yes, thank you."},
    {"Is there a good time for the attorney to call?", "Tomorrow after lunch works."},
    {"Can I confirm your number again?", "It's 305-555-0112."},
    {"Thank you, an attorney will call you back.", "Thank you so much."},
};

std::vector<TranscriptLine> makeCall(std::size_t lines) {
  std::vector<TranscriptLine> out;
  out.reserve(lines);
  for (std::size_t i = 0; out.size() < lines; ++i) {
    const auto& [q, a] = kExchange[i % kExchange.size()];
    out.push_back(TranscriptLine{static_cast<int>(out.size()) + 1, "agent", q, std::nullopt});
    if (out.size() < lines)
      out.push_back(TranscriptLine{static_cast<int>(out.size()) + 1, "caller", a, std::nullopt});
  }
  return out;
}

void BM_ExtractFacts(benchmark::State& state) {
  const auto lines = makeCall(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    auto result =
        ordovan::analysis::extractFacts(lines, "2026-03-09T15:00:00Z", "America/New_York");
    benchmark::DoNotOptimize(result);
  }
  state.counters["per_line"] = benchmark::Counter(
      static_cast<double>(lines.size()),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Five megabytes of transcript said as dates: (0) a call of many short answers full of date
// phrases, (1) one answer of five megabytes of them, (2) one answer of the words the date forms
// begin with, run together so that every form starts at every word and finds nothing whole,
// (3) one answer of a bare weekday said over and over, each a phrase of its own.
const std::string kDatePhrases =
    "It was the day before yesterday, no, Tuesday the 3rd, a week ago Friday, twenty-one days "
    "ago, on Christmas Eve, the last Friday in May, March 3rd of last year, the 15th. ";
const std::string kNearMisses =
    "twenty the day a week from monday or the first of christmas new year's last week in the "
    "third of the ";

std::vector<TranscriptLine> makeFiveMegabytes(int shape) {
  constexpr std::size_t kBytes = 5u << 20;
  std::vector<TranscriptLine> out;
  if (shape == 0) {
    for (std::size_t bytes = 0; bytes < kBytes;) {
      out.push_back({static_cast<int>(out.size()) + 1, "agent", "When did it happen?", {}});
      out.push_back({static_cast<int>(out.size()) + 1, "caller", kDatePhrases, {}});
      bytes += kDatePhrases.size() + 19;
    }
    return out;
  }
  const std::string piece = shape == 1 ? kDatePhrases : shape == 2 ? kNearMisses : "Tuesday ";
  std::string answer;
  while (answer.size() < kBytes) answer += piece;
  out.push_back({1, "agent", "When did it happen?", {}});
  out.push_back({2, "caller", answer, {}});
  return out;
}

void BM_ExtractFactsFiveMegabytes(benchmark::State& state) {
  const auto lines = makeFiveMegabytes(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto result =
        ordovan::analysis::extractFacts(lines, "2026-03-09T15:00:00Z", "America/New_York");
    benchmark::DoNotOptimize(result);
  }
}

}  // namespace

BENCHMARK(BM_ExtractFacts)->Arg(60)->Arg(600)->Arg(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ExtractFactsFiveMegabytes)
    ->DenseRange(0, 3)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
