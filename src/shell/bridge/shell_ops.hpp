// The operations the desktop window grants the interface, as one table: `deliverables_dir`,
// opening an address of an allowed scheme, revealing a saved file and a desktop notification. Every
// other name is refused. Also the link rule: which clicks leave the window for the system's default
// handler.
#pragma once

#include <string>
#include <string_view>

#include "shell/platform.hpp"

namespace ordovan::shell {

struct ShellAnswer {
  int status = 200;
  std::string json;  // {"value": ...} or {"error": "..."}
};

// Runs operation `name` with its JSON arguments. Never throws.
ShellAnswer runShellOperation(std::string_view name, std::string_view jsonArgs, Platform& platform);

// Web addresses (http, https) and the mailto and tel schemes; the scheme compared without case.
bool isExternalAddress(std::string_view address);

struct LinkClick {
  bool opensNewWindow = false;  // target=_blank, window.open
  int button = 1;               // 1 main, 2 middle, 3 secondary; 0 for a scripted open
  bool ctrl = false;
  bool shift = false;
  bool alt = false;
  bool super = false;  // the system key
};

// True when the click goes to the system's default handler instead of the window.
bool opensExternally(std::string_view address, const LinkClick& click);

}  // namespace ordovan::shell
