#include "line/line_config.hpp"

#include "records/json.hpp"
#include "text/read_file.hpp"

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
  const text::FileRead read = text::readFileCapped(file.string(), std::size_t{1} << 20);
  if (!read.bytes) throw ConfigError(read.error);
  return parseLineConfig(*read.bytes);
}

}  // namespace ordovan::line
