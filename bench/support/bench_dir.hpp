// A benchmark's own data and configuration folders under the temporary directory, removed when
// it ends; or a workspace made earlier, used where it lies and never removed.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>

#include "workspace/data_dir.hpp"

namespace ordovan::bench {

class BenchDir {
 public:
  BenchDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "ordovan-bench-XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
  }
  explicit BenchDir(std::filesystem::path kept) : path_(std::move(kept)), owned_(false) {}
  // A moved-from folder is no longer its to remove: only one owner ever deletes it.
  BenchDir(BenchDir&& other) noexcept
      : path_(std::move(other.path_)), owned_(std::exchange(other.owned_, false)) {}
  BenchDir(const BenchDir&) = delete;
  BenchDir& operator=(const BenchDir&) = delete;
  BenchDir& operator=(BenchDir&&) = delete;
  ~BenchDir() {
    std::error_code ec;
    if (owned_) std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }
  workspace::Locations where() const {
    return workspace::Locations{path_ / "data", path_ / "config"};
  }

 private:
  std::filesystem::path path_;
  bool owned_ = true;
};

}  // namespace ordovan::bench
