#include "line/line_config.hpp"

#include <cstdio>

#include "records/json.hpp"
#include "text/file_calls.hpp"
#include "text/read_file.hpp"
#include "text/utf8_path.hpp"

namespace ordovan::line {

LineConfig parseLineConfig(std::string_view text) {
  Json j;
  try {
    j = parseJson(text);
  } catch (const JsonError& e) {
    throw ConfigError(std::string("the configuration is not JSON: ") + e.what());
  }
  if (!j.is_object() || !j.contains("firms") || !j["firms"].is_array()) {
    throw ConfigError("the configuration needs a \"firms\" list");
  }
  LineConfig config;
  std::size_t index = 0;
  for (const Json& entry : j["firms"]) {
    const std::string where = "firms[" + std::to_string(index++) + "]";
    if (!entry.is_object()) throw ConfigError(where + " is not an object");
    LineFirm firm;
    for (auto [name, field] : {std::pair{"key", &firm.key}, std::pair{"secret", &firm.secret},
                               std::pair{"token", &firm.token}}) {
      if (!entry.contains(name) || !entry[name].is_string() ||
          entry[name].get<std::string>().empty()) {
        throw ConfigError(where + " needs a non-empty text \"" + name + "\"");
      }
      *field = entry[name].get<std::string>();
    }
    const std::string key = firm.key;
    if (!config.firms.emplace(key, std::move(firm)).second) {
      throw ConfigError(where + " repeats the firm key \"" + key + "\"");
    }
  }
  return config;
}

LineConfig loadLineConfig(const std::filesystem::path& file) {
  // Every firm's signing secret is in the file: one that every user can read (or change) has
  // given them away already, and serving with it would hide that. The group's bits are left to
  // the administrator (a systemd credential shows its access list there).
  if (const auto open = text::file_calls::modeOpenToEveryone(text::utf8FromPath(file))) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", *open);
    throw ConfigError(text::utf8FromPath(file) + " is open to every user (mode " + mode +
                      "): it holds every firm's signing secret; make it readable by the "
                      "service's user only (chmod 600 " +
                      text::utf8FromPath(file) + ")");
  }
  const text::FileRead read = text::readFileCapped(text::utf8FromPath(file), std::size_t{1} << 20);
  if (!read.bytes) throw ConfigError(read.error);
  return parseLineConfig(*read.bytes);
}

}  // namespace ordovan::line
