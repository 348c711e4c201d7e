// The limits both of our HTTP servers (browser mode and ordovan-line) put on each request once
// it is served: a deadline on each read and write and a short wait for a kept-alive
// connection's next request. What a connection may do before it is served is the gate's
// (connection_gate.hpp); the pool below serves the test doubles, which use the library's own
// accept loop.
#pragma once

#include <httplib.h>
#ifndef _WIN32
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <string>

namespace ordovan::shell {

inline constexpr std::size_t kServerWorkers = 32;
inline constexpr time_t kReadDeadlineSeconds = 5;
inline constexpr time_t kWriteDeadlineSeconds = 10;
inline constexpr time_t kKeepAliveSeconds = 2;

// The library's default socket options add SO_REUSEPORT, with which a second server on a port
// already in use starts without a word and takes half of its connections. Only SO_REUSEADDR is
// kept (a restart may bind while the last run's connections wait out TIME_WAIT), which never
// lets two sockets listen on one port.
// On Windows SO_REUSEADDR is the very option that lets another socket take the port over;
// SO_EXCLUSIVEADDRUSE is the one that refuses a second listener there.
inline void listenAlone(socket_t sock) {
  int yes = 1;
#ifdef _WIN32
  ::setsockopt(sock, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&yes),
               sizeof yes);
#else
  ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
#endif
}

#ifdef _WIN32
inline int lastSocketError() {
  return WSAGetLastError();
}
inline void closeSocket(socket_t sock) {
  ::closesocket(sock);
}
inline std::string socketErrorText(int error) {
  char* text = nullptr;
  const DWORD n = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(error), 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string message(text != nullptr ? text : "", n);
  LocalFree(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.pop_back();
  return message.empty() ? "error " + std::to_string(error) : message;
}
inline constexpr int kAddressInUse = WSAEADDRINUSE;
#else
inline int lastSocketError() {
  return errno;
}
inline void closeSocket(socket_t sock) {
  ::close(sock);
}
// A socket call's errno, or a name lookup's EAI_ code (distinct from every errno).
inline std::string socketErrorText(int error) {
  return error < 0 ? ::gai_strerror(error) : std::strerror(error);
}
inline constexpr int kAddressInUse = EADDRINUSE;
#endif

// Why a socket cannot listen on host:port, as the system says it ("Address already in use"),
// for the message of a server that could not bind.
inline std::string listenProblem(const std::string& host, int port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  if (const int rc = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found); rc != 0)
    return socketErrorText(rc);
  std::string problem = "the address cannot be bound";
  for (addrinfo* a = found; a != nullptr; a = a->ai_next) {
    const socket_t fd = ::socket(a->ai_family, a->ai_socktype, a->ai_protocol);
    if (fd == INVALID_SOCKET) continue;
    listenAlone(fd);
    const bool bound =
        ::bind(fd, a->ai_addr, static_cast<int>(a->ai_addrlen)) == 0 && ::listen(fd, 1) == 0;
    const int error = lastSocketError();
    closeSocket(fd);
    if (bound) continue;
    problem = socketErrorText(error);
    if (error == kAddressInUse)
      problem += " (another program is listening on port " + service + ")";
    break;
  }
  ::freeaddrinfo(found);
  return problem;
}

inline void limitConnections(httplib::Server& server) {
  server.set_socket_options(listenAlone);
  server.set_read_timeout(kReadDeadlineSeconds, 0);
  server.set_write_timeout(kWriteDeadlineSeconds, 0);
  server.set_keep_alive_timeout(kKeepAliveSeconds);
  server.new_task_queue = [] { return new httplib::ThreadPool(kServerWorkers); };
}

}  // namespace ordovan::shell
