// windows.h first: the other system headers build on its types.
// clang-format off
#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>
// clang-format on

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "deliverables/deliverables_dir.hpp"
#include "deliverables/error.hpp"
#include "text/utf8_path.hpp"
#include "text/wide_text.hpp"

namespace ordovan::deliverables {
namespace {

constexpr std::string_view kProductFolder = "Ordovan";

std::optional<std::string> envValue(const wchar_t* name) {
  const wchar_t* v = _wgetenv(name);
  if (v == nullptr || *v == L'\0') return std::nullopt;
  return text::utf8FromWide(v);
}

}  // namespace

UserDirsEnv processUserDirsEnv() {
  return {envValue(L"USERPROFILE"), std::nullopt};
}

// The user's Documents folder as Explorer shows it (moved, redirected or synced included).
std::string documentsDir(const UserDirsEnv& env) {
  PWSTR known = nullptr;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Documents, KF_FLAG_DEFAULT, nullptr, &known))) {
    std::string dir = text::utf8FromWide(known);
    CoTaskMemFree(known);
    if (!dir.empty()) return dir;
  }
  CoTaskMemFree(known);
  if (!env.home) throw DeliverableError("cannot find the Documents folder");
  return text::utf8FromPath(text::pathFromUtf8(*env.home) / L"Documents");
}

std::string deliverablesDir(const UserDirsEnv& env) {
  const std::filesystem::path dir = text::pathFromUtf8(documentsDir(env)) / kProductFolder;
  const std::string shown = text::utf8FromPath(dir);
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (!ec && !std::filesystem::is_directory(dir, ec) && !ec)
    ec = std::make_error_code(std::errc::not_a_directory);
  if (ec) throw DeliverableError("cannot create the folder " + shown + ": " + ec.message());
  return shown;
}

std::string deliverablesDir() {
  return deliverablesDir(processUserDirsEnv());
}

}  // namespace ordovan::deliverables
