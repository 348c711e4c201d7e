// One `ordovan serve` process on a free loopback port over a test's data directory, for the
// tests that drive browser mode from outside.
#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace ordovan::testing {

// One `ordovan serve` process, stopped with SIGTERM when the test ends.
class ServeProcess {
 public:
  // `command`: what follows "ordovan --data-dir DIR"; no display is ever passed on.
  explicit ServeProcess(const std::filesystem::path& dataDir,
                        std::vector<std::string> command = {"serve", "--port", "0", "--now",
                                                            "2026-03-03T15:00:00Z"}) {
    std::vector<std::string> args = {ORDOVAN_BINARY, "--data-dir", dataDir.string()};
    args.insert(args.end(), command.begin(), command.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int fds[2];
    if (::pipe(fds) != 0) throw std::runtime_error("pipe");
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(fds[1], 1);
      ::close(fds[0]);
      ::close(fds[1]);
      // The configuration folder (the sealing key's) of this test only.
      ::setenv("XDG_CONFIG_HOME", (dataDir / "xdg-config").c_str(), 1);
      ::unsetenv("DISPLAY");
      ::unsetenv("WAYLAND_DISPLAY");
      ::execv(ORDOVAN_BINARY, argv.data());
      ::_exit(127);
    }
    ::close(fds[1]);
    out_ = fds[0];
    // The address line; a server that never prints fails the test instead of hanging it.
    std::string line;
    pollfd p{out_, POLLIN, 0};
    while (line.find('\n') == std::string::npos && ::poll(&p, 1, 60000) > 0) {
      char buf[256];
      const ssize_t n = ::read(out_, buf, sizeof buf);
      if (n <= 0) break;
      line.append(buf, static_cast<std::size_t>(n));
    }
    address_ = line.substr(0, line.find('\n'));
    const std::string prefix = "http://127.0.0.1:";
    if (address_.rfind(prefix, 0) != 0) return;
    port_ = std::stoi(address_.substr(prefix.size()));
    token_ = address_.substr(address_.find("?token=") + 7);
  }
  ~ServeProcess() {
    if (!stopped_) stop();
    ::close(out_);
  }
  // Sends SIGTERM and returns the exit status, or -1 when the process did not exit normally.
  int stop() {
    stopped_ = true;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  const std::string& address() const { return address_; }
  int port() const { return port_; }
  const std::string& token() const { return token_; }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  bool stopped_ = false;
  std::string address_;
  int port_ = 0;
  std::string token_;
};

}  // namespace ordovan::testing
