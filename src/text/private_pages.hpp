// Memory of its own for a secret, from the system: whole pages, locked out of swap and left out
// of core dumps where the system allows, and wiped before they are given back.
// private_pages_posix.cpp, private_pages_windows.cpp.
#pragma once

#include <cstddef>

namespace ordovan::text::private_pages {

// `n` rounded up to whole pages.
std::size_t rounded(std::size_t n);
// `size` bytes (a rounded() size); throws std::bad_alloc. Locking them is best effort (a limit
// may refuse it): the pages are wiped after use either way.
void* take(std::size_t size);
// Wiped, unlocked and given back.
void give(void* pages, std::size_t size) noexcept;
// Zeroes `n` bytes in a way the compiler may not leave out.
void wipe(void* bytes, std::size_t n) noexcept;

}  // namespace ordovan::text::private_pages
