// The desktop window: a GTK window around a WebKitGTK view that loads the embedded interface from
// the fixed origin ordovan://app and carries the command API over the same scheme. Built only when
// WebKitGTK 4.1 is found; elsewhere `desktopBuilt()` is false and the CLI serves browser mode.
#pragma once

#include <ostream>

#include "app/api.hpp"

namespace ordovan::shell {

struct DesktopOptions {
  bool automation = false;  // let WebKitWebDriver drive the window
};

bool desktopBuilt();

// True when $DISPLAY or $WAYLAND_DISPLAY names a display and GTK can open it.
bool openDisplay();

// Opens the window (after a successful `openDisplay`) and runs until it is closed. Returns the
// process's exit status.
int runDesktop(const DesktopOptions& options, app::Api& api, std::ostream& err);

}  // namespace ordovan::shell
