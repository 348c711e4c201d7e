#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include "shell/stop_signal.hpp"

namespace ordovan::shell {
namespace {

int stopPipe[2] = {-1, -1};

// A stop signal may land on any thread, including ones the linked libraries started before
// anything could be masked; the handler only writes a byte.
void onStopSignal(int) {
  const char byte = 1;
  [[maybe_unused]] const auto written = ::write(stopPipe[1], &byte, 1);
}

}  // namespace

StopSignal::StopSignal() {
  if (::pipe(stopPipe) != 0) return;
  struct sigaction onStop {};
  onStop.sa_handler = onStopSignal;
  sigemptyset(&onStop.sa_mask);
  ::sigaction(SIGINT, &onStop, nullptr);
  ::sigaction(SIGTERM, &onStop, nullptr);
  ready_ = true;
}

StopSignal::~StopSignal() {
  if (!ready_) return;
  ::close(stopPipe[0]);
  ::close(stopPipe[1]);
  stopPipe[0] = stopPipe[1] = -1;
}

void requestStop() {
  if (stopPipe[1] >= 0) onStopSignal(SIGTERM);
}

bool StopSignal::waitFor(std::chrono::milliseconds most) {
  pollfd signalled{stopPipe[0], POLLIN, 0};
  return ::poll(&signalled, 1, static_cast<int>(most.count())) > 0;
}

}  // namespace ordovan::shell
