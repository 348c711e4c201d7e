// Test support for the PDF tests: write a produced file to a scratch path and read it back with
// the command-line tools (qpdf, pdftotext, pdffonts, pdfinfo).
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace pdftest {

struct Run {
  int status = -1;
  std::string output;  // standard output and standard error
};

// The first of the command-line tools the PDF checks need that is not installed, or empty.
inline std::string missingTool() {
  for (const char* tool : {"qpdf", "pdftotext", "pdffonts", "pdfinfo"}) {
    if (std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) != 0)
      return tool;
  }
  return {};
}

// Skips the calling test when a tool is missing rather than failing it.
#define PDFTEST_REQUIRE_TOOLS()                                                             \
  do {                                                                                      \
    if (const std::string missing = ::pdftest::missingTool(); !missing.empty())             \
      GTEST_SKIP() << missing << " is not installed (Debian packages qpdf, poppler-utils)"; \
  } while (0)

// One font as pdffonts lists it.
struct FontRow {
  std::string name, type, encoding, embedded;
};

// The rows of pdffonts' table (after its two heading lines).
inline std::vector<FontRow> fontRows(const std::string& pdffontsOutput) {
  std::vector<FontRow> rows;
  std::istringstream in(pdffontsOutput);
  std::string line;
  bool body = false;
  while (std::getline(in, line)) {
    if (!body) {
      body = line.rfind("----", 0) == 0;
      continue;
    }
    std::istringstream words(line);
    FontRow r;
    std::string typeWord, typeNumber;
    if (!(words >> r.name >> typeWord >> typeNumber >> r.encoding >> r.embedded)) continue;
    r.type = typeWord + " " + typeNumber;
    rows.push_back(r);
  }
  return rows;
}

// pdftotext's text with every run of white space made one blank, so that wrapping and line
// breaks do not matter to a search.
inline std::string flat(const std::string& s) {
  std::string out;
  bool space = false;
  for (char ch : s) {
    if (ch == ' ' || ch == '\n' || ch == '\t' || ch == '\f' || ch == '\r') {
      space = true;
      continue;
    }
    if (space && !out.empty()) out += ' ';
    space = false;
    out += ch;
  }
  return out;
}

inline Run run(const std::string& command) {
  Run r;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return r;
  std::array<char, 4096> buf{};
  std::size_t n = 0;
  while ((n = fread(buf.data(), 1, buf.size(), pipe)) > 0) r.output.append(buf.data(), n);
  const int rc = pclose(pipe);
  r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return r;
}

// A file in the test's scratch directory, removed when the object goes.
class TempPdf {
 public:
  explicit TempPdf(const std::string& bytes) {
    static std::atomic<int> counter{0};
    path_ =
        std::filesystem::temp_directory_path() /
        ("ordovan-pdf-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + ".pdf");
    std::ofstream(path_, std::ios::binary) << bytes;
  }
  ~TempPdf() { std::filesystem::remove(path_); }
  TempPdf(const TempPdf&) = delete;
  TempPdf& operator=(const TempPdf&) = delete;
  std::string path() const { return path_.string(); }

  Run check() const { return run("qpdf --check '" + path() + "'"); }
  // The text in reading order; -raw keeps the drawing order of each page.
  std::string text() const { return run("pdftotext -raw -enc UTF-8 '" + path() + "' -").output; }
  std::string fonts() const { return run("pdffonts '" + path() + "'").output; }
  std::string info() const { return run("pdfinfo -isodates '" + path() + "'").output; }

 private:
  std::filesystem::path path_;
};

}  // namespace pdftest
