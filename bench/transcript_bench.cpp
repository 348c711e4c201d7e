// Transcript import at call sizes far beyond real calls: labelled text and WebVTT at 1,000 and
// 10,000 lines, so that time per line shows the parse grows linearly.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "analysis/transcript.hpp"

namespace {

const char* const kSentences[] = {
    "Thank you for calling the firm, who am I speaking with?",
    "My name is Maria Gonz\xC3\xA1lez and I was rear-ended on Route 9 last Tuesday.",
    "A truck from Blue Heron Trucking, Inc hit me at about 5:45 PM.",
    "Did you go to the hospital or see a doctor afterwards?",
    "Yes, St. Mary's the same night \xE2\x80\x94 my neck and back still hurt.",
};

std::string labelledTranscript(int lines) {
  std::string s;
  for (int i = 0; i < lines; ++i) {
    // Minutes-and-seconds stamps for the first hour, then hours too, as the stamps allow.
    const int secs = i * 4;
    char stamp[32];
    if (secs < 3600)
      std::snprintf(stamp, sizeof stamp, "[%d:%02d] ", secs / 60, secs % 60);
    else
      std::snprintf(stamp, sizeof stamp, "[%d:%02d:%02d] ", secs / 3600, secs / 60 % 60, secs % 60);
    s += stamp;
    s += i % 2 ? "Caller: " : "Agent: ";
    s += kSentences[i % 5];
    s += "\n";
    if (i % 7 == 3) s += "and one more thing I forgot to say\n";  // a continuation
  }
  return s;
}

std::string cueTime(int ms) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d.%03d", ms / 3600000, ms / 60000 % 60,
                ms / 1000 % 60, ms % 1000);
  return buf;
}

std::string webVtt(int cues) {
  std::string s = "WEBVTT\n\nNOTE generated for the benchmark\n\n";
  for (int i = 0; i < cues; ++i) {
    s += std::to_string(i + 1) + "\n" + cueTime(i * 3500) + " --> " + cueTime(i * 3500 + 3000) +
         "\n";
    s += i % 2 ? "<v Caller>" : "<v Agent>";
    s += kSentences[i % 5];
    s += "</v>\n\n";
  }
  return s;
}

void run(benchmark::State& state, const std::string& text) {
  std::size_t lines = 0;
  for (auto _ : state) {
    auto out = ordovan::analysis::parseTranscript(text);
    lines = out.size();
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.counters["lines"] = static_cast<double>(lines);
  // Seconds per parsed line (shown per iteration, so it reads as time per line).
  state.counters["per_line"] =
      benchmark::Counter(static_cast<double>(lines) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_ParseLabelled(benchmark::State& state) {
  run(state, labelledTranscript(static_cast<int>(state.range(0))));
}
void BM_ParseWebVtt(benchmark::State& state) {
  run(state, webVtt(static_cast<int>(state.range(0))));
}

BENCHMARK(BM_ParseLabelled)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseWebVtt)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
