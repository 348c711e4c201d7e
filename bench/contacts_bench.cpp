// The e-mail and phone finders on one answer: a typical one as the reference of the same run,
// and lines no caller would speak but a paste can produce (a mailing list of addresses, a column
// of numbers), whose cost must follow their length.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "analysis/contacts.hpp"

namespace {

using namespace ordovan::analysis;

const std::string kTypical =
    "Sure, it's three oh five, five five five, oh one one two, or write to ana.reyes@example.com";

std::string addresses(int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += "user" + std::to_string(i) + "@example.com ";
  return out;
}

std::string numbers(int count) {
  std::string out;
  for (int i = 0; i < count; ++i) {
    char number[24];
    std::snprintf(number, sizeof number, "(%03d) 555-%04d ", 200 + (i / 10000) % 800, i % 10000);
    out += number;
  }
  return out;
}

void BM_TypicalAnswer(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(extractEmails(kTypical));
    benchmark::DoNotOptimize(extractPhones(kTypical));
  }
}
BENCHMARK(BM_TypicalAnswer);

void BM_LineOfAddresses(benchmark::State& state) {
  const std::string line = addresses(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(extractEmails(line));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * line.size()));
}
BENCHMARK(BM_LineOfAddresses)->Arg(15000)->Arg(150000)->Unit(benchmark::kMillisecond);

void BM_LineOfNumbers(benchmark::State& state) {
  const std::string line = numbers(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(extractPhones(line));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * line.size()));
}
BENCHMARK(BM_LineOfNumbers)->Arg(15000)->Arg(150000)->Unit(benchmark::kMillisecond);

}  // namespace
