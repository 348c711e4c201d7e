// The platform services on Windows: the Documents folder through the known-folder API, the file
// shown selected in Explorer, and addresses and files handed to their registered handlers.
// windows.h first: the other system headers build on its types.
// clang-format off
#include <windows.h>
#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>
// clang-format on

#include "deliverables/deliverables_dir.hpp"
#include "shell/platform.hpp"
#include "text/wide_text.hpp"

namespace ordovan::shell {
namespace {

std::string systemMessage(DWORD error) {
  wchar_t* text = nullptr;
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring message(text != nullptr ? text : L"", n);
  LocalFree(text);
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r'))
    message.pop_back();
  return message.empty() ? "error " + std::to_string(error) : text::utf8FromWide(message);
}

// ShellExecuteW answers a number above 32 for success, else an error of its own.
PlatformStatus execute(const std::string& target) {
  const std::wstring wide = text::wideFromUtf8(target);
  const auto result = reinterpret_cast<INT_PTR>(
      ShellExecuteW(nullptr, L"open", wide.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  if (result > 32) return {};
  return {false, systemMessage(GetLastError())};
}

// COM on this thread for the duration of one call of the shell's.
class ComScope {
 public:
  ComScope() : hr_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)) {}
  ~ComScope() {
    if (SUCCEEDED(hr_)) CoUninitialize();
  }
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;

 private:
  HRESULT hr_;
};

class WindowsPlatform final : public Platform {
 public:
  std::string deliverablesDir() override { return deliverables::deliverablesDir(); }

  PlatformStatus revealFile(const std::string& path) override {
    const ComScope com;
    PIDLIST_ABSOLUTE item = ILCreateFromPathW(text::wideFromUtf8(path).c_str());
    if (item == nullptr) return {false, "cannot find " + path};
    const HRESULT hr = SHOpenFolderAndSelectItems(item, 0, nullptr, 0);
    ILFree(item);
    if (SUCCEEDED(hr)) return {};
    return {false, systemMessage(static_cast<DWORD>(hr))};
  }

  PlatformStatus openAddress(const std::string& address) override { return execute(address); }

  PlatformStatus openFile(const std::string& path) override { return execute(path); }
};

}  // namespace

Platform& systemPlatform() {
  static WindowsPlatform platform;
  return platform;
}

}  // namespace ordovan::shell
