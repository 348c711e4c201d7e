// Stands in for the window on builds without WebKitGTK 4.1: the CLI then serves browser mode.
#include "shell/desktop/desktop.hpp"

namespace ordovan::shell {

bool desktopBuilt() { return false; }

bool openDisplay() { return false; }

int runDesktop(const DesktopOptions&, app::Api&, std::ostream& err) {
  err << "ordovan: this build has no desktop window (WebKitGTK 4.1 was not found)\n";
  return 1;
}

}  // namespace ordovan::shell
