// The application's window on Windows, until a native web view can be built: browser mode on
// 127.0.0.1 with its token, shown in an app-mode window (--app) of the user's Edge or Chrome
// with a profile folder of Ordovan's own, so that the window is a process of its own that ends
// when it is closed; the server stops then. Without either browser, `window` serves browser mode
// and prints the address instead (cmd_window's fallback).
// windows.h first: the other system headers build on its types.
// clang-format off
#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>
// clang-format on

#include <filesystem>
#include <iostream>
#include <optional>
#include <thread>
#include <vector>

#include "shell/assets/embedded_source.hpp"
#include "shell/desktop/desktop.hpp"
#include "shell/platform.hpp"
#include "shell/serve.hpp"
#include "shell/server_stop.hpp"
#include "text/wide_text.hpp"

namespace ordovan::shell {
namespace {

std::filesystem::path knownFolder(REFKNOWNFOLDERID id) {
  PWSTR found = nullptr;
  std::filesystem::path out;
  if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &found))) out = found;
  CoTaskMemFree(found);
  return out;
}

// Edge first (every Windows 10 and 11 has it), then Chrome, where their installers put them.
std::optional<std::filesystem::path> appModeBrowser() {
  const std::vector<std::pair<REFKNOWNFOLDERID, const wchar_t*>> places = {
      {FOLDERID_ProgramFilesX86, L"Microsoft\\Edge\\Application\\msedge.exe"},
      {FOLDERID_ProgramFiles, L"Microsoft\\Edge\\Application\\msedge.exe"},
      {FOLDERID_ProgramFiles, L"Google\\Chrome\\Application\\chrome.exe"},
      {FOLDERID_ProgramFilesX86, L"Google\\Chrome\\Application\\chrome.exe"},
      {FOLDERID_LocalAppData, L"Google\\Chrome\\Application\\chrome.exe"},
  };
  for (const auto& [folder, file] : places) {
    const std::filesystem::path base = knownFolder(folder);
    std::error_code ec;
    if (!base.empty() && std::filesystem::is_regular_file(base / file, ec)) return base / file;
  }
  return std::nullopt;
}

std::wstring quoted(const std::wstring& argument) {
  return L"\"" + argument + L"\"";
}

// Starts the browser's window on `address`; on its end, the server is asked to stop.
bool openWindow(const std::filesystem::path& browser, const std::string& address,
                std::ostream& err) {
  const std::filesystem::path profile = knownFolder(FOLDERID_LocalAppData) / L"Ordovan" / L"window";
  std::error_code ec;
  std::filesystem::create_directories(profile, ec);
  std::wstring line = quoted(browser.wstring()) + L" --app=" + quoted(text::wideFromUtf8(address)) +
                      L" --user-data-dir=" + quoted(profile.wstring()) +
                      L" --no-first-run --no-default-browser-check";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process)) {
    err << "ordovan: cannot start the browser's window (error " << GetLastError()
        << "); open the address above in a browser.\n";
    return false;
  }
  CloseHandle(process.hThread);
  std::thread([handle = process.hProcess] {
    WaitForSingleObject(handle, INFINITE);
    CloseHandle(handle);
    requestStop();
  }).detach();
  return true;
}

std::optional<std::filesystem::path> gBrowser;

}  // namespace

bool openDisplay(std::string& reason) {
  gBrowser = appModeBrowser();
  if (!gBrowser) reason = "neither Microsoft Edge nor Google Chrome is installed";
  return gBrowser.has_value();
}

// The browser's window makes its own requests to open and reveal through browser mode; there is
// no window of ours to automate.
Platform& windowPlatform(bool) {
  return systemPlatform();
}

int runDesktop(const DesktopOptions&, app::Api& api, std::ostream& err) {
  ServeOptions options;
  options.onListening = [&err](const std::string& address) {
    if (gBrowser) openWindow(*gBrowser, address, err);
  };
  return serve(options, api, embeddedAssets(), std::cout, err);
}

}  // namespace ordovan::shell
