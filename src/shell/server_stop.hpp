// Stopping a cpp-httplib server from another thread. The library's stop() only acts once the
// listening loop is running; a stop that arrives between binding and listening would be lost
// and the server would never end, so the request waits for the loop first.
#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace ordovan::shell {

// `ended` is set by the thread that ran listen once it returned, so a loop that ended on its own
// (or never started) does not keep this waiting.
inline void stopServerWhenListening(httplib::Server& server, const std::atomic<bool>& ended) {
  while (!ended && !server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  if (!ended) server.stop();
}

}  // namespace ordovan::shell
