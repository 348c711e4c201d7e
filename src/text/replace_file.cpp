#include "text/replace_file.hpp"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <filesystem>
#include <optional>
#include <random>
#include <system_error>

#include "text/file_calls.hpp"
#include "text/utf8_path.hpp"

namespace ordovan::text {
namespace {

constexpr std::string_view kTempPrefix = ".ordovan-";
constexpr std::string_view kTempSuffix = ".part";

// The process that writes a temporary file of ours, from its name ".ordovan-<pid>-…".
std::optional<long long> writerOf(std::string_view name) {
  if (name.substr(0, kTempPrefix.size()) != kTempPrefix ||
      name.size() < kTempPrefix.size() + kTempSuffix.size() ||
      name.substr(name.size() - kTempSuffix.size()) != kTempSuffix)
    return std::nullopt;
  name.remove_prefix(kTempPrefix.size());
  long long pid = 0;
  const auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), pid);
  if (ec != std::errc() || end == name.data() || *end != '-') return std::nullopt;
  return pid;
}

// A fresh hidden file beside the target, readable by its owner only whatever the umask: what is
// replaced this way (bundles, settings) is the user's alone.
// kNoHandle with `error` set when no name could be had.
file_calls::Handle createTemporary(const std::string& folder, std::string& tempPath, int& error) {
  static std::atomic<unsigned> counter{0};
  std::random_device rd;
  for (int attempt = 0; attempt < 100; ++attempt) {
    tempPath = folder + "/" + std::string(kTempPrefix) + std::to_string(file_calls::processId()) +
               "-" + std::to_string(counter.fetch_add(1)) + "-" + std::to_string(rd() % 1000000) +
               std::string(kTempSuffix);
    const file_calls::Handle fd = file_calls::createExclusive(tempPath, error);
    if (fd != file_calls::kNoHandle || error != EEXIST) return fd;
  }
  error = EEXIST;
  return file_calls::kNoHandle;
}

// A failed write of the temporary file, told apart from whatever the writer throws.
struct WriteFailed {
  int error;
};

// Gathers small pieces into writes of a useful size; remembers the first failure's errno.
class FileSink {
 public:
  explicit FileSink(file_calls::Handle fd) : fd_(fd) { buffer_.reserve(kBuffer); }
  void write(std::string_view piece) {
    if (buffer_.size() + piece.size() > kBuffer) flush();
    if (piece.size() >= kBuffer) {
      check(file_calls::writeAll(fd_, piece));
    } else {
      buffer_.append(piece);
    }
  }
  void flush() {
    check(file_calls::writeAll(fd_, buffer_));
    buffer_.clear();
  }

 private:
  static constexpr std::size_t kBuffer = 256 * 1024;
  static void check(int error) {
    if (error != 0) throw WriteFailed{error};
  }
  file_calls::Handle fd_;
  std::string buffer_;
};

[[noreturn]] void fail(const std::string& path, int error) {
  throw ReplaceError("cannot write " + path + ": " + std::generic_category().message(error), error);
}

// Writes what `write` gives into a fresh temporary beside `path` (its path put in `temp`) and
// brings it to the disk. 0, or the errno of the failed step, the temporary then removed.
int writeTemporary(const std::string& path, const FileWriter& write, std::string& temp) {
  const std::string folder = utf8FromPath(pathFromUtf8(path).parent_path());
  int error = 0;
  const file_calls::Handle fd = createTemporary(folder.empty() ? "." : folder, temp, error);
  if (fd == file_calls::kNoHandle) return error;
  try {
    FileSink file(fd);
    write([&file](std::string_view piece) { file.write(piece); });
    file.flush();
  } catch (const WriteFailed& failed) {
    error = failed.error;
  } catch (...) {
    file_calls::close(fd);
    file_calls::removeFile(temp);
    throw;
  }
  if (error == 0) error = file_calls::syncToDisk(fd);
  if (const int closed = file_calls::close(fd); closed != 0 && error == 0) error = closed;
  if (error != 0) file_calls::removeFile(temp);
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
  if (const int error = file_calls::renameOver(temp, path); error != 0) {
    file_calls::removeFile(temp);
    fail(path, error);
  }
}

bool createFile(const std::string& path, std::string_view bytes) {
  std::string temp;
  if (const int error = writeTemporary(path, giving(bytes), temp); error != 0) fail(path, error);
  // Unlike a rename, a link never replaces: of two writers, one makes the file and one is told.
  const int error = file_calls::linkNew(temp, path);
  file_calls::removeFile(temp);
  if (error == 0) return true;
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
    const bool gone = !file_calls::processRunning(*pid);
    const auto written = entry.last_write_time(ec);
    const bool old = !ec && now - written > std::chrono::hours(24);
    if (gone || old) std::filesystem::remove(entry.path(), ec);
  }
}

}  // namespace ordovan::text
