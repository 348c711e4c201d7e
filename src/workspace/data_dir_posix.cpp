#include <cstdlib>

#include "workspace/data_dir.hpp"

namespace ordovan::workspace {
namespace {

std::optional<std::string> readEnv(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr) return std::nullopt;
  return std::string(v);
}

}  // namespace

Environment currentEnvironment() {
  return Environment{readEnv("ORDOVAN_DATA_DIR"), readEnv("XDG_DATA_HOME"),
                     readEnv("XDG_CONFIG_HOME"), readEnv("HOME"), readEnv("ORDOVAN_STORE")};
}

}  // namespace ordovan::workspace
