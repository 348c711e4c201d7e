#include <pthread.h>
#include <signal.h>

#include <thread>

#include "line/stop_signals.hpp"

namespace ordovan::line {

void onStopSignals(std::function<void()> stop) {
  // SIGINT and SIGTERM are taken by one waiting thread (the server's threads inherit the mask).
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  std::thread([stop = std::move(stop), stopSignals] {
    int received = 0;
    sigwait(&stopSignals, &received);
    stop();
  }).detach();
}

}  // namespace ordovan::line
