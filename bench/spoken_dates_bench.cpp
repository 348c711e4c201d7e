// extractSpokenDates over a caller's long answer: about 2,000 words with a date every few
// sentences, the size of the longest narrative a call produces.
#include <benchmark/benchmark.h>

#include <string>

#include "analysis/spoken_dates.hpp"

namespace {

std::string longAnswer() {
  const char* sentences[] = {
      "So this all started last Tuesday when I was driving home from work on the interstate.",
      "The other car came out of nowhere and hit me on the passenger side near the exit ramp.",
      "I went to the emergency room the next morning because my neck was hurting a lot.",
      "They told me to follow up with my doctor in a couple of weeks, which I did on March 3rd.",
      "The insurance adjuster called me two days ago asking for a recorded statement.",
      "I got a letter dated 2/14/26 saying they would review the claim within thirty days.",
      "My wife says we should have called a lawyer right away but I was not sure what to do.",
      "The police officer gave me a report number and said it would be ready in 3 days.",
  };
  std::string out;
  int words = 0;
  // The word count ends the loop, not the number of sentences. It is tested between sentences, so
  // the text stops at a sentence end, slightly past 2,000 words if need be.
  for (int i = 0; words < 2000; ++i) {
    const std::string s = sentences[i % 8];
    out += s;
    out.push_back(' ');
    // Counts the spaces inside the sentence; the increment after the loop adds its last word. The
    // first sentence has 15 spaces and so counts as 16 words.
    for (char c : s) words += c == ' ' ? 1 : 0;
    ++words;
  }
  return out;
}

void BM_ExtractSpokenDates(benchmark::State& state) {
  const std::string text = longAnswer();
  for (auto _ : state) {
    // The date is a fixed argument rather than today's, so the input does not change from one day
    // to the next.
    benchmark::DoNotOptimize(ordovan::analysis::extractSpokenDates(text, "2026-03-04", 3));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ExtractSpokenDates);

}  // namespace
