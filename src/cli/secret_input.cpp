#include "cli/secret_input.hpp"

#include <termios.h>
#include <unistd.h>

#include <iostream>
#include <iterator>

#include "cli/args.hpp"

namespace ordovan::cli {
namespace {

// Echo off for as long as it lives, back as it was however the read ends.
class NoEcho {
 public:
  NoEcho() {
    if (::tcgetattr(STDIN_FILENO, &saved_) != 0) return;
    termios quiet = saved_;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    quiet.c_lflag |= ECHONL;  // the Enter still moves the cursor to the next line
    active_ = ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
  }
  // Back without dropping what was typed meanwhile: the next answer may already be on its way.
  ~NoEcho() {
    if (active_) ::tcsetattr(STDIN_FILENO, TCSANOW, &saved_);
  }
  NoEcho(const NoEcho&) = delete;
  NoEcho& operator=(const NoEcho&) = delete;

 private:
  termios saved_{};
  bool active_ = false;
};

std::string typedLine(const std::string& prompt) {
  std::string line;
  {
    // Echo goes off (dropping what was typed before it was asked for) before the prompt shows,
    // so that an answer typed as soon as the prompt appears is never dropped or echoed.
    const NoEcho quiet;
    std::cerr << prompt << std::flush;
    std::getline(std::cin, line);
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

}  // namespace

std::string readSecret(const std::string& prompt, bool confirm, SecretPipe fromPipe) {
  if (::isatty(STDIN_FILENO) == 0) {
    if (fromPipe == SecretPipe::whole)
      return std::string(std::istreambuf_iterator<char>(std::cin),
                         std::istreambuf_iterator<char>());
    std::string line;
    std::getline(std::cin, line);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
  }
  const std::string first = typedLine(prompt);
  if (confirm && typedLine("Again: ") != first)
    throw CommandError("The two entries differ; nothing was saved.");
  return first;
}

}  // namespace ordovan::cli
