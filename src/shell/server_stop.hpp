// Starting and stopping our two HTTP servers (browser mode and ordovan-line) the same way: the
// port as the user wrote it, and an end on SIGINT or SIGTERM that is never lost.
//
// A stop signal may land on any thread, including ones the linked libraries started before
// anything could be masked; the handler only writes a byte to a pipe, and a waiting thread stops
// the server outside any signal handler. A stop that arrives before the loop runs is kept: the
// loop never starts.
#pragma once

#include <httplib.h>
#ifndef _WIN32
#include <poll.h>
#include <unistd.h>
#endif

#include <atomic>
#include <charconv>
#include <chrono>
#include <csignal>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>

namespace ordovan::shell {

// A port as written on a command line: a whole number from 0 (any free port) to 65535, nothing
// before or after it.
inline std::optional<int> parsePort(std::string_view written) {
  int port = -1;
  const char* end = written.data() + written.size();
  const auto [stop, error] = std::from_chars(written.data(), end, port);
  if (written.empty() || error != std::errc{} || stop != end || port < 0 || port > 65535)
    return std::nullopt;
  return port;
}

// `ended` is set by the thread that ran listen once it returned, so a loop that ended on its own
// (or never started) does not keep this waiting.
inline void stopServerWhenListening(httplib::Server& server, const std::atomic<bool>& ended) {
  while (!ended && !server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  if (!ended) server.stop();
}

#ifdef _WIN32
// Windows has no stop signals: the console's control events (Ctrl+C, Ctrl+Break, the console
// closing, log-off) arrive on a thread of the system's own, whose handler only sets an event.
namespace detail {
inline HANDLE stopEvent = nullptr;
inline BOOL WINAPI onConsoleEvent(DWORD) {
  if (stopEvent != nullptr) SetEvent(stopEvent);
  return TRUE;
}
}  // namespace detail

class StopSignals {
 public:
  StopSignals() {
    detail::stopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    taken_ = detail::stopEvent != nullptr && SetConsoleCtrlHandler(detail::onConsoleEvent, TRUE);
  }
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;
  ~StopSignals() {
    SetConsoleCtrlHandler(detail::onConsoleEvent, FALSE);
    if (detail::stopEvent != nullptr) CloseHandle(detail::stopEvent);
    detail::stopEvent = nullptr;
  }

  bool taken() const { return taken_; }

  template <class Served>
  void listen(Served& served) const {
    std::atomic<bool> done{false};
    std::thread waiter([&] {
      while (!done) {
        if (WaitForSingleObject(detail::stopEvent, 200) == WAIT_OBJECT_0) break;
      }
      if (!done) served.stop();
    });
    served.run();
    done = true;
    waiter.join();
  }

 private:
  bool taken_ = false;
};

// Stops the server as a stop signal would (the window showing it was closed, say); from any
// thread.
inline void requestStop() {
  if (detail::stopEvent != nullptr) SetEvent(detail::stopEvent);
}
#else
namespace detail {
inline int stopPipe[2] = {-1, -1};
inline void onStopSignal(int) {
  const char byte = 1;
  [[maybe_unused]] const auto written = ::write(stopPipe[1], &byte, 1);
}
}  // namespace detail

// Taken before the server binds, so a signal that arrives while it starts is kept for the loop
// rather than ending the process half-way. One per process.
class StopSignals {
 public:
  StopSignals() {
    if (::pipe(detail::stopPipe) != 0) return;
    struct sigaction onStop {};
    onStop.sa_handler = detail::onStopSignal;
    sigemptyset(&onStop.sa_mask);
    ::sigaction(SIGINT, &onStop, nullptr);
    ::sigaction(SIGTERM, &onStop, nullptr);
    taken_ = true;
  }
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;
  ~StopSignals() {
    if (!taken_) return;
    ::signal(SIGINT, SIG_DFL);
    ::signal(SIGTERM, SIG_DFL);
    ::close(detail::stopPipe[0]);
    ::close(detail::stopPipe[1]);
    detail::stopPipe[0] = detail::stopPipe[1] = -1;
  }

  // Whether the signals could be taken; a server should not start without them.
  bool taken() const { return taken_; }

  // Serves (a bound ConnectionGate, or anything with run() and a thread-safe stop()) until it
  // ends or a stop signal arrives.
  template <class Served>
  void listen(Served& served) const {
    std::atomic<bool> done{false};
    std::thread waiter([&] {
      pollfd signalled{detail::stopPipe[0], POLLIN, 0};
      while (!done) {
        if (::poll(&signalled, 1, 200) > 0) break;
      }
      if (!done) served.stop();
    });
    served.run();
    done = true;
    waiter.join();
  }

 private:
  bool taken_ = false;
};

// Stops the server as a stop signal would; from any thread.
inline void requestStop() {
  if (detail::stopPipe[1] >= 0) detail::onStopSignal(SIGTERM);
}
#endif

}  // namespace ordovan::shell
