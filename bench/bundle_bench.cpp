// The all-matters bundle of a 1,000-matter workspace, built in memory (PDFs, transcripts,
// records, one document each, digests, deflate), beside `zip -6` over the same files on disk.
// The PDFs are stand-in bytes of a typical size, so the numbers measure the bundle, not the
// PDF writer. The ratio counter is our archive's size over zip's.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "deliverables/bundle.hpp"

namespace {

using namespace ordovan;
namespace fs = std::filesystem;

constexpr int kMatters = 1000;

const char* const kSentences[] = {
    "Thank you for calling the firm, who am I speaking with?",
    "My name is Maria Gonz\xC3\xA1lez and I was rear-ended on Route 9 last Tuesday.",
    "A truck from Blue Heron Trucking, Inc hit me at about 5:45 PM.",
    "Did you go to the hospital or see a doctor afterwards?",
    "Yes, St. Mary's the same night \xE2\x80\x94 my neck and back still hurt.",
    "Is there anyone else involved, a witness or another driver?",
    "My neighbor Tom Alvarez saw it and the police came, report 24-118.",
};

Firm benchFirm() {
  Firm f;
  f.id = "firm_bench";
  f.name = "Harbor & Vale, PLLC";
  f.timezone = "America/New_York";
  f.intakeLine = IntakeLine{"https://line.example", "fk_bench", "secret"};
  return f;
}

std::vector<Matter> benchMatters() {
  std::vector<Matter> out;
  std::mt19937 rng(42);
  for (int i = 0; i < kMatters; ++i) {
    Matter m;
    char no[32];
    std::snprintf(no, sizeof no, "OV-2026-%04d", i + 1);
    m.id = "m_bench_" + std::to_string(i);
    m.firmId = "firm_bench";
    m.no = no;
    m.title = "Caller " + std::to_string(i) + " \u2014 rear-end collision, Route 9";
    m.createdAt = "2026-03-03T14:00:00.000Z";
    m.updatedAt = m.createdAt;
    m.status = "new";
    m.area = "personal-injury";
    m.summary = kSentences[i % 7];
    Intake call;
    call.id = "in_" + std::to_string(i);
    const int lines = 20 + static_cast<int>(rng() % 40);
    for (int n = 1; n <= lines; ++n)
      call.lines.push_back({n, n % 2 ? "agent" : "caller", kSentences[rng() % 7], n * 6.5});
    m.intakes.push_back(call);
    MatterDocument d;
    d.id = "d_" + std::to_string(i);
    d.name = "photo " + std::to_string(i) + ".jpg";
    d.type = "image/jpeg";
    d.blobKey = "blob_" + std::to_string(i);
    d.kind = "document";
    m.documents.push_back(d);
    out.push_back(std::move(m));
  }
  return out;
}

// Roughly what the real files weigh: PDFs of mostly deflated streams (hard to compress further)
// with some plain structure, and a photo that does not compress at all.
std::string pseudoPdf(const Matter& m, std::size_t size, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s = "%PDF-1.7\n% " + m.no + "\n";
  while (s.size() < size) {
    s += "4 0 obj << /Length 2048 /Filter /FlateDecode >> stream\n";
    for (int k = 0; k < 2048; ++k) s.push_back(static_cast<char>(rng() & 0xFF));
    s += "\nendstream endobj\n";
  }
  return s;
}

deliverables::PdfMakers standIns() {
  return {[](const Matter& m, const Firm&) { return pseudoPdf(m, 24 * 1024, 1); },
          [](const Matter& m, const Firm&) { return pseudoPdf(m, 12 * 1024, 2); }};
}

deliverables::BlobReader photos() {
  return [](const std::string& key) -> std::optional<std::string> {
    std::mt19937 rng(static_cast<unsigned>(std::hash<std::string>{}(key)));
    std::string bytes(16 * 1024, '\0');
    for (char& c : bytes) c = static_cast<char>(rng() & 0xFF);
    return bytes;
  };
}

const deliverables::BundleTime kTime{"2026-03-05T09:30:00.000Z", {2026, 3, 5, 4, 30, 0}};

std::size_t gOurSize = 0;

void BM_AllMattersBundle(benchmark::State& state) {
  const auto matters = benchMatters();
  const Firm firm = benchFirm();
  for (auto _ : state) {
    std::string zip = deliverables::buildAllMattersBundle(matters, firm, photos(), kTime, standIns());
    gOurSize = zip.size();
    benchmark::DoNotOptimize(zip);
  }
  state.counters["archive_MiB"] = static_cast<double>(gOurSize) / (1 << 20);
}
BENCHMARK(BM_AllMattersBundle)->Unit(benchmark::kMillisecond);

// The same files (including the manifest) written to a folder once, then `zip -6 -X -r` over it.
void BM_ZipDash6SameFiles(benchmark::State& state) {
  const auto matters = benchMatters();
  const std::string ours =
      deliverables::buildAllMattersBundle(matters, benchFirm(), photos(), kTime, standIns());
  const fs::path dir = fs::temp_directory_path() / ("ordovan-bundle-bench-" + std::to_string(getpid()));
  fs::remove_all(dir);
  for (const auto& e : deliverables::listZip(ours)) {
    const fs::path p = dir / "files" / e.name;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << deliverables::readZipEntry(ours, e);
  }
  const std::string out = (dir / "out.zip").string();
  const std::string command = "cd '" + (dir / "files").string() + "' && zip -6 -X -q -r '" + out + "' .";
  std::uintmax_t zipSize = 0;
  for (auto _ : state) {
    fs::remove(out);
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("zip failed (is it installed?)");
      break;
    }
    zipSize = fs::file_size(out);
  }
  state.counters["archive_MiB"] = static_cast<double>(zipSize) / (1 << 20);
  if (zipSize > 0) state.counters["ours_over_zip"] = static_cast<double>(ours.size()) / zipSize;
  fs::remove_all(dir);
}
BENCHMARK(BM_ZipDash6SameFiles)->Unit(benchmark::kMillisecond);

}  // namespace
