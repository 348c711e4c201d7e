// One intake-line answer of 999 calls whose callers give long names, each surname of a length no
// other has (the answer is about 1.3 MB), taken into a workspace as a pull takes it: each call
// built into a matter and checked against the ones stored before it, through the store's lookup
// of candidate parties. Beside it, the reference of the same run: the same answer with names of
// everyday length. A surname's length once decided the cost of every comparison with it (the
// similarity walk is quadratic in it), so the first shape took 90 s.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>

#include "records/json.hpp"
#include "records/records.hpp"
#include "records/tables.hpp"
#include "workspace/pull.hpp"
#include "workspace/secret_vault.hpp"
#include "workspace/store.hpp"

namespace {

using namespace ordovan;

// A pronounceable word of `letters` letters, capitalised, drawn from `seed`.
std::string word(std::size_t seed, std::size_t letters) {
  static const char consonants[] = "bcdfghjklmnprstvz";
  static const char vowels[] = "aeiou";
  std::string w;
  std::size_t x = seed * 2654435761u + 12345;
  for (std::size_t i = 0; i < letters; ++i) {
    x = x * 6364136223846793005u + 1442695040888963407u;
    w.push_back(i % 2 == 0 ? consonants[(x >> 33) % 17] : vowels[(x >> 33) % 5]);
  }
  w[0] = static_cast<char>(w[0] - 'a' + 'A');
  return w;
}

// The answer: call i's caller is a given name of 3 to 42 letters and a surname of `surname(i)`.
std::string answer(std::size_t (*surname)(std::size_t)) {
  Json intakes = Json::array();
  for (std::size_t i = 0; i < 999; ++i) {
    char at[32];
    std::snprintf(at, sizeof at, "2026-03-01T%02zu:%02zu:00.000Z", i / 60 % 24, i % 60);
    const std::string name = word(i, 3 + i % 40) + " " + word(i + 7919, surname(i));
    Json lines = Json::array();
    lines.push_back(Json{{"n", 1}, {"speaker", "agent"}, {"text", "May I have your full name?"}});
    lines.push_back(Json{{"n", 2}, {"speaker", "caller"}, {"text", "My name is " + name + "."}});
    intakes.push_back(Json{{"intake", Json{{"id", "in-" + std::to_string(i)},
                                           {"firmId", "line"},
                                           {"source", "voice-line"},
                                           {"startedAt", at},
                                           {"receivedAt", at},
                                           {"lines", lines}}}});
  }
  return dumpJson(Json{{"intakes", intakes}, {"now", "2026-03-02T00:00:00.000Z"}});
}

std::size_t longSurname(std::size_t i) {
  return 50 + (i * 37) % 1900;  // every length its own, up to 1,949 letters
}
std::size_t everydaySurname(std::size_t i) {
  return 4 + i % 9;
}

void takeAnswer(benchmark::State& state, std::size_t (*surname)(std::size_t)) {
  const std::string body = answer(surname);
  Firm firm = defaultFirmProfile();
  firm.intakeLine = IntakeLine{"", "bench", "bench-secret"};
  std::size_t added = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::string tmpl =
        (std::filesystem::temp_directory_path() / "ordovan-long-names-XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    const std::filesystem::path dir = tmpl;
    {
      workspace::WorkspaceStore store(
          dir / "ordovan-firm.sqlite3", workspace::Workspace::firm,
          std::shared_ptr<workspace::SecretVault>(workspace::makeSealedFileVault(dir / "keys")));
      state.ResumeTiming();
      added =
          workspace::applyInbox(store, firm, body, "2026-03-02T00:00:00.000Z", "UTC").added.size();
      state.PauseTiming();
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    state.ResumeTiming();
  }
  state.counters["bytes"] = static_cast<double>(body.size());
  state.counters["matters"] = static_cast<double>(added);
}

void BM_PullLongNamesOfDifferingLengths(benchmark::State& state) {
  takeAnswer(state, longSurname);
}
BENCHMARK(BM_PullLongNamesOfDifferingLengths)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PullEverydayNames(benchmark::State& state) {
  takeAnswer(state, everydaySurname);
}
BENCHMARK(BM_PullEverydayNames)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
