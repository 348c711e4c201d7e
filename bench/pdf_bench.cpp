// The two PDFs of a long call: a 600-line transcript whose every line is cited somewhere in the
// matter, so the matter file carries 600 notes and both documents run to many pages.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "deliverables/pdf_documents.hpp"

namespace {

using namespace ordovan;

const char* const kNow = "2026-06-14T10:00:00.000Z";

Firm firm() {
  Firm f;
  f.id = "firm_bench";
  f.name = "Harbor & Vale, PLLC";
  f.state = "FL";
  f.timezone = "America/New_York";
  return f;
}

Matter longCall(int lineCount) {
  const char* turns[][2] = {
      {"Thank you for calling. How can I help you today?",
       "I was rear-ended on I-95 by a box truck from Blue Heron Trucking, Inc. yesterday."},
      {"May I have your full name?", "Sure, my name is Owen Tillery, that’s T-I-L-L-E-R-Y."},
      {"Were you hurt?", "Yeah, my neck and back are sore — and I think my wrist is broken…"},
      {"Did anyone see what happened?", "Yes, a witness named Nils Okafor, 954-555-0133."},
  };
  Matter m;
  m.id = "m_bench";
  m.no = "OV-2026-0600";
  m.title = "Tillery — rear-end collision, I-95";
  m.createdAt = "2026-06-12T13:20:00.000Z";
  m.status = "new";
  m.area = "personal-injury";
  m.qualification = {"in", "personal-injury", "Personal injury in FL.", Citation{2}};
  m.nextAction = {"Call Owen Tillery back", "2026-06-15", "Set by the intake rules."};
  m.conflictCheckedAt = m.createdAt;
  Intake intake;
  intake.id = "in_bench";
  intake.source = "voice-line";
  intake.startedAt = "2026-06-12T13:05:00.000Z";
  intake.durationSecs = lineCount * 6.5;
  for (int n = 1; n <= lineCount; ++n) {
    const auto& turn = turns[((n - 1) / 2) % 4];
    intake.lines.push_back({n, n % 2 ? "agent" : "caller", n % 2 ? turn[0] : turn[1], n * 6.5});
    // Every tenth line starts a summary sentence citing the ten lines it covers.
    if (n % 10 == 1) {
      Citation cite;
      for (int k = n; k < n + 10 && k <= lineCount; ++k) cite.push_back(k);
      m.summaryParts.push_back({"The caller described part " + std::to_string(n / 10 + 1) +
                                    " of the incident in their own words.",
                                cite});
    }
  }
  for (int p = 0; p < 12; ++p) {
    // Party 0 is the client and the rest are witnesses. Starting at 10 keeps the phone suffix at
    // two digits, 10 to 21.
    m.parties.push_back({"Party " + std::to_string(p), p ? "witness" : "client", "person",
                         "(305) 555-01" + std::to_string(10 + p), std::nullopt, std::nullopt,
                         Citation{p * 40 + 3}, "p" + std::to_string(p)});
  }
  for (int t = 0; t < 20; ++t) {
    // The entries are not in time order: entry 4 falls on the 16th and entry 5 is back on the
    // 12th. Entries ten apart share an instant, so the 20 entries hold 10 distinct times.
    m.timeline.push_back(
        {"t" + std::to_string(t),
         "2026-06-" + std::to_string(12 + t % 5) + "T1" + std::to_string(t % 10) + ":00:00.000Z",
         "note", "Entry " + std::to_string(t), std::nullopt, std::nullopt});
  }
  m.intakes = {intake};
  return m;
}

void BM_MatterFilePdf600Lines(benchmark::State& state) {
  // The matter and the firm are built before the loop, so the timing covers the PDF builder alone.
  const Matter m = longCall(600);
  const Firm f = firm();
  for (auto _ : state) benchmark::DoNotOptimize(deliverables::buildMatterFilePdf(m, f, kNow));
}
BENCHMARK(BM_MatterFilePdf600Lines)->Unit(benchmark::kMillisecond);

void BM_TranscriptPdf600Lines(benchmark::State& state) {
  const Matter m = longCall(600);
  const Firm f = firm();
  for (auto _ : state) benchmark::DoNotOptimize(deliverables::buildTranscriptPdf(m, f, kNow));
}
BENCHMARK(BM_TranscriptPdf600Lines)->Unit(benchmark::kMillisecond);

}  // namespace
