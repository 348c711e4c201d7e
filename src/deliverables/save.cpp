#include "deliverables/save.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <optional>
#include <filesystem>
#include <random>
#include <system_error>

#include "deliverables/deliverables_dir.hpp"
#include "deliverables/error.hpp"

namespace ordovan::deliverables {
namespace {

std::string systemText(int error) { return std::system_category().message(error); }

// One plain path segment: nothing that names the folder itself, its parent, or another folder.
bool isPlainSegment(std::string_view s) {
  return !s.empty() && s != "." && s != ".." && s.find('/') == std::string_view::npos &&
         s.find('\0') == std::string_view::npos;
}

constexpr std::string_view kTempPrefix = ".ordovan-";
constexpr std::string_view kTempSuffix = ".part";

// The process that writes a temporary file of ours, from its name ".ordovan-<pid>-…".
std::optional<pid_t> writerOf(std::string_view name) {
  if (name.substr(0, kTempPrefix.size()) != kTempPrefix || name.size() < kTempPrefix.size() + kTempSuffix.size() ||
      name.substr(name.size() - kTempSuffix.size()) != kTempSuffix)
    return std::nullopt;
  name.remove_prefix(kTempPrefix.size());
  pid_t pid = 0;
  const auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), pid);
  if (ec != std::errc() || end == name.data() || *end != '-') return std::nullopt;
  return pid;
}

// A save killed half way leaves its temporary file behind; the next save into the folder
// removes those whose writer is gone, or that are a day old (its number may have been reused).
void removeStaleTemporaries(const std::string& folder) {
  std::error_code ec;
  const auto now = std::filesystem::file_time_type::clock::now();
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    const auto pid = writerOf(name);
    if (!pid || !entry.is_regular_file(ec)) continue;
    const bool gone = ::kill(*pid, 0) != 0 && errno == ESRCH;
    const auto written = entry.last_write_time(ec);
    const bool old = !ec && now - written > std::chrono::hours(24);
    if (gone || old) std::filesystem::remove(entry.path(), ec);
  }
}

// The folders of the path that are missing, made private (0700) whatever the umask; folders
// that are already there, such as the user's documents folder, are left as they are.
void makeMissingFolders(const std::filesystem::path& folder) {
  std::filesystem::path at;
  for (const auto& part : folder) {
    at /= part;
    if (::mkdir(at.c_str(), 0700) == 0) ::chmod(at.c_str(), 0700);
  }
}

// A fresh hidden file beside the target, readable by its owner only whatever the umask: a
// bundle holds every caller's words.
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

// A failed write of the temporary file, told apart from whatever the deliverable's writer throws.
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

}  // namespace

SaveServices defaultSaveServices() {
  return {[] { return deliverablesDir(); }, {}};
}

std::string saveDeliverable(std::string_view fileName, std::string_view bytes,
                            std::string_view mimeType, const std::optional<std::string>& subfolder,
                            const SaveServices& services) {
  return saveDeliverableStreamed(
      fileName, [bytes](const ByteSink& sink) { sink(bytes); }, mimeType, subfolder, services);
}

std::string saveDeliverableStreamed(std::string_view fileName, const DeliverableWriter& write,
                                    [[maybe_unused]] std::string_view mimeType,
                                    const std::optional<std::string>& subfolder,
                                    const SaveServices& services) {
  if (!isPlainSegment(fileName))
    throw DeliverableError("refusing to save under the file name \"" + std::string(fileName) + "\"");
  if (subfolder && !isPlainSegment(*subfolder))
    throw DeliverableError("refusing to save into the folder \"" + *subfolder + "\"");

  const std::string dir = services.folder ? services.folder() : deliverablesDir();
  const std::string folder = subfolder ? dir + "/" + *subfolder : dir;
  makeMissingFolders(folder);  // best effort; the write reports failure
  const std::string path = folder + "/" + std::string(fileName);
  removeStaleTemporaries(folder);

  std::string temp;
  const int fd = createTemporary(folder, temp);
  if (fd < 0) throw DeliverableError("cannot write " + path + ": " + systemText(errno));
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
  // The rename is the only step that touches the target: until it, an earlier file is intact.
  if (error == 0 && ::rename(temp.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temp.c_str());
    throw DeliverableError("cannot write " + path + ": " + systemText(error));
  }
  if (services.reveal) {
    try {
      services.reveal(path);
    } catch (...) {
      // Showing the file is a courtesy; the file is saved either way.
    }
  }
  return path;
}

}  // namespace ordovan::deliverables
