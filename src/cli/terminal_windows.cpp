// windows.h first: the other system headers build on its types.
// clang-format off
#include <windows.h>
// clang-format on

#include "cli/terminal.hpp"

namespace ordovan::cli {

struct NoEcho::Saved {
  HANDLE input = nullptr;
  DWORD mode = 0;
};

bool inputIsTerminal() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
}

NoEcho::NoEcho() {
  auto saved = std::make_unique<Saved>();
  saved->input = GetStdHandle(STD_INPUT_HANDLE);
  if (!GetConsoleMode(saved->input, &saved->mode)) return;
  FlushConsoleInputBuffer(saved->input);
  if (SetConsoleMode(saved->input, saved->mode & ~static_cast<DWORD>(ENABLE_ECHO_INPUT)))
    saved_ = std::move(saved);
}

NoEcho::~NoEcho() {
  if (!saved_) return;
  SetConsoleMode(saved_->input, saved_->mode);
  // The console does not echo the Enter that ended the line either.
  DWORD written = 0;
  WriteConsoleW(GetStdHandle(STD_ERROR_HANDLE), L"\r\n", 2, &written, nullptr);
}

}  // namespace ordovan::cli
