// The operating-system services the desktop window offers the interface, behind one seam so that
// another platform's port replaces one file: the documents folder, revealing a file in the file
// manager, opening an address or a file with the system's default handler, and a desktop
// notification.
#pragma once

#include <string>

namespace ordovan::shell {

// An operation's outcome: ok, or the system's own error text.
struct PlatformStatus {
  bool ok = true;
  std::string error;
};

class Platform {
 public:
  virtual ~Platform() = default;
  // The folder exported files go to (documents folder + "Ordovan"), created on every call.
  // Throws std::exception with the system's error text.
  virtual std::string deliverablesDir() = 0;
  // Shows the folder that holds `path` in the file manager, the file selected where possible.
  virtual PlatformStatus revealFile(const std::string& path) = 0;
  // Hands `address` to the system's default handler (browser, mail program, dialler).
  virtual PlatformStatus openAddress(const std::string& address) = 0;
  // Hands a file this program wrote (the quick-start guide in the cache folder) to the system's
  // default handler for its type.
  virtual PlatformStatus openFile(const std::string& path) = 0;
  // Shows a desktop notification; a second one with the same `id` replaces the first. Without a
  // notification service, the status says so.
  virtual PlatformStatus notify(const std::string& id, const std::string& title,
                                const std::string& body) {
    (void)id;
    (void)title;
    (void)body;
    return {false, "Desktop notifications are not available"};
  }
};

// This machine's implementation (XDG folders, D-Bus FileManager1 / xdg-open, GIO).
Platform& systemPlatform();

}  // namespace ordovan::shell
