// A private temporary directory for one test, removed with everything in it afterwards.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace ordovan::testing {

class TempDir {
 public:
  TempDir() {
    // Must be a writable string, because mkdtemp replaces the six X characters in place and
    // creates the directory in the same step.
    std::string tmpl = (std::filesystem::temp_directory_path() / "ordovan-test-XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  // A copy would remove the same directory a second time, possibly while the other object still
  // uses it.
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// A file that can't be opened reads as an empty string, just like an empty file.
inline std::string readFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Replaces earlier content. The folder must already exist, and the stream closes on return, so the
// text can be read back at once.
inline void writeFile(const std::filesystem::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
}

// Every regular file under `root` whose bytes contain `needle`.
inline std::vector<std::string> filesContaining(const std::filesystem::path& root,
                                                const std::string& needle) {
  std::vector<std::string> hits;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
    if (!e.is_regular_file()) continue;
    if (readFile(e.path()).find(needle) != std::string::npos) hits.push_back(e.path().string());
  }
  // The order follows the directory walk, which is unspecified, so callers can't rely on it.
  return hits;
}

}  // namespace ordovan::testing
