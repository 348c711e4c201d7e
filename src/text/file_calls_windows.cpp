// windows.h first: the other system headers build on its types.
// clang-format off
#include <windows.h>
// clang-format on

#include <cerrno>
#include <climits>

#include "text/file_calls.hpp"
#include "text/wide_text.hpp"

namespace ordovan::text::file_calls {
namespace {

// The errno value that callers above this seam test for and describe.
int errnoOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return EACCES;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_WRITE_PROTECT:
      return EROFS;
    case ERROR_NOT_SAME_DEVICE:
      return EXDEV;
    case ERROR_DIRECTORY:
      return ENOTDIR;
    default:
      return EIO;
  }
}

int lastErrno() {
  return errnoOf(GetLastError());
}

HANDLE handleOf(Handle file) {
  return reinterpret_cast<HANDLE>(file);
}

}  // namespace

Handle createExclusive(const std::string& path, int& error) {
  // Not shared while it is written; the folder's inherited access (the user's own folders) is
  // what protects it.
  HANDLE h = CreateFileW(wideFromUtf8(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    error = lastErrno();
    return kNoHandle;
  }
  return reinterpret_cast<Handle>(h);
}

int writeAll(Handle file, std::string_view bytes) {
  while (!bytes.empty()) {
    const DWORD piece =
        bytes.size() > (1u << 30) ? DWORD{1u << 30} : static_cast<DWORD>(bytes.size());
    DWORD written = 0;
    if (!WriteFile(handleOf(file), bytes.data(), piece, &written, nullptr)) return lastErrno();
    bytes.remove_prefix(written);
  }
  return 0;
}

Handle openRegularFile(const std::string& path, std::uint64_t& size, int& error) {
  HANDLE h = CreateFileW(wideFromUtf8(path).c_str(), GENERIC_READ,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    error = lastErrno();
    return kNoHandle;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileType(h) != FILE_TYPE_DISK || !GetFileInformationByHandle(h, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    CloseHandle(h);
    error = 0;
    return kNoHandle;
  }
  size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  return reinterpret_cast<Handle>(h);
}

long long readAt(Handle file, std::uint64_t at, char* into, std::size_t length, int& error) {
  OVERLAPPED where{};
  where.Offset = static_cast<DWORD>(at & 0xFFFFFFFFu);
  where.OffsetHigh = static_cast<DWORD>(at >> 32);
  const DWORD piece = length > (1u << 30) ? DWORD{1u << 30} : static_cast<DWORD>(length);
  DWORD got = 0;
  if (ReadFile(handleOf(file), into, piece, &got, &where)) return got;
  if (GetLastError() == ERROR_HANDLE_EOF) return 0;
  error = lastErrno();
  return -1;
}

// A folder cannot be locked on Windows: a lock file in it, removed when the last holder closes.
Handle lockFolder(const std::string& dir) {
  HANDLE h =
      CreateFileW(wideFromUtf8(dir + "\\.ordovan.lock").c_str(), GENERIC_READ | GENERIC_WRITE,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                  FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (h == INVALID_HANDLE_VALUE) return kNoHandle;
  OVERLAPPED whole{};
  if (!LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &whole)) {
    CloseHandle(h);
    return kNoHandle;
  }
  return reinterpret_cast<Handle>(h);
}

int syncToDisk(Handle file) {
  return FlushFileBuffers(handleOf(file)) ? 0 : lastErrno();
}

int close(Handle file) {
  return CloseHandle(handleOf(file)) ? 0 : lastErrno();
}

int renameOver(const std::string& from, const std::string& to) {
  // One step on NTFS, and through to the disk before it returns.
  return MoveFileExW(wideFromUtf8(from).c_str(), wideFromUtf8(to).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
             ? 0
             : lastErrno();
}

int linkNew(const std::string& existing, const std::string& created) {
  // A move that may not replace is as exclusive as a link, and works on every file system.
  return renameNew(existing, created);
}

int renameNew(const std::string& from, const std::string& to) {
  return MoveFileExW(wideFromUtf8(from).c_str(), wideFromUtf8(to).c_str(), MOVEFILE_WRITE_THROUGH)
             ? 0
             : lastErrno();
}

int makePrivateFolder(const std::string& dir) {
  // The user's own folders (%LOCALAPPDATA%, Documents) pass their access down to what is made
  // in them.
  return CreateDirectoryW(wideFromUtf8(dir).c_str(), nullptr) ? 0 : lastErrno();
}

int makePrivateFile(const std::string& path) {
  HANDLE h = CreateFileW(wideFromUtf8(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return lastErrno();
  CloseHandle(h);
  return 0;
}

int restrictToOwner(const std::string&, bool) {
  return 0;
}

std::optional<unsigned> modeOpenToEveryone(const std::string&) {
  return std::nullopt;
}

void keepFolderPrivate(const std::string&) noexcept {}

void syncFolder(const std::string&) noexcept {}

void removeFile(const std::string& path) noexcept {
  DeleteFileW(wideFromUtf8(path).c_str());
}

long long processId() {
  return static_cast<long long>(GetCurrentProcessId());
}

bool processRunning(long long pid) {
  if (pid <= 0 || pid > static_cast<long long>(ULONG_MAX)) return false;
  HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
  if (h == nullptr) return GetLastError() != ERROR_INVALID_PARAMETER;  // denied: it runs
  DWORD code = 0;
  const bool running = GetExitCodeProcess(h, &code) && code == STILL_ACTIVE;
  CloseHandle(h);
  return running;
}

}  // namespace ordovan::text::file_calls
