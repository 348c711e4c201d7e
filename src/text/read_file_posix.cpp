#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "text/read_file.hpp"

namespace ordovan::text {

OpenedFile openRegularFile(const std::string& path) {
  OpenedFile out;
  // Opened without waiting, then looked at: a pipe swapped in after a check would still block a
  // plain open.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    out.refusal = std::strerror(errno);
    return out;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    out.refusal = std::strerror(errno);
  } else if (S_ISDIR(st.st_mode)) {
    out.refusal = "it is a directory";
  } else if (!S_ISREG(st.st_mode)) {
    out.refusal =
        "it is not a plain file (a pipe, a device or a socket); name the file itself, or "
        "- for standard input";
  } else if (::fcntl(fd, F_SETFL, O_RDONLY) != 0 || !(out.file = ::fdopen(fd, "rb"))) {
    out.refusal = std::strerror(errno);
  }
  if (!out.file) ::close(fd);
  return out;
}

}  // namespace ordovan::text
