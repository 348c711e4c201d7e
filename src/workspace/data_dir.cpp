#include "workspace/data_dir.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include "text/replace_file.hpp"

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
                     readEnv("XDG_CONFIG_HOME"), readEnv("HOME"), readEnv("ORDOVAN_STORE")};
}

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
    where.dataDir = *dataDirOption;
    where.settingsDir = where.dataDir / "config";
    return where;
  }
  if (env.ordovanDataDir && !env.ordovanDataDir->empty()) {
    where.dataDir = *env.ordovanDataDir;
  } else if (auto base = usableBase(env.xdgDataHome)) {
    where.dataDir = *base / "ordovan";
  } else {
    where.dataDir = homeDir(env) / ".local" / "share" / "ordovan";
  }
  return where;
}

namespace {

// Whether `dir` is reached through a symbolic link (itself or one of its parents) into a folder
// everyone may write to and that keeps each one's files their own (the sticky bit, as on /tmp):
// a folder shared on purpose, or anyone's, whose mode is not this program's to change.
bool linkedIntoSharedFolder(const std::filesystem::path& dir) {
  std::error_code ec;
  const std::filesystem::path real = std::filesystem::canonical(dir, ec);
  if (ec || real == std::filesystem::absolute(dir, ec).lexically_normal()) return false;
  struct stat st {};
  return ::stat(real.parent_path().c_str(), &st) == 0 && (st.st_mode & S_ISVTX) != 0 &&
         (st.st_mode & S_IWOTH) != 0;
}

// A folder made before (or by hand, or under another umask) that others can look into is made
// private, when it is the user's own and not a shared one reached through a link. The mode is
// changed on the folder that was looked at (one descriptor), not on whatever the name leads to
// by then.
void tightenOwnDir(const std::filesystem::path& dir) {
  if (linkedIntoSharedFolder(dir)) return;
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && st.st_uid == ::geteuid() && (st.st_mode & 077u) != 0)
    ::fchmod(fd, 0700);
  ::close(fd);
}

}  // namespace

void ensurePrivateDir(const std::filesystem::path& dir) {
  std::error_code ec;
  if (std::filesystem::is_directory(dir, ec)) {
    tightenOwnDir(dir);
    return;
  }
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

std::optional<std::string> moveFormerSealingKey(const std::filesystem::path& formerDir,
                                                const std::filesystem::path& keyDir) {
  const std::filesystem::path former = formerDir / kSealingKeyFileName;
  const std::filesystem::path target = keyDir / kSealingKeyFileName;
  std::error_code ec;
  if (former == target || !std::filesystem::is_regular_file(former, ec)) return std::nullopt;
  try {
    ensurePrivateDir(keyDir);
  } catch (const std::runtime_error& e) {
    return std::string("The sealing key stays in ") + formerDir.string() + ": " + e.what();
  }
  const std::string bytes = [&] {
    std::ifstream in(former, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }();
  if (std::filesystem::exists(target, ec)) {
    if (!std::filesystem::is_regular_file(target, ec))
      return "The sealing key stays in " + formerDir.string() + ": " + target.string() +
             " is not a file.";
    std::ifstream in(target, std::ios::binary);
    const std::string present((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
    if (present != bytes) {
      return "Two sealing keys: " + target.string() + " and " + former.string() +
             ". The first is used; a secret sealed under the second has to be entered again.";
    }
    std::filesystem::remove(former, ec);
    return std::nullopt;
  }
  // Same file system: one rename that refuses to replace. Otherwise a private copy is linked in
  // (which also refuses to replace) before the old one goes.
  if (::renameat2(AT_FDCWD, former.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
    return std::nullopt;
  if (errno == EEXIST) return moveFormerSealingKey(formerDir, keyDir);
  bool created = false;
  try {
    created = text::createFile(target.string(), bytes);
  } catch (const text::ReplaceError& e) {
    return "Cannot move the sealing key to " + keyDir.string() + ": " + std::strerror(e.error);
  }
  if (!created) return moveFormerSealingKey(formerDir, keyDir);
  std::filesystem::remove(former, ec);
  return std::nullopt;
}

}  // namespace ordovan::workspace
