#include "workspace/data_dir.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include "text/file_calls.hpp"
#include "text/replace_file.hpp"
#include "text/utf8_path.hpp"

namespace ordovan::workspace {
namespace {

// XDG: an unset or empty variable, or a relative path, means the default.
std::optional<std::filesystem::path> usableBase(const std::optional<std::string>& v) {
  if (!v || v->empty()) return std::nullopt;
  std::filesystem::path p = text::pathFromUtf8(*v);
  if (!p.is_absolute()) return std::nullopt;
  return p;
}

std::filesystem::path homeDir(const Environment& env) {
  if (env.home && !env.home->empty()) return text::pathFromUtf8(*env.home);
  return std::filesystem::path(".");
}

}  // namespace

Locations resolveLocations(const std::optional<std::string>& dataDirOption,
                           const Environment& env) {
  Locations where;
  if (env.ordovanStore && !env.ordovanStore->empty()) where.firmStore = env.ordovanStore;
  if (auto base = usableBase(env.xdgConfigHome)) {
    where.configDir = *base / "ordovan";
  } else {
    where.configDir = homeDir(env) / ".config" / "ordovan";
  }
  if (dataDirOption && !dataDirOption->empty()) {
    where.dataDir = text::pathFromUtf8(*dataDirOption);
    where.settingsDir = where.dataDir / "config";
    return where;
  }
  if (env.ordovanDataDir && !env.ordovanDataDir->empty()) {
    where.dataDir = text::pathFromUtf8(*env.ordovanDataDir);
  } else if (auto base = usableBase(env.xdgDataHome)) {
    where.dataDir = *base / "ordovan";
  } else {
    where.dataDir = homeDir(env) / ".local" / "share" / "ordovan";
  }
  return where;
}

void ensurePrivateDir(const std::filesystem::path& dir) {
  std::error_code ec;
  if (std::filesystem::is_directory(dir, ec)) {
    // A folder made before (or by hand, or under another umask) that others can look into.
    text::file_calls::keepFolderPrivate(text::utf8FromPath(dir));
    return;
  }
  if (dir.has_parent_path() && dir.parent_path() != dir) {
    const auto parent = dir.parent_path();
    if (!std::filesystem::exists(parent, ec)) std::filesystem::create_directories(parent, ec);
  }
  if (const int error = text::file_calls::makePrivateFolder(text::utf8FromPath(dir));
      error != 0 && error != EEXIST) {
    throw std::runtime_error("Cannot create the directory " + text::utf8FromPath(dir) + ": " +
                             std::strerror(error));
  }
  if (!std::filesystem::is_directory(dir, ec)) {
    throw std::runtime_error("Not a directory: " + text::utf8FromPath(dir));
  }
}

std::optional<std::string> moveFormerSealingKey(const std::filesystem::path& formerDir,
                                                const std::filesystem::path& keyDir) {
  const std::filesystem::path former = formerDir / kSealingKeyFileName;
  const std::filesystem::path target = keyDir / kSealingKeyFileName;
  std::error_code ec;
  if (former == target || !std::filesystem::is_regular_file(former, ec)) return std::nullopt;
  try {
    ensurePrivateDir(keyDir);
  } catch (const std::runtime_error& e) {
    return std::string("The sealing key stays in ") + text::utf8FromPath(formerDir) + ": " +
           e.what();
  }
  const std::string bytes = [&] {
    std::ifstream in(former, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }();
  if (std::filesystem::exists(target, ec)) {
    if (!std::filesystem::is_regular_file(target, ec))
      return "The sealing key stays in " + text::utf8FromPath(formerDir) + ": " +
             text::utf8FromPath(target) + " is not a file.";
    std::ifstream in(target, std::ios::binary);
    const std::string present((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
    if (present != bytes) {
      return "Two sealing keys: " + text::utf8FromPath(target) + " and " +
             text::utf8FromPath(former) +
             ". The first is used; a secret sealed under the second has to be entered again.";
    }
    std::filesystem::remove(former, ec);
    return std::nullopt;
  }
  // Same file system: one rename that refuses to replace. Otherwise a private copy is linked in
  // (which also refuses to replace) before the old one goes.
  const int moved =
      text::file_calls::renameNew(text::utf8FromPath(former), text::utf8FromPath(target));
  if (moved == 0) return std::nullopt;
  if (moved == EEXIST) return moveFormerSealingKey(formerDir, keyDir);
  bool created = false;
  try {
    created = text::createFile(text::utf8FromPath(target), bytes);
  } catch (const text::ReplaceError& e) {
    return "Cannot move the sealing key to " + text::utf8FromPath(keyDir) + ": " +
           std::strerror(e.error);
  }
  if (!created) return moveFormerSealingKey(formerDir, keyDir);
  std::filesystem::remove(former, ec);
  return std::nullopt;
}

}  // namespace ordovan::workspace
