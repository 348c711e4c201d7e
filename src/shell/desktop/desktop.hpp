// The desktop window: a GTK window around a WebKitGTK view that loads the embedded interface from
// the fixed origin ordovan://app and carries the command API over the same scheme. The window
// lives in a module of its own (window_module.hpp), loaded here only when a window opens; without
// the module, or without a display, the CLI serves browser mode instead.
#pragma once

#include <ostream>
#include <string>

#include "app/api.hpp"
#include "shell/platform.hpp"

namespace ordovan::shell {

struct DesktopOptions {
  bool automation = false;  // let WebKitWebDriver drive the window
};

// Loads the window module and opens the display named by $DISPLAY or $WAYLAND_DISPLAY. False,
// with the reason in words for the user, when there is no display, the module is missing or
// unusable, or GTK cannot open the display.
bool openDisplay(std::string& reason);

// The platform a window's every request goes through, its exports' "show in folder" included:
// this machine's, or under automation the one that only records (recording_platform.hpp).
Platform& windowPlatform(bool automation);

// Opens the window (after a successful `openDisplay`) and runs until it is closed. Returns the
// process's exit status.
int runDesktop(const DesktopOptions& options, app::Api& api, std::ostream& err);

}  // namespace ordovan::shell
