// Linux: the XDG documents directory. user-dirs.dirs is a shell fragment written by
// xdg-user-dirs-update; like glib and xdg-user-dir we read only the two forms it writes,
// "$HOME/…" and an absolute path, in double quotes, the last assignment winning.

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <vector>

#include "deliverables/deliverables_dir.hpp"
#include "deliverables/error.hpp"
#include "text/utf8_path.hpp"

namespace ordovan::deliverables {
namespace {

constexpr std::string_view kProductFolder = "Ordovan";
constexpr std::string_view kDocumentsKey = "XDG_DOCUMENTS_DIR";

std::optional<std::string> envValue(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr || *v == '\0') return std::nullopt;
  return std::string(v);
}

std::string homeOf(const UserDirsEnv& env) {
  if (env.home && !env.home->empty()) return *env.home;
  std::vector<char> buffer(16384);
  passwd pw{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &pw, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr && *found->pw_dir != '\0')
    return found->pw_dir;
  throw DeliverableError("the Documents folder cannot be found: the home directory is unknown");
}

std::string_view trimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

// The value of one `XDG_DOCUMENTS_DIR="…"` line as a path, or nothing when it is not one of the
// two accepted forms.
std::optional<std::string> documentsValue(std::string_view line, const std::string& home) {
  line = trimBlanks(line);
  if (line.substr(0, kDocumentsKey.size()) != kDocumentsKey) return std::nullopt;
  line = trimBlanks(line.substr(kDocumentsKey.size()));
  if (line.empty() || line.front() != '=') return std::nullopt;
  line = trimBlanks(line.substr(1));
  if (line.size() < 2 || line.front() != '"') return std::nullopt;
  line.remove_prefix(1);
  std::string value;
  bool closed = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '\\' && i + 1 < line.size()) {
      value += line[++i];
    } else if (line[i] == '"') {
      closed = true;
      break;
    } else {
      value += line[i];
    }
  }
  if (!closed) return std::nullopt;
  std::string path;
  if (value == "$HOME" || value.rfind("$HOME/", 0) == 0) {
    path = home + value.substr(5);
  } else if (!value.empty() && value.front() == '/') {
    path = value;
  } else {
    return std::nullopt;
  }
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace

UserDirsEnv processUserDirsEnv() {
  return {envValue("HOME"), envValue("XDG_CONFIG_HOME")};
}

std::string documentsDir(const UserDirsEnv& env) {
  const std::string home = homeOf(env);
  const std::string config =
      env.xdgConfigHome && !env.xdgConfigHome->empty() && env.xdgConfigHome->front() == '/'
          ? *env.xdgConfigHome
          : home + "/.config";
  std::optional<std::string> found;
  std::ifstream in(text::pathFromUtf8(config + "/user-dirs.dirs"));
  std::string line;
  while (in && std::getline(in, line)) {
    if (auto v = documentsValue(line, home)) found = std::move(v);
  }
  return found ? *found : home + "/Documents";
}

std::string deliverablesDir(const UserDirsEnv& env) {
  const std::string dir = documentsDir(env) + "/" + std::string(kProductFolder);
  std::error_code ec;
  std::filesystem::create_directories(text::pathFromUtf8(dir), ec);
  if (!ec && !std::filesystem::is_directory(text::pathFromUtf8(dir), ec) && !ec)
    ec = std::make_error_code(std::errc::not_a_directory);
  if (ec) throw DeliverableError("cannot create the folder " + dir + ": " + ec.message());
  return dir;
}

std::string deliverablesDir() {
  return deliverablesDir(processUserDirsEnv());
}

}  // namespace ordovan::deliverables
