#include <termios.h>
#include <unistd.h>

#include "cli/terminal.hpp"

namespace ordovan::cli {

struct NoEcho::Saved {
  termios mode{};
};

bool inputIsTerminal() {
  return ::isatty(STDIN_FILENO) != 0;
}

NoEcho::NoEcho() {
  auto saved = std::make_unique<Saved>();
  if (::tcgetattr(STDIN_FILENO, &saved->mode) != 0) return;
  termios quiet = saved->mode;
  quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  quiet.c_lflag |= ECHONL;  // the Enter still moves the cursor to the next line
  if (::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0) saved_ = std::move(saved);
}

NoEcho::~NoEcho() {
  if (saved_) ::tcsetattr(STDIN_FILENO, TCSANOW, &saved_->mode);
}

}  // namespace ordovan::cli
