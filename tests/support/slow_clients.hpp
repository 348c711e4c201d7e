// Connections that open a request and then send it one byte at a time, never finishing, for as
// long as the object lives: what a client on a bad line (or one that means harm) does to a server.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace ordovan::testing {

class SlowClients {
 public:
  SlowClients(int port, int count) {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
      limit.rlim_cur = limit.rlim_max;
      ::setrlimit(RLIMIT_NOFILE, &limit);
    }
    for (int i = 0; i < count; ++i) {
      const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in addr{};
      addr.sin_family = AF_INET;
      addr.sin_port = htons(static_cast<uint16_t>(port));
      addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0)
        fds_.push_back(fd);
      else if (fd >= 0)
        ::close(fd);
    }
    trickle_ = std::thread([this] {
      // A request line and headers that go on and on, well inside every length limit.
      const std::string endless = "GET /api/inbox?" + std::string(4000, 'a');
      for (std::size_t at = 0; !stop_ && at < endless.size(); ++at) {
        for (int fd : fds_) (void)::send(fd, &endless[at], 1, MSG_NOSIGNAL);
        for (int i = 0; i < 5 && !stop_; ++i)
          std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    });
  }
  ~SlowClients() {
    stop_ = true;
    trickle_.join();
    for (int fd : fds_) ::close(fd);
  }
  SlowClients(const SlowClients&) = delete;
  SlowClients& operator=(const SlowClients&) = delete;

  std::size_t connected() const { return fds_.size(); }

 private:
  std::vector<int> fds_;
  std::atomic<bool> stop_{false};
  std::thread trickle_;
};

}  // namespace ordovan::testing
