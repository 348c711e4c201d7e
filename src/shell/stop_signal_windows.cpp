// windows.h first: the other system headers build on its types.
// clang-format off
#include <windows.h>
// clang-format on

#include "shell/stop_signal.hpp"

namespace ordovan::shell {
namespace {

HANDLE stopEvent = nullptr;

// Runs on a thread of the system's own; it only sets the event. Returning TRUE for a close or a
// log-off gives the waiting thread the few seconds the system allows to stop the server.
BOOL WINAPI onConsoleEvent(DWORD) {
  if (stopEvent != nullptr) SetEvent(stopEvent);
  return TRUE;
}

}  // namespace

StopSignal::StopSignal() {
  stopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ready_ = stopEvent != nullptr && SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

StopSignal::~StopSignal() {
  SetConsoleCtrlHandler(onConsoleEvent, FALSE);
  if (stopEvent != nullptr) CloseHandle(stopEvent);
  stopEvent = nullptr;
}

void requestStop() {
  if (stopEvent != nullptr) SetEvent(stopEvent);
}

bool StopSignal::waitFor(std::chrono::milliseconds most) {
  return WaitForSingleObject(stopEvent, static_cast<DWORD>(most.count())) == WAIT_OBJECT_0;
}

}  // namespace ordovan::shell
