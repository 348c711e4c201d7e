#include <exception>
#include <iostream>
#include <string>

#include "cli/commands.hpp"
#include "cli/interface_api.hpp"
#include "cli/workspace_access.hpp"
#include "shell/desktop/desktop.hpp"
#include "shell/platform.hpp"

namespace ordovan::cli {

int cmdWindow(const CommandArgs& argv, const GlobalOptions& global) {
  const Args a = parseArgs(argv, {kWorkspaceOption, kDeliverablesDirOption}, {"automation"});
  if (!a.positional.empty()) throw UsageError("window takes no arguments");
  if (std::string reason; !shell::openDisplay(reason)) {
    std::cerr << "ordovan: " << reason
              << ", so the interface is served in browser mode instead; "
                 "open the address below in a browser.\n";
    CommandArgs serveArgs;
    for (const std::string& arg : argv)
      if (arg != "--automation") serveArgs.push_back(arg);
    return cmdServe(serveArgs, global);
  }
  shell::DesktopOptions options;
  options.automation = a.has("automation");
  // Exports land in the platform's deliverables folder and are shown in its file manager; under
  // automation the reveal is only recorded, like every other request of the window.
  shell::Platform& platform = shell::windowPlatform(options.automation);
  const deliverables::SaveServices save{
      [&platform] { return platform.deliverablesDir(); },
      [&platform](const std::string& path) { platform.revealFile(path); }};
  return withInterfaceApi("window", a, global, save, [&](app::Api& api) {
    try {
      return shell::runDesktop(options, api, std::cerr);
    } catch (const std::exception& e) {
      throw CommandError(std::string("error while running the Tarrow shell: ") + e.what());
    }
  });
}

}  // namespace ordovan::cli
