// windows.h first: the other system headers build on its types.
// clang-format off
#include <windows.h>
// clang-format on

#include <thread>

#include "line/stop_signals.hpp"

namespace ordovan::line {
namespace {

HANDLE stopEvent = nullptr;

// Runs on a thread of the system's own and only sets the event.
BOOL WINAPI onConsoleEvent(DWORD) {
  SetEvent(stopEvent);
  return TRUE;
}

}  // namespace

void onStopSignals(std::function<void()> stop) {
  stopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  SetConsoleCtrlHandler(onConsoleEvent, TRUE);
  std::thread([stop = std::move(stop)] {
    WaitForSingleObject(stopEvent, INFINITE);
    stop();
  }).detach();
}

}  // namespace ordovan::line
