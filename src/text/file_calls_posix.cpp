#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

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
