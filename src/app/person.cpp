#include "app/person.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "text/utf8.hpp"
#include "workspace/settings_store.hpp"

namespace ordovan::app {

std::string cleanPersonName(std::string_view name) {
  std::string out;
  bool blank = false;
  for (const char c : name) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F || c == ' ') {
      blank = true;
      continue;
    }
    if (blank && !out.empty()) out.push_back(' ');
    blank = false;
    out.push_back(c);
  }
  return text::repairUtf8(out);
}

std::string accountName() {
  const long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 ||
      found == nullptr)
    return std::string();
  if (found->pw_gecos != nullptr) {
    const std::string gecos = found->pw_gecos;
    const std::string full = cleanPersonName(gecos.substr(0, gecos.find(',')));
    if (!full.empty()) return full;
  }
  return found->pw_name != nullptr ? cleanPersonName(found->pw_name) : std::string();
}

std::optional<std::string> savedPerson(const workspace::Locations& where) {
  const auto saved = workspace::SettingsStore(where.configDir).get(kPersonSettingKey);
  if (!saved) return std::nullopt;
  std::string name = cleanPersonName(*saved);
  if (name.empty()) return std::nullopt;
  return name;
}

bool savePerson(const workspace::Locations& where, std::string_view name) {
  const std::string clean = cleanPersonName(name);
  if (clean.empty()) return false;
  return workspace::SettingsStore(where.configDir).set(kPersonSettingKey, clean);
}

std::string commandPerson(const std::optional<std::string>& asOption,
                          const workspace::Locations& where) {
  if (asOption) {
    std::string given = cleanPersonName(*asOption);
    if (!given.empty()) return given;
  }
  if (const char* user = std::getenv("ORDOVAN_USER")) {
    std::string given = cleanPersonName(user);
    if (!given.empty()) return given;
  }
  return savedPerson(where).value_or(std::string());
}

}  // namespace ordovan::app
