// The user's request to stop a server that runs in the foreground (Ctrl+C, a termination signal,
// the console closing), as the system delivers it: stop_signal_posix.cpp, stop_signal_windows.cpp.
// The system's handler only records the request; a thread that waits here acts on it outside
// any handler.
#pragma once

#include <chrono>

namespace ordovan::shell {

class StopSignal {
 public:
  // Listens from now on; ready() tells whether it could.
  StopSignal();
  ~StopSignal();
  StopSignal(const StopSignal&) = delete;
  StopSignal& operator=(const StopSignal&) = delete;

  bool ready() const { return ready_; }
  // True once a stop was asked for, waiting at most `most` for one.
  bool waitFor(std::chrono::milliseconds most);

 private:
  bool ready_ = false;
};

// Stops whatever waits on a StopSignal as the user's own request would (the window of the
// interface was closed, say). Safe from any thread.
void requestStop();

}  // namespace ordovan::shell
