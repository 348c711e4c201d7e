#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include <new>

#include "text/private_pages.hpp"

namespace ordovan::text::private_pages {

std::size_t rounded(std::size_t n) {
  const long page = ::sysconf(_SC_PAGESIZE);
  const std::size_t size = page > 0 ? static_cast<std::size_t>(page) : 4096;
  return (n + size - 1) / size * size;
}

void* take(std::size_t size) {
  void* pages = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (pages == MAP_FAILED) throw std::bad_alloc();
  ::madvise(pages, size, MADV_DONTDUMP);
  ::mlock(pages, size);  // refused past RLIMIT_MEMLOCK: the value is still wiped after use
  return pages;
}

void give(void* pages, std::size_t size) noexcept {
  ::explicit_bzero(pages, size);
  ::munlock(pages, size);
  ::munmap(pages, size);
}

void wipe(void* bytes, std::size_t n) noexcept {
  ::explicit_bzero(bytes, n);
}

}  // namespace ordovan::text::private_pages
