#include "text/read_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace ordovan::text {

namespace {

std::string limitText(std::size_t maxBytes) {
  if (maxBytes % (1024 * 1024) == 0) return std::to_string(maxBytes / (1024 * 1024)) + " MiB";
  return std::to_string(maxBytes) + " bytes";
}

}  // namespace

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

FileRead readFileCapped(const std::string& path, std::size_t maxBytes,
                        const std::string& limitFor) {
  FileRead result;
  const std::string shown = path == "-" ? "standard input" : path;
  auto fail = [&](const std::string& reason) {
    result.error = "cannot read " + shown + ": " + reason;
    return result;
  };
  std::FILE* f = stdin;
  if (path != "-") {
    const OpenedFile opened = openRegularFile(path);
    if (!opened.file) return fail(opened.refusal);
    f = opened.file;
  }
  // Read in chunks up to one byte past the cap: works for standard input, whose size is unknown,
  // and never holds more than the cap allows.
  std::string bytes;
  char chunk[64 * 1024];
  bool tooLarge = false;
  int readError = 0;
  for (;;) {
    const std::size_t got = std::fread(chunk, 1, sizeof chunk, f);
    if (got > 0) {
      if (bytes.size() + got > maxBytes) {
        tooLarge = true;
        break;
      }
      bytes.append(chunk, got);
    }
    if (got < sizeof chunk) {
      if (std::ferror(f)) readError = errno ? errno : EIO;
      break;
    }
  }
  if (f != stdin) std::fclose(f);
  if (tooLarge) return fail("larger than " + limitText(maxBytes) + ", the limit for " + limitFor);
  if (readError) return fail(std::strerror(readError));
  result.bytes = std::move(bytes);
  return result;
}

}  // namespace ordovan::text
