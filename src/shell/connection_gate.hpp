// The front door of our two HTTP servers (browser mode and ordovan-line). cpp-httplib gives each
// accepted connection a worker at once and bounds only each read, so a client that drips its
// headers a byte at a time holds a worker for as long as it likes, and a few dozen such clients
// hold them all. Here one thread accepts every connection and keeps it, at the cost of a
// descriptor and a few bytes, until its request head (or, on TLS, its hello) has arrived whole;
// only then does a worker take it. Each connection carries one request, so every request passes
// the gate, and the whole request has a deadline after which its reading side is shut. At most
// `connections` are open at once and, except on loopback, `perPeer` from one address; beyond
// those a connection is closed as soon as it is accepted.
#pragma once

#ifdef _WIN32
#include "shell/connection_gate_windows.hpp"
#else

#include <arpa/inet.h>
#include <fcntl.h>
#include <httplib.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "shell/server_limits.hpp"

namespace ordovan::shell {

struct GateLimits {
  std::size_t connections = 4096;
  std::size_t perPeer = 256;
  std::chrono::milliseconds head{std::chrono::seconds(10)};
  // The rest of a request: this much, plus the time its announced body takes at the slowest
  // rate a real upload is expected to keep.
  std::chrono::milliseconds body{std::chrono::seconds(30)};
  std::size_t slowestBytesPerSecond = 16 * 1024;
  std::size_t workers = kServerWorkers;
};

namespace detail {

// cpp-httplib serves an accepted socket only from its own accept loop, through a private
// virtual, and keeps a connection only while it holds a listening socket of its own; an
// explicit instantiation may name private members, which is how the gate reaches both (the
// call still dispatches to SSLServer's override).
using ProcessSocket = bool (httplib::Server::*)(socket_t);
using ListeningSocket = std::atomic<socket_t> httplib::Server::*;
ProcessSocket processSocketMember();
ListeningSocket listeningSocketMember();
template <ProcessSocket Process, ListeningSocket Listening>
struct ServerAccess {
  friend ProcessSocket processSocketMember() { return Process; }
  friend ListeningSocket listeningSocketMember() { return Listening; }
};
template struct ServerAccess<&httplib::Server::process_and_close_socket,
                             &httplib::Server::svr_sock_>;

inline constexpr std::size_t kHeadPeek = 16 * 1024;

// Whether the bytes waiting on a socket hold a whole request head (or TLS hello), and the body
// the head announces. A head longer than the peek is handed on for the library to refuse.
struct HeadState {
  bool whole = false;
  std::size_t announcedBody = 0;
};

inline HeadState readHead(std::string_view waiting, bool tls) {
  HeadState state;
  if (waiting.size() >= kHeadPeek) {
    state.whole = true;
    return state;
  }
  if (tls) {
    // A TLS record: type, version (2 bytes), length (2 bytes), then the record.
    if (waiting.size() < 5) return state;
    const std::size_t length =
        (static_cast<unsigned char>(waiting[3]) << 8U) | static_cast<unsigned char>(waiting[4]);
    state.whole = waiting.size() >= 5 + length;
    return state;
  }
  const std::size_t end = waiting.find("\r\n\r\n");
  if (end == std::string_view::npos) return state;
  state.whole = true;
  std::string head(waiting.substr(0, end));
  std::transform(head.begin(), head.end(), head.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (const std::size_t at = head.find("\r\ncontent-length:"); at != std::string::npos) {
    std::size_t length = 0;
    for (std::size_t i = at + 17; i < head.size() && length < (std::size_t{1} << 40); ++i) {
      if (head[i] == ' ' || head[i] == '\t') continue;
      if (head[i] < '0' || head[i] > '9') break;
      length = length * 10 + static_cast<std::size_t>(head[i] - '0');
    }
    state.announcedBody = length;
  }
  return state;
}

inline bool isLoopback(const sockaddr_storage& peer) {
  if (peer.ss_family == AF_INET)
    return (ntohl(reinterpret_cast<const sockaddr_in&>(peer).sin_addr.s_addr) >> 24) == 127;
  if (peer.ss_family == AF_INET6) {
    const auto& v6 = reinterpret_cast<const sockaddr_in6&>(peer).sin6_addr;
    if (IN6_IS_ADDR_LOOPBACK(&v6)) return true;
    if (IN6_IS_ADDR_V4MAPPED(&v6)) return v6.s6_addr[12] == 127;
  }
  return false;
}

inline std::string peerName(const sockaddr_storage& peer) {
  char name[INET6_ADDRSTRLEN] = {};
  if (peer.ss_family == AF_INET)
    ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(peer).sin_addr, name, sizeof name);
  else if (peer.ss_family == AF_INET6)
    ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(peer).sin6_addr, name,
                sizeof name);
  return name;
}

// Enough descriptors for the connections the gate admits, as far as the hard limit allows.
inline void allowDescriptors(std::size_t wanted) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= wanted) return;
  limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, static_cast<rlim_t>(wanted));
  ::setrlimit(RLIMIT_NOFILE, &limit);
}

}  // namespace detail

class ConnectionGate {
 public:
  using Clock = std::chrono::steady_clock;

  ConnectionGate(httplib::Server& server, bool tls, GateLimits limits = {})
      : server_(server), tls_(tls), limits_(limits) {
    server_.set_keep_alive_max_count(1);
    detail::allowDescriptors(limits_.connections + limits_.workers + 64);
  }
  ConnectionGate(const ConnectionGate&) = delete;
  ConnectionGate& operator=(const ConnectionGate&) = delete;
  ~ConnectionGate() {
    server_.*detail::listeningSocketMember() = INVALID_SOCKET;
    for (int fd : {listener_, wake_, poll_})
      if (fd >= 0) ::close(fd);
  }

  // Listens on host:port (0: any free port) alone (see listenAlone). Returns the port, or -1.
  int bind(const std::string& host, int port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (::getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0) return -1;
    for (addrinfo* a = found; a != nullptr && listener_ < 0; a = a->ai_next) {
      const int fd =
          ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
      if (fd < 0) continue;
      listenAlone(fd);
      if (::bind(fd, a->ai_addr, a->ai_addrlen) == 0 && ::listen(fd, 512) == 0)
        listener_ = fd;
      else
        ::close(fd);
    }
    ::freeaddrinfo(found);
    if (listener_ < 0) return -1;
    // The library never accepts on it: it only tells it that the server is up.
    server_.*detail::listeningSocketMember() = listener_;
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&bound), &length);
    return ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6&>(bound).sin6_port
                                             : reinterpret_cast<sockaddr_in&>(bound).sin_port);
  }

  // Serves until stop(); returns at once when nothing is bound.
  void run() {
    if (listener_ < 0) return;
    poll_ = ::epoll_create1(EPOLL_CLOEXEC);
    wake_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    watch(listener_, EPOLLIN);
    watch(wake_, EPOLLIN);
    std::vector<std::thread> workers;
    for (std::size_t i = 0; i < limits_.workers; ++i) workers.emplace_back([this] { work(); });
    running_ = true;
    acceptLoop();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ending_ = true;
    }
    ready_.notify_all();
    for (std::thread& worker : workers) worker.join();
    for (const auto& [fd, waiting] : waiting_) ::close(fd);
    waiting_.clear();
    running_ = false;
  }

  // From any thread, a signal handler's waiter included.
  void stop() {
    stopping_ = true;
    if (wake_ >= 0) {
      const std::uint64_t one = 1;
      [[maybe_unused]] const auto written = ::write(wake_, &one, sizeof one);
    }
  }
  bool running() const { return running_; }

 private:
  struct Waiting {
    Clock::time_point deadline;
    std::string peer;  // empty on loopback, which no per-peer cap limits
  };
  struct Taken {
    int fd;
    std::string peer;
    Clock::time_point deadline;
  };

  void watch(int fd, std::uint32_t events) {
    epoll_event event{};
    event.events = events;
    event.data.fd = fd;
    ::epoll_ctl(poll_, EPOLL_CTL_ADD, fd, &event);
  }

  void acceptLoop() {
    std::vector<epoll_event> events(256);
    while (!stopping_) {
      const int ready = ::epoll_wait(poll_, events.data(), static_cast<int>(events.size()),
                                     static_cast<int>(untilNextDeadline().count()));
      for (int i = 0; i < ready && !stopping_; ++i) {
        const int fd = events[static_cast<std::size_t>(i)].data.fd;
        if (fd == listener_)
          acceptAll();
        else if (fd != wake_)
          look(fd);
      }
      expire();
    }
  }

  std::chrono::milliseconds untilNextDeadline() const {
    // Often enough that a shut deadline on a connection a worker holds is seen in time.
    Clock::time_point next = Clock::now() + std::chrono::milliseconds(500);
    if (!byDeadline_.empty()) next = std::min(next, byDeadline_.begin()->first);
    const auto wait =
        std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now()).count();
    return std::chrono::milliseconds(std::clamp<std::int64_t>(wait + 1, 0, 500));
  }

  void acceptAll() {
    for (;;) {
      sockaddr_storage peer{};
      socklen_t length = sizeof peer;
      const int fd = ::accept4(listener_, reinterpret_cast<sockaddr*>(&peer), &length,
                               SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (fd < 0) return;  // EAGAIN, or out of descriptors: the queue waits for the next round
      const std::string name = detail::isLoopback(peer) ? std::string() : detail::peerName(peer);
      if (!admit(name)) {
        ::close(fd);
        continue;
      }
      const Clock::time_point deadline = Clock::now() + limits_.head;
      waiting_[fd] = Waiting{deadline, name};
      byDeadline_.emplace(deadline, fd);
      watch(fd, EPOLLIN | EPOLLRDHUP | EPOLLET);
      look(fd);  // a request may have come with the connection
    }
  }

  bool admit(const std::string& peer) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (open_ >= limits_.connections) return false;
    if (!peer.empty() && perPeer_[peer] >= limits_.perPeer) return false;
    ++open_;
    if (!peer.empty()) ++perPeer_[peer];
    return true;
  }

  void release(const std::string& peer) {
    std::lock_guard<std::mutex> lock(mutex_);
    --open_;
    if (!peer.empty() && --perPeer_[peer] == 0) perPeer_.erase(peer);
  }

  void drop(int fd) {
    const auto it = waiting_.find(fd);
    if (it == waiting_.end()) return;
    byDeadline_.erase({it->second.deadline, fd});
    ::epoll_ctl(poll_, EPOLL_CTL_DEL, fd, nullptr);
    const std::string peer = it->second.peer;
    waiting_.erase(it);
    release(peer);
  }

  // Reads what has arrived without taking it: the library reads the same bytes again.
  void look(int fd) {
    const auto it = waiting_.find(fd);
    if (it == waiting_.end()) return;
    char buffer[detail::kHeadPeek];
    const ssize_t got = ::recv(fd, buffer, sizeof buffer, MSG_PEEK);
    if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
      drop(fd);
      ::close(fd);
      return;
    }
    if (got < 0) return;
    const detail::HeadState head =
        detail::readHead(std::string_view(buffer, static_cast<std::size_t>(got)), tls_);
    if (!head.whole) return;
    auto rest = limits_.body;
    if (!tls_) rest += std::chrono::seconds(head.announcedBody / limits_.slowestBytesPerSecond);
    Taken taken{fd, it->second.peer, Clock::now() + (tls_ ? limits_.head + rest : rest)};
    byDeadline_.erase({it->second.deadline, fd});
    ::epoll_ctl(poll_, EPOLL_CTL_DEL, fd, nullptr);
    waiting_.erase(it);
    hand(std::move(taken));
  }

  void hand(Taken taken) {
    // The library's own reads wait on the socket with their deadline; they want it blocking.
    ::fcntl(taken.fd, F_SETFL, ::fcntl(taken.fd, F_GETFL) & ~O_NONBLOCK);
    timeval read{kReadDeadlineSeconds, 0};
    ::setsockopt(taken.fd, SOL_SOCKET, SO_RCVTIMEO, &read, sizeof read);
    timeval write{kWriteDeadlineSeconds, 0};
    ::setsockopt(taken.fd, SOL_SOCKET, SO_SNDTIMEO, &write, sizeof write);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      queue_.push_back(std::move(taken));
    }
    ready_.notify_one();
  }

  // Waiting connections past their head deadline are closed; served ones past their whole
  // request's deadline have their reading side shut, so the library's read ends and it answers.
  void expire() {
    const Clock::time_point now = Clock::now();
    while (!byDeadline_.empty() && byDeadline_.begin()->first <= now) {
      const int fd = byDeadline_.begin()->second;
      drop(fd);
      ::close(fd);
    }
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& [fd, deadline] : serving_)
      if (deadline <= now) {
        ::shutdown(fd, SHUT_RD);
        deadline = Clock::time_point::max();
      }
  }

  void work() {
    for (;;) {
      Taken taken;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        ready_.wait(lock, [this] { return ending_ || !queue_.empty(); });
        if (queue_.empty()) return;
        taken = std::move(queue_.front());
        queue_.pop_front();
        if (ending_) {
          ::close(taken.fd);
          --open_;
          continue;
        }
        // The library closes the copy it is given; this one keeps the number from being
        // reused, so the deadline never shuts a later connection's socket.
        serving_[taken.fd] = taken.deadline;
      }
      const int copy = ::fcntl(taken.fd, F_DUPFD_CLOEXEC, 0);
      if (copy >= 0) (server_.*detail::processSocketMember())(copy);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        serving_.erase(taken.fd);
      }
      ::close(taken.fd);
      release(taken.peer);
    }
  }

  httplib::Server& server_;
  const bool tls_;
  const GateLimits limits_;
  int listener_ = -1;
  int poll_ = -1;
  int wake_ = -1;
  std::atomic<bool> stopping_{false};
  std::atomic<bool> running_{false};

  // The accepting thread's own.
  std::map<int, Waiting> waiting_;
  std::set<std::pair<Clock::time_point, int> > byDeadline_;

  // Shared with the workers.
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<Taken> queue_;
  std::map<int, Clock::time_point> serving_;
  std::map<std::string, std::size_t> perPeer_;
  std::size_t open_ = 0;
  bool ending_ = false;
};

}  // namespace ordovan::shell
#endif
