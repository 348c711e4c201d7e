#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "text/file_calls.hpp"

namespace ordovan::text::file_calls {

Handle createExclusive(const std::string& path, int& error) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = errno;
    return kNoHandle;
  }
  ::fchmod(fd, 0600);  // whatever the umask
  return fd;
}

int writeAll(Handle file, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(static_cast<int>(file), bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

Handle openRegularFile(const std::string& path, std::uint64_t& size, int& error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    error = errno;
    return kNoHandle;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    error = 0;
    return kNoHandle;
  }
  size = static_cast<std::uint64_t>(st.st_size);
  return fd;
}

long long readAt(Handle file, std::uint64_t at, char* into, std::size_t length, int& error) {
  for (;;) {
    const ssize_t n = ::pread(static_cast<int>(file), into, length, static_cast<off_t>(at));
    if (n >= 0) return n;
    if (errno != EINTR) {
      error = errno;
      return -1;
    }
  }
}

Handle lockFolder(const std::string& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return kNoHandle;
  while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
  }
  return fd;
}

int syncToDisk(Handle file) {
  return ::fsync(static_cast<int>(file)) == 0 ? 0 : errno;
}

int close(Handle file) {
  return ::close(static_cast<int>(file)) == 0 ? 0 : errno;
}

int renameOver(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int linkNew(const std::string& existing, const std::string& created) {
  return ::link(existing.c_str(), created.c_str()) == 0 ? 0 : errno;
}

int renameNew(const std::string& from, const std::string& to) {
  return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0 ? 0
                                                                                          : errno;
}

int makePrivateFolder(const std::string& dir) {
  // The mode is given to mkdir itself, so the folder is never open to others even briefly.
  if (::mkdir(dir.c_str(), 0700) != 0) return errno;
  ::chmod(dir.c_str(), 0700);  // a restrictive umask may have taken the owner's bits too
  return 0;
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

}  // namespace

// Only the user's own folder, and not a shared one reached through a link; the mode is changed
// on the folder that was looked at (one descriptor), not on whatever the name leads to by then.
void keepFolderPrivate(const std::string& dir) noexcept {
  if (linkedIntoSharedFolder(dir)) return;
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && st.st_uid == ::geteuid() && (st.st_mode & 077u) != 0)
    ::fchmod(fd, 0700);
  ::close(fd);
}

int makePrivateFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return errno;
  const int error = ::fchmod(fd, 0600) == 0 ? 0 : errno;
  ::close(fd);
  return error;
}

int restrictToOwner(const std::string& path, bool folder) {
  return ::chmod(path.c_str(), folder ? 0700 : 0600) == 0 ? 0 : errno;
}

std::optional<unsigned> modeOpenToEveryone(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || (st.st_mode & 007) == 0) return std::nullopt;
  return static_cast<unsigned>(st.st_mode & 07777);
}

void syncFolder(const std::string& dir) noexcept {
  if (const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

void removeFile(const std::string& path) noexcept {
  ::unlink(path.c_str());
}

long long processId() {
  return ::getpid();
}

bool processRunning(long long pid) {
  return !(::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH);
}

}  // namespace ordovan::text::file_calls
