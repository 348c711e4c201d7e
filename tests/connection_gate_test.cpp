// The gate in front of both HTTP servers: what counts as a whole request head, the deadline on a
// head that never ends, and the cap on open connections.
#include "shell/connection_gate.hpp"

#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace ordovan {
namespace {

using shell::detail::readHead;

TEST(ConnectionGateHead, AHeadIsWholeOnlyOnceItsBlankLineHasArrived) {
  struct Case {
    std::string waiting;
    bool tls;
    bool whole;
    std::size_t body;
  };
  const std::string tlsHello = std::string("\x16\x03\x01\x00\x05", 5) + "hello";
  const std::vector<Case> cases = {
      {"", false, false, 0},
      {"GET / HTTP/1.1\r\nHost: a", false, false, 0},
      {"GET / HTTP/1.1\r\nHost: a\r\n", false, false, 0},
      {"GET / HTTP/1.1\r\nHost: a\r\n\r\n", false, true, 0},
      {"POST /api/x HTTP/1.1\r\nContent-Length: 1234\r\n\r\n", false, true, 1234},
      {"POST /api/x HTTP/1.1\r\ncontent-length:\t77\r\n\r\nabc", false, true, 77},
      // a body's own text naming a length is not the head's
      {"POST / HTTP/1.1\r\nHost: a\r\n\r\n\r\nContent-Length: 9", false, true, 0},
      // a head longer than the gate looks at goes on, for the library to refuse
      {"GET /" + std::string(shell::detail::kHeadPeek, 'a'), false, true, 0},
      {tlsHello.substr(0, 4), true, false, 0},
      {tlsHello.substr(0, 9), true, false, 0},
      {tlsHello, true, true, 0},
  };
  for (const Case& c : cases) {
    const auto head = readHead(c.waiting, c.tls);
    EXPECT_EQ(head.whole, c.whole) << c.waiting.substr(0, 60);
    EXPECT_EQ(head.announcedBody, c.body) << c.waiting.substr(0, 60);
  }
}

int connectTo(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  timeval patience{20, 0};  // a bound on the test, not an expectation
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
  return fd;
}

// Reads until the server closes (a reset too: what a socket closed with unread bytes sends); what
// it sent, or "(still open)" when it never closed.
std::string untilClosed(int fd) {
  std::string got;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n == 0) return got;
    if (n < 0) return errno == ECONNRESET ? got : "(still open)";
    got.append(buffer, static_cast<std::size_t>(n));
  }
}

class Gated {
 public:
  explicit Gated(shell::GateLimits limits) : gate_(server_, false, limits) {
    server_.Get("/", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("hello", "text/plain");
    });
    server_.Post("/", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content("got " + std::to_string(req.body.size()), "text/plain");
    });
    port_ = gate_.bind("127.0.0.1", 0);
    thread_ = std::thread([this] { gate_.run(); });
  }
  ~Gated() {
    gate_.stop();
    thread_.join();
  }
  int port() const { return port_; }

 private:
  httplib::Server server_;
  shell::ConnectionGate gate_;
  int port_ = -1;
  std::thread thread_;
};

TEST(ConnectionGate, AHeadThatNeverEndsIsClosedAtItsDeadlineAndOthersAreServed) {
  shell::GateLimits limits;
  limits.head = std::chrono::milliseconds(200);
  Gated gated(limits);
  ASSERT_GT(gated.port(), 0);
  const int dripping = connectTo(gated.port());
  ASSERT_GE(dripping, 0);
  ASSERT_EQ(::send(dripping, "GET / HTTP/1.1\r\nHost: a\r\n", 25, MSG_NOSIGNAL), 25);
  // Closed without an answer: no worker ever took it.
  EXPECT_EQ(untilClosed(dripping), "");
  ::close(dripping);

  const int whole = connectTo(gated.port());
  ASSERT_GE(whole, 0);
  const std::string request = "GET / HTTP/1.1\r\nHost: a\r\n\r\n";
  ASSERT_EQ(::send(whole, request.data(), request.size(), MSG_NOSIGNAL),
            static_cast<ssize_t>(request.size()));
  const std::string answer = untilClosed(whole);
  EXPECT_EQ(answer.rfind("HTTP/1.1 200", 0), 0u) << answer;
  EXPECT_NE(answer.find("hello"), std::string::npos) << answer;
  ::close(whole);
}

// A body sent a byte at a time, each byte well inside the per-read deadline, is still cut off
// once the whole request's deadline passes: the request is refused instead of read to its end.
TEST(ConnectionGate, ABodyDrippedPastTheRequestDeadlineIsCutOff) {
  shell::GateLimits limits;
  limits.body = std::chrono::milliseconds(200);
  Gated gated(limits);
  const int fd = connectTo(gated.port());
  ASSERT_GE(fd, 0);
  const std::string head = "POST / HTTP/1.1\r\nHost: a\r\nContent-Length: 100\r\n\r\n";
  ASSERT_EQ(::send(fd, head.data(), head.size(), MSG_NOSIGNAL), static_cast<ssize_t>(head.size()));
  std::atomic<bool> answered{false};
  // The attacker's pace: 100 bytes over ten seconds, were it let go on.
  std::thread drip([&] {
    for (int i = 0; i < 100 && !answered; ++i) {
      if (::send(fd, "x", 1, MSG_NOSIGNAL) != 1) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  });
  const std::string answer = untilClosed(fd);
  answered = true;
  drip.join();
  ::close(fd);
  EXPECT_EQ(answer.find("got 100"), std::string::npos) << answer;
}

TEST(ConnectionGate, ConnectionsBeyondTheCapAreClosedAtOnce) {
  shell::GateLimits limits;
  limits.connections = 2;
  Gated gated(limits);
  const int first = connectTo(gated.port());
  const int second = connectTo(gated.port());
  const int third = connectTo(gated.port());
  ASSERT_GE(third, 0);
  EXPECT_EQ(untilClosed(third), "");
  ::close(third);
  // The two within the cap are still served.
  for (int fd : {first, second}) {
    const std::string request = "GET / HTTP/1.1\r\nHost: a\r\n\r\n";
    ASSERT_EQ(::send(fd, request.data(), request.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(request.size()));
    EXPECT_EQ(untilClosed(fd).rfind("HTTP/1.1 200", 0), 0u);
    ::close(fd);
  }
}

}  // namespace
}  // namespace ordovan
