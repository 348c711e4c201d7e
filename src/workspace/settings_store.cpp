#include "workspace/settings_store.hpp"

#include <cerrno>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>

#include "text/file_calls.hpp"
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
  // With exceptions off, bad JSON parses to a discarded value, which is not an object. Damaged
  // text, an empty file and a top-level array such as [1] therefore all read as {}, and the next
  // set writes a file holding just its own key.
  nlohmann::json j = nlohmann::json::parse(buf.str(), nullptr, /*allow_exceptions=*/false);
  if (!j.is_object()) return nlohmann::json::object();
  return j;
}

// Held while a change reads the file, changes it and puts the new one in its place: two changes
// at once (a background backup recording itself while the user finishes the tour, or two
// processes) must not both start from the old file, or the one written first is lost. The lock
// is taken on the folder, since the file itself is replaced, and leaves nothing behind.
class ChangeLock {
 public:
  explicit ChangeLock(const std::filesystem::path& file) : inProcess_(mutex()) {
    fd_ = text::file_calls::lockFolder(text::utf8FromPath(file.parent_path()));
  }
  ~ChangeLock() {
    // Closing releases the lock.
    if (fd_ != text::file_calls::kNoHandle) text::file_calls::close(fd_);
  }
  ChangeLock(const ChangeLock&) = delete;
  ChangeLock& operator=(const ChangeLock&) = delete;

 private:
  // The lock is per open file, so threads of one process also take a mutex.
  static std::mutex& mutex() {
    static std::mutex m;
    return m;
  }
  std::lock_guard<std::mutex> inProcess_;
  text::file_calls::Handle fd_ = text::file_calls::kNoHandle;
};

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
  // Without this check, removing a key from a missing file would create the folder and a file
  // holding {}.
  if (!std::filesystem::exists(file_)) return true;
  return rewrite([&](nlohmann::json& j) { j.erase(std::string(key)); });
}

bool SettingsStore::rewrite(const std::function<void(nlohmann::json&)>& change) const {
  try {
    ensurePrivateDir(dir_);
    const ChangeLock lock(file_);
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
