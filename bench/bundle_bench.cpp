// The all-matters bundle of a 1,000-matter workspace, built in memory (PDFs, transcripts,
// records, one document each, digests, deflate), beside `zip -6` over the same files on disk.
// The PDFs are stand-in bytes of a typical size, so the numbers measure the bundle, not the
// PDF writer. The ratio counter is our archive's size over zip's.
//
// Then the whole export from a generated workspace of 1,000 and 10,000 matters, real PDFs
// included, as `ordovan export --all` runs it: streamed (one matter loaded at a time, entries
// written straight into the saved file) beside the earlier in-memory form (every matter loaded,
// the whole bundle built in memory, then saved). Each run is a child process of its own, so
// peak_MiB is that export's own peak resident memory.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <string>

#include "app/export.hpp"
#include "deliverables/bundle.hpp"
#include "deliverables/bundle_names.hpp"
#include "support/workspace_generator.hpp"
#include "workspace/store.hpp"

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
    std::string zip =
        deliverables::buildAllMattersBundle(matters, firm, photos(), kTime, standIns());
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
  const fs::path dir =
      fs::temp_directory_path() / ("ordovan-bundle-bench-" + std::to_string(getpid()));
  fs::remove_all(dir);
  for (const auto& e : deliverables::listZip(ours)) {
    const fs::path p = dir / "files" / e.name;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << deliverables::readZipEntry(ours, e);
  }
  const std::string out = (dir / "out.zip").string();
  const std::string command =
      "cd '" + (dir / "files").string() + "' && zip -6 -X -q -r '" + out + "' .";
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

// ---- The export from a workspace ----

// Runs `work` in a child process of its own; its peak resident memory in MiB, or -1 when it
// fails. The benchmark process itself stays small, so each child starts from the same baseline.
double inChild(const std::function<void()>& work) {
  const pid_t child = fork();
  if (child == 0) {
    try {
      work();
      _exit(0);
    } catch (...) {
      _exit(1);
    }
  }
  int status = 0;
  rusage usage{};
  if (child < 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0)
    return -1;
  return static_cast<double>(usage.ru_maxrss) / 1024;  // ru_maxrss is in KiB
}

// A generated firm workspace of `count` matters under a fresh folder, made once per size.
struct GeneratedWorkspace {
  fs::path root;
  workspace::Locations where() const { return {root / "data", root / "config"}; }
};
const GeneratedWorkspace& generatedWorkspace(std::size_t count) {
  static std::map<std::size_t, GeneratedWorkspace> made;
  auto it = made.find(count);
  if (it != made.end()) return it->second;
  GeneratedWorkspace w{
      fs::temp_directory_path() /
      ("ordovan-export-bench-" + std::to_string(getpid()) + "-" + std::to_string(count))};
  fs::remove_all(w.root);
  const double peak = inChild([&] {
    workspace::WorkspaceStore store =
        workspace::WorkspaceStore::open(w.where(), workspace::Workspace::firm);
    workspace::prepareWorkspace(store);
    store.putMatters(bench::generateMatters(count));
  });
  if (peak < 0) throw std::runtime_error("the workspace could not be generated");
  return made.emplace(count, std::move(w)).first->second;
}

struct RemoveGenerated {
  ~RemoveGenerated() {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(fs::temp_directory_path(), ec))
      if (entry.path().filename().string().rfind("ordovan-export-bench-" + std::to_string(getpid()),
                                                 0) == 0)
        fs::remove_all(entry.path(), ec);
  }
} removeGenerated;

enum class ExportForm { inMemory = 0, streamed = 1 };

// One export of the workspace into `out`, the way each form does it.
void exportOnce(const GeneratedWorkspace& w, ExportForm form, const fs::path& out) {
  workspace::WorkspaceStore store =
      workspace::WorkspaceStore::open(w.where(), workspace::Workspace::firm);
  Firm firm = workspace::prepareWorkspace(store);
  firm.id = "firm-bench";  // the generated matters' firm
  const deliverables::BlobReader readBlob =
      [&](const std::string& key) -> std::optional<std::string> {
    auto blob = store.getBlob(key);
    if (!blob) return std::nullopt;
    return std::move(blob->bytes);
  };
  deliverables::SaveServices services{[out] { return out.string(); }, {}};
  const std::int64_t ms = 1772703000000;  // 2026-03-05T09:30:00Z
  if (form == ExportForm::streamed) {
    const app::MatterFeed feed = app::storeMatterFeed(
        [&](const std::function<void(workspace::WorkspaceStore&)>& body) { body(store); });
    app::saveAllMattersBundle(feed, firm, readBlob, services, ms, "UTC");
  } else {
    const auto time = deliverables::bundleTimeAt(
        std::chrono::system_clock::time_point(std::chrono::milliseconds(ms)), "UTC");
    const std::string zip =
        deliverables::buildAllMattersBundle(store.matters(), firm, readBlob, time);
    deliverables::saveDeliverable(deliverables::allMattersBundleFileName(firm), zip,
                                  "application/zip", std::nullopt, services);
  }
}

void BM_AllMattersExport(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  const auto form = static_cast<ExportForm>(state.range(1));
  const GeneratedWorkspace& w = generatedWorkspace(count);
  const fs::path out = w.root / ("out-" + std::to_string(state.range(1)));
  double peakMiB = 0;
  std::uintmax_t bytes = 0;
  for (auto _ : state) {
    fs::remove_all(out);
    fs::create_directories(out);
    const auto start = std::chrono::steady_clock::now();
    const double peak = inChild([&] { exportOnce(w, form, out); });
    if (peak < 0) {
      state.SkipWithError("the export failed");
      break;
    }
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    peakMiB = std::max(peakMiB, peak);
    bytes = 0;
    for (const auto& entry : fs::directory_iterator(out)) bytes += entry.file_size();
  }
  state.counters["peak_MiB"] = peakMiB;
  state.counters["archive_MiB"] = static_cast<double>(bytes) / (1 << 20);
  state.SetLabel(form == ExportForm::streamed ? "streamed" : "in memory (earlier form)");
}
BENCHMARK(BM_AllMattersExport)
    ->ArgNames({"matters", "streamed"})
    ->Args({1000, 0})
    ->Args({1000, 1})
    ->Args({10000, 0})
    ->Args({10000, 1})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
