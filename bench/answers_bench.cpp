// Answer pairing and the contact and name finders over a whole call: a typical 60-line intake
// and a 5,000-line one (a call left running), each answer read by every finder as the fact
// extractor would.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "analysis/answers.hpp"
#include "analysis/contacts.hpp"
#include "analysis/names.hpp"

namespace {

using namespace ordovan;
using namespace ordovan::analysis;

// Times the reading of one synthetic call, whose lines are built before the timed loop so that
// only the analysis is measured. readCall pairs the lines into answer groups, turns each group
// into text and runs six finders over it, while pairOnly stops after the pairing, so the gap
// between the two is the cost of the text and the finders. Both report throughput in transcript
// lines, which makes the 60-line and 5,000-line runs directly comparable.
std::vector<TranscriptLine> call(int lineCount) {
  const char* turns[][2] = {
      {"Thank you for calling. How can I help you today?",
       "I was rear-ended on I-95 by a box truck from Blue Heron Trucking, Inc. yesterday."},
      {"I'm sorry to hear that. May I have your full name?",
       "Sure, my name is Owen Tillery, that's T-I-L-L-E-R-Y."},
      {"And what is the best number to reach you?",
       "three oh five, double five five, oh one one two"},
      {"Do you have an email address?", "yes it's owen dot tillery at example dot com"},
      {"Were you hurt?", "Yeah, my neck and back are sore. I have a broken wrist."},
      {"Who was the other driver?", "The driver was Iris Kessler, her number is 786 555 0199."},
      {"Do you have insurance?",
       "I have State Farm. Their carrier is Orrindale Casualty Insurance."},
      {"Did anyone see what happened?", "Yes, a witness named Nils Okafor, 954-555-0133."},
      {"Is that right?", "Yes that's right."},
      {"When is a good time for the attorney to call you back?", "Mornings before ten work best."},
  };
  std::vector<TranscriptLine> lines;
  for (int n = 1; n <= lineCount; ++n) {
    // Two consecutive lines share a turn: n = 1 and 2 give index 0, n = 20 gives 9, and n = 21
    // wraps to 0. The 10 must equal the number of rows in turns, or rows are skipped or read past
    // the end.
    const auto& turn = turns[((n - 1) / 2) % 10];
    lines.push_back({n, n % 2 ? "agent" : "caller", n % 2 ? turn[0] : turn[1], std::nullopt});
  }
  return lines;
}

void readCall(benchmark::State& state) {
  const auto lines = call(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    // The sum gives every finder's result a use, so the compiler cannot drop the calls as dead
    // work.
    std::size_t found = 0;
    for (const auto& group : pairAnswers(lines)) {
      const std::string answer = answerText(group);
      if (answer.empty()) continue;
      found += extractPhones(answer).size() + extractEmails(answer).size() +
               extractPersonNames(answer).size() + extractCompanies(answer).size() +
               extractInsurers(answer).size() + splitSentences(answer).size();
    }
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(readCall)->Arg(60)->Arg(5000)->Unit(benchmark::kMillisecond);

void pairOnly(benchmark::State& state) {
  const auto lines = call(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(pairAnswers(lines));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(pairOnly)->Arg(60)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace
