// The service's stop (SIGINT and SIGTERM; Ctrl+C and the console closing on Windows), as the
// system delivers it: stop_signals_posix.cpp, stop_signals_windows.cpp.
#pragma once

#include <functional>

namespace ordovan::line {

// From now on a stop request runs `stop` once, on a thread of its own, outside any signal
// handler. Call it before the server starts its threads (on POSIX they inherit the signal mask).
void onStopSignals(std::function<void()> stop);

}  // namespace ordovan::line
