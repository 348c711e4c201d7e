#include "workspace/settings_store.hpp"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>

#include "text/replace_file.hpp"
#include "text/utf8_path.hpp"
#include "workspace/data_dir.hpp"

namespace ordovan::workspace {
namespace {

// The file's object, or an empty one when it cannot be read as one.
nlohmann::json readObject(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return nlohmann::json::object();
  std::stringstream buf;
  buf << in.rdbuf();
  nlohmann::json j = nlohmann::json::parse(buf.str(), nullptr, /*allow_exceptions=*/false);
  if (!j.is_object()) return nlohmann::json::object();
  return j;
}

}  // namespace

SettingsStore::SettingsStore(std::filesystem::path configDir, std::string_view fileName)
    : dir_(std::move(configDir)), file_(dir_ / std::string(fileName)) {}

std::optional<std::string> SettingsStore::get(std::string_view key) const {
  const nlohmann::json j = readObject(file_);
  auto it = j.find(std::string(key));
  if (it == j.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

bool SettingsStore::set(std::string_view key, std::string_view value) const {
  return rewrite([&](nlohmann::json& j) { j[std::string(key)] = std::string(value); });
}

bool SettingsStore::remove(std::string_view key) const {
  if (!std::filesystem::exists(file_)) return true;
  return rewrite([&](nlohmann::json& j) { j.erase(std::string(key)); });
}

bool SettingsStore::rewrite(const std::function<void(nlohmann::json&)>& change) const {
  try {
    ensurePrivateDir(dir_);
    nlohmann::json j = readObject(file_);
    change(j);
    // A reader sees the old file or the new one, never half of either.
    text::replaceFile(text::utf8FromPath(file_),
                      j.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace ordovan::workspace
