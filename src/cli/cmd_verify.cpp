#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>
#include <string_view>
#include <system_error>

#include "cli/commands.hpp"
#include "deliverables/verify.hpp"

namespace ordovan::cli {
namespace {

// Entry names come from the archive: keep control characters away from the terminal.
std::string printable(std::string_view s) {
  std::string out;
  for (char c : s) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) {
      static constexpr char kHex[] = "0123456789abcdef";
      out += "\\x";
      out += kHex[u >> 4];
      out += kHex[u & 0x0F];
    } else {
      out += c;
    }
  }
  return out;
}

// The bundle's bytes, mapped rather than read: a ZIP64 bundle may be larger than memory, and
// checking it touches each byte once.
class MappedFile {
 public:
  explicit MappedFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw CommandError("cannot read " + path + ": " + std::system_category().message(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      throw CommandError("cannot read " + path + ": not a regular file");
    }
    size_ = static_cast<std::size_t>(st.st_size);
    if (size_ > 0) {
      data_ = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
      if (data_ == MAP_FAILED) {
        const int error = errno;
        ::close(fd);
        throw CommandError("cannot read " + path + ": " + std::system_category().message(error));
      }
    }
    ::close(fd);
  }
  ~MappedFile() {
    if (data_ != nullptr && data_ != MAP_FAILED) ::munmap(data_, size_);
  }
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  std::string_view bytes() const {
    return size_ == 0 ? std::string_view() : std::string_view(static_cast<const char*>(data_), size_);
  }

 private:
  void* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace

int cmdVerify(const CommandArgs& argv, const GlobalOptions&) {
  const Args a = parseArgs(argv, {}, {});
  if (a.positional.size() != 1) throw UsageError("expected one bundle file");
  const MappedFile archive(a.positional.front());
  const deliverables::BundleCheck check = deliverables::verifyBundle(archive.bytes());
  if (!check.problem.empty()) {
    std::cout << "NOT INTACT: " << printable(check.problem) << "\n";
    return 1;
  }
  std::size_t good = 0;
  for (const deliverables::FileCheck& f : check.files) {
    std::string word = deliverables::verdictWord(f.verdict);
    word.resize(8, ' ');
    std::cout << word << printable(f.path);
    if (!f.detail.empty()) std::cout << " \u2014 " << printable(f.detail);
    std::cout << "\n";
    if (f.verdict == deliverables::FileVerdict::ok) ++good;
  }
  if (check.intact()) {
    std::cout << "INTACT: " << good << " of " << good << " files match manifest.json\n";
    return 0;
  }
  std::cout << "NOT INTACT: " << (check.files.size() - good) << " of " << check.files.size()
            << " files do not match manifest.json\n";
  return 1;
}

}  // namespace ordovan::cli
