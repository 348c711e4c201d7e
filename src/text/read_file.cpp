#include "text/read_file.hpp"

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
