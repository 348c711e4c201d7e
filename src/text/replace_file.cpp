#include "text/replace_file.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <filesystem>
#include <optional>
#include <random>
#include <system_error>

#include "text/utf8_path.hpp"

namespace ordovan::text {
namespace {

constexpr std::string_view kTempPrefix = ".ordovan-";
constexpr std::string_view kTempSuffix = ".part";

// The process that writes a temporary file of ours, from its name ".ordovan-<pid>-…".
std::optional<pid_t> writerOf(std::string_view name) {
  if (name.substr(0, kTempPrefix.size()) != kTempPrefix ||
      name.size() < kTempPrefix.size() + kTempSuffix.size() ||
      name.substr(name.size() - kTempSuffix.size()) != kTempSuffix)
    return std::nullopt;
  name.remove_prefix(kTempPrefix.size());
  pid_t pid = 0;
  const auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), pid);
  if (ec != std::errc() || end == name.data() || *end != '-') return std::nullopt;
  return pid;
}

// A fresh hidden file beside the target, readable by its owner only whatever the umask: what is
// replaced this way (bundles, settings) is the user's alone.
int createTemporary(const std::string& folder, std::string& tempPath) {
  static std::atomic<unsigned> counter{0};
  std::random_device rd;
  for (int attempt = 0; attempt < 100; ++attempt) {
    tempPath = folder + "/" + std::string(kTempPrefix) + std::to_string(getpid()) + "-" +
               std::to_string(counter.fetch_add(1)) + "-" + std::to_string(rd() % 1000000) +
               std::string(kTempSuffix);
    const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) ::fchmod(fd, 0600);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// 0, or the errno of the first failing write.
int writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

// A failed write of the temporary file, told apart from whatever the writer throws.
struct WriteFailed {
  int error;
};

// Gathers small pieces into writes of a useful size; remembers the first failure's errno.
class FileSink {
 public:
  explicit FileSink(int fd) : fd_(fd) { buffer_.reserve(kBuffer); }
  void write(std::string_view piece) {
    if (buffer_.size() + piece.size() > kBuffer) flush();
    if (piece.size() >= kBuffer) {
      check(writeAll(fd_, piece));
    } else {
      buffer_.append(piece);
    }
  }
  void flush() {
    check(writeAll(fd_, buffer_));
    buffer_.clear();
  }

 private:
  static constexpr std::size_t kBuffer = 256 * 1024;
  static void check(int error) {
    if (error != 0) throw WriteFailed{error};
  }
  int fd_;
  std::string buffer_;
};

[[noreturn]] void fail(const std::string& path, int error) {
  throw ReplaceError("cannot write " + path + ": " + std::system_category().message(error), error);
}

// Writes what `write` gives into a fresh temporary beside `path` (its path put in `temp`) and
// brings it to the disk. 0, or the errno of the failed step, the temporary then removed.
int writeTemporary(const std::string& path, const FileWriter& write, std::string& temp) {
  const std::string folder = utf8FromPath(pathFromUtf8(path).parent_path());
  const int fd = createTemporary(folder.empty() ? "." : folder, temp);
  if (fd < 0) return errno;
  int error = 0;
  try {
    FileSink file(fd);
    write([&file](std::string_view piece) { file.write(piece); });
    file.flush();
  } catch (const WriteFailed& failed) {
    error = failed.error;
  } catch (...) {
    ::close(fd);
    ::unlink(temp.c_str());
    throw;
  }
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error != 0) ::unlink(temp.c_str());
  return error;
}

FileWriter giving(std::string_view bytes) {
  return [bytes](const std::function<void(std::string_view)>& sink) { sink(bytes); };
}

}  // namespace

void replaceFile(const std::string& path, const FileWriter& write) {
  std::string temp;
  if (const int error = writeTemporary(path, write, temp); error != 0) fail(path, error);
  // The rename is the only step that touches the target: until it, an earlier file is intact.
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    const int error = errno;
    ::unlink(temp.c_str());
    fail(path, error);
  }
}

bool createFile(const std::string& path, std::string_view bytes) {
  std::string temp;
  if (const int error = writeTemporary(path, giving(bytes), temp); error != 0) fail(path, error);
  // Unlike a rename, a link never replaces: of two writers, one makes the file and one is told.
  const int linked = ::link(temp.c_str(), path.c_str());
  const int error = errno;
  ::unlink(temp.c_str());
  if (linked == 0) return true;
  if (error == EEXIST) return false;
  fail(path, error);
}

void replaceFile(const std::string& path, std::string_view bytes) {
  replaceFile(path, giving(bytes));
}

void removeStaleTemporaries(const std::string& folder) {
  std::error_code ec;
  const auto now = std::filesystem::file_time_type::clock::now();
  for (const auto& entry : std::filesystem::directory_iterator(pathFromUtf8(folder), ec)) {
    const std::string name = utf8FromPath(entry.path().filename());
    const auto pid = writerOf(name);
    if (!pid || !entry.is_regular_file(ec)) continue;
    const bool gone = ::kill(*pid, 0) != 0 && errno == ESRCH;
    const auto written = entry.last_write_time(ec);
    const bool old = !ec && now - written > std::chrono::hours(24);
    if (gone || old) std::filesystem::remove(entry.path(), ec);
  }
}

}  // namespace ordovan::text
