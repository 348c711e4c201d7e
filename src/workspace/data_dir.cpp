#include "workspace/data_dir.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <system_error>

namespace ordovan::workspace {
namespace {

std::optional<std::string> readEnv(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr) return std::nullopt;
  return std::string(v);
}

// XDG: an unset or empty variable, or a relative path, means the default.
std::optional<std::filesystem::path> usableBase(const std::optional<std::string>& v) {
  if (!v || v->empty()) return std::nullopt;
  std::filesystem::path p(*v);
  if (!p.is_absolute()) return std::nullopt;
  return p;
}

std::filesystem::path homeDir(const Environment& env) {
  if (env.home && !env.home->empty()) return *env.home;
  return std::filesystem::path(".");
}

}  // namespace

Environment currentEnvironment() {
  return Environment{readEnv("ORDOVAN_DATA_DIR"), readEnv("XDG_DATA_HOME"),
                     readEnv("XDG_CONFIG_HOME"), readEnv("HOME")};
}

Locations resolveLocations(const std::optional<std::string>& dataDirOption, const Environment& env) {
  if (dataDirOption && !dataDirOption->empty()) {
    std::filesystem::path dir(*dataDirOption);
    return Locations{dir, dir / "config"};
  }
  Locations where;
  if (env.ordovanDataDir && !env.ordovanDataDir->empty()) {
    where.dataDir = *env.ordovanDataDir;
  } else if (auto base = usableBase(env.xdgDataHome)) {
    where.dataDir = *base / "ordovan";
  } else {
    where.dataDir = homeDir(env) / ".local" / "share" / "ordovan";
  }
  if (auto base = usableBase(env.xdgConfigHome)) {
    where.configDir = *base / "ordovan";
  } else {
    where.configDir = homeDir(env) / ".config" / "ordovan";
  }
  return where;
}

void ensurePrivateDir(const std::filesystem::path& dir) {
  std::error_code ec;
  if (std::filesystem::is_directory(dir, ec)) return;
  if (dir.has_parent_path() && dir.parent_path() != dir) {
    const auto parent = dir.parent_path();
    if (!std::filesystem::exists(parent, ec)) std::filesystem::create_directories(parent, ec);
  }
  // mkdir with the mode itself, so the directory is never visible to others even briefly.
  if (::mkdir(dir.c_str(), 0700) == 0) {
    ::chmod(dir.c_str(), 0700);  // a restrictive umask may have taken the owner's bits too
  } else if (errno != EEXIST) {
    throw std::runtime_error("Cannot create the directory " + dir.string() + ": " +
                             std::strerror(errno));
  }
  if (!std::filesystem::is_directory(dir, ec)) {
    throw std::runtime_error("Not a directory: " + dir.string());
  }
}

}  // namespace ordovan::workspace
