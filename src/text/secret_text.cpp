#include "text/secret_text.hpp"

#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include <new>
#include <utility>

namespace ordovan::text {
namespace {

std::size_t pageRounded(std::size_t n) {
  const long page = ::sysconf(_SC_PAGESIZE);
  const std::size_t size = page > 0 ? static_cast<std::size_t>(page) : 4096;
  return (n + size - 1) / size * size;
}

}  // namespace

SecretText::SecretText(SecretText&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      mapped_(std::exchange(other.mapped_, 0)) {}

SecretText& SecretText::operator=(const SecretText& other) {
  if (this != &other) assign(other.view());
  return *this;
}

SecretText& SecretText::operator=(SecretText&& other) noexcept {
  if (this != &other) {
    release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    mapped_ = std::exchange(other.mapped_, 0);
  }
  return *this;
}

void SecretText::assign(std::string_view text) {
  if (text.empty()) {
    release();
    return;
  }
  // Pages of its own: locking and unlocking them never touches another value's memory.
  const std::size_t mapped = pageRounded(text.size() + 1);
  void* pages = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (pages == MAP_FAILED) throw std::bad_alloc();
  ::madvise(pages, mapped, MADV_DONTDUMP);
  ::mlock(pages, mapped);  // refused past RLIMIT_MEMLOCK: the value is still wiped after use
  char* data = static_cast<char*>(pages);
  ::memcpy(data, text.data(), text.size());
  data[text.size()] = '\0';
  release();
  data_ = data;
  size_ = text.size();
  mapped_ = mapped;
}

void SecretText::release() noexcept {
  if (data_ == nullptr) return;
  ::explicit_bzero(data_, mapped_);
  ::munlock(data_, mapped_);
  ::munmap(data_, mapped_);
  data_ = nullptr;
  size_ = 0;
  mapped_ = 0;
}

void wipe(std::string& text) noexcept {
  if (!text.empty()) ::explicit_bzero(text.data(), text.size());
  text.clear();
}

}  // namespace ordovan::text
