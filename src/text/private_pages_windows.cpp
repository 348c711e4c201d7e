// windows.h first: the other system headers build on its types.
// clang-format off
#include <windows.h>
// clang-format on

#include <new>

#include "text/private_pages.hpp"

namespace ordovan::text::private_pages {

std::size_t rounded(std::size_t n) {
  SYSTEM_INFO info{};
  GetSystemInfo(&info);
  const std::size_t size = info.dwPageSize > 0 ? info.dwPageSize : 4096;
  return (n + size - 1) / size * size;
}

// Locked pages stay out of the page file; Windows writes no user-mode dump unless asked to.
void* take(std::size_t size) {
  void* pages = VirtualAlloc(nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  if (pages == nullptr) throw std::bad_alloc();
  VirtualLock(pages, size);  // refused past the working-set limit: still wiped after use
  return pages;
}

void give(void* pages, std::size_t size) noexcept {
  SecureZeroMemory(pages, size);
  VirtualUnlock(pages, size);
  VirtualFree(pages, 0, MEM_RELEASE);
}

void wipe(void* bytes, std::size_t n) noexcept {
  SecureZeroMemory(bytes, n);
}

}  // namespace ordovan::text::private_pages
