// The small per-user settings store: a few text values outside any workspace (the workspace last
// chosen, the tour's "done" marker), kept in one JSON file written atomically.
#pragma once

#include <filesystem>
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace ordovan::workspace {

inline constexpr std::string_view kWorkspaceSettingKey = "ordovan.ws";
inline constexpr std::string_view kTourSettingKey = "tarrow.ordovan.coachmarks.v1";

class SettingsStore {
 public:
  // The file is `configDir`/settings.json (or another file of that folder); nothing is touched
  // until a value is written. The file is made readable by its owner only.
  explicit SettingsStore(std::filesystem::path configDir,
                         std::string_view fileName = "settings.json");

  // The text under `key`; nothing when the file is missing, unreadable or malformed, or holds no
  // text under the key.
  std::optional<std::string> get(std::string_view key) const;
  // Writes the whole file anew (temporary file, then rename). Returns false when that fails;
  // the callers ignore such a failure.
  bool set(std::string_view key, std::string_view value) const;
  // Takes the key out of the file (written anew the same way); false when that fails.
  bool remove(std::string_view key) const;

  const std::filesystem::path& file() const { return file_; }

 private:
  bool rewrite(const std::function<void(nlohmann::json&)>& change) const;

  std::filesystem::path dir_;
  std::filesystem::path file_;
};

}  // namespace ordovan::workspace
