// The terminal a secret is typed at, as the system offers it: terminal_posix.cpp (termios),
// terminal_windows.cpp (the console's input mode).
#pragma once

#include <memory>

namespace ordovan::cli {

// Whether standard input is a terminal (a console) rather than a pipe or a file.
bool inputIsTerminal();

// Echo off for as long as it lives, back as it was however the read ends. Turning it off drops
// what was typed before; turning it back keeps what is typed meanwhile (the next answer may
// already be on its way). Nothing happens where standard input is no terminal.
class NoEcho {
 public:
  NoEcho();
  ~NoEcho();
  NoEcho(const NoEcho&) = delete;
  NoEcho& operator=(const NoEcho&) = delete;

 private:
  struct Saved;
  std::unique_ptr<Saved> saved_;
};

}  // namespace ordovan::cli
