// windows.h first: the other system headers build on its types.
// clang-format off
#include <windows.h>
// clang-format on
#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstring>

#include "text/read_file.hpp"
#include "text/wide_text.hpp"

namespace ordovan::text {

namespace {

std::string systemMessage(DWORD error) {
  wchar_t* text = nullptr;
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring message(text != nullptr ? text : L"", n);
  LocalFree(text);
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' ||
                              message.back() == L'.' || message.back() == L' '))
    message.pop_back();
  return message.empty() ? "error " + std::to_string(error) : utf8FromWide(message);
}

}  // namespace

OpenedFile openRegularFile(const std::string& path) {
  OpenedFile out;
  // A folder opens only with backup semantics, which is how it is told apart; a pipe or a device
  // opens but is not a disk file.
  HANDLE h = CreateFileW(wideFromUtf8(path).c_str(), GENERIC_READ,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    out.refusal = systemMessage(GetLastError());
    return out;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileType(h) != FILE_TYPE_DISK) {
    out.refusal =
        "it is not a plain file (a pipe, a device or a socket); name the file itself, or "
        "- for standard input";
  } else if (!GetFileInformationByHandle(h, &info)) {
    out.refusal = systemMessage(GetLastError());
  } else if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
    out.refusal = "it is a directory";
  } else {
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_RDONLY | _O_BINARY);
    if (fd >= 0 && (out.file = _fdopen(fd, "rb")) != nullptr) return out;
    out.refusal = std::strerror(errno);
    if (fd >= 0) {
      _close(fd);  // closes the handle too
      return out;
    }
  }
  CloseHandle(h);
  return out;
}

}  // namespace ordovan::text
