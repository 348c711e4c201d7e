// The seam between the executable and the window module (ordovan-window.so). GTK and WebKit are
// loaded with the module, only when a window opens, so every other command starts like a small
// program. The module depends on nothing of the executable's code: whatever it needs from the
// application (answers to the page, the link rule, the system's handlers, the icons) it asks the
// host object it is handed. Both sides are built together; the ABI number guards against a
// module left behind by another build.
#pragma once

#include <string>

#include "shell/bridge/shell_ops.hpp"
#include "shell/desktop/desktop.hpp"
#include "shell/desktop/scheme.hpp"

namespace ordovan::shell {

// Raised whenever the host interface or the entry table changes shape.
inline constexpr int kWindowModuleAbi = 3;
inline constexpr const char* kWindowModuleFile = "ordovan-window.so";
inline constexpr const char* kWindowModuleEntry = "ordovan_window_module";

// The executable's side, called from the window's main loop and from GLib's worker threads
// (`answer` only); it must not throw.
class WindowHost {
 public:
  virtual ~WindowHost() = default;
  // Taken by value: a request moved in hands its upload on without a copy.
  virtual SchemeResponse answer(SchemeRequest request) = 0;
  virtual bool carriesBody(const std::string& path) = 0;
  virtual bool isExternalAddress(const std::string& address) = 0;
  virtual bool opensExternally(const std::string& address, const LinkClick& click) = 0;
  virtual void openAddress(const std::string& address) = 0;
  // True when `address` names one of the interface's own documents (the quick-start guide),
  // which the host has then written to the cache folder and handed to the default handler.
  virtual bool openDocument(const std::string& address) = 0;
  // An embedded file's bytes (the window's icons); empty when there is none.
  virtual std::string asset(const std::string& path) = 0;
};

struct WindowModule {
  int abi;
  // True when $DISPLAY or $WAYLAND_DISPLAY names a display and GTK can open it.
  bool (*openDisplay)();
  // Opens the window (after a successful openDisplay) and runs until it is closed; the exit status.
  int (*run)(const DesktopOptions& options, WindowHost& host);
};

// The module's one exported symbol.
using WindowModuleEntry = const WindowModule* (*)();

}  // namespace ordovan::shell
