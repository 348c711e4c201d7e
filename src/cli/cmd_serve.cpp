#include <iostream>

#include "app/api.hpp"
#include "app/clock.hpp"
#include "cli/commands.hpp"
#include "cli/workspace_access.hpp"
#include "records/instant.hpp"
#include "shell/assets/embedded_source.hpp"
#include "shell/serve.hpp"

namespace ordovan::cli {

int cmdServe(const CommandArgs& argv, const GlobalOptions& global) {
  const Args a = parseArgs(argv, {"port", kWorkspaceOption, "now", "deliverables-dir"}, {});
  if (!a.positional.empty()) throw UsageError("serve takes no arguments");
  shell::ServeOptions options;
  if (auto port = a.value("port")) {
    try {
      std::size_t used = 0;
      options.port = std::stoi(*port, &used);
      if (used != port->size() || options.port < 0 || options.port > 65535) throw std::invalid_argument(*port);
    } catch (const std::exception&) {
      throw UsageError("--port takes a number from 0 to 65535, not '" + *port + "'");
    }
  }
  std::optional<workspace::Workspace> ws;
  if (auto named = a.value(kWorkspaceOption)) {
    ws = workspace::parseWorkspace(*named);
    if (!ws) throw UsageError("--workspace takes firm or sample, not '" + *named + "'");
  }
  if (auto now = a.value("now")) {
    const auto ms = parseInstantMs(*now);
    if (!ms) throw UsageError("--now takes an instant such as 2026-03-03T14:00:00Z, not '" + *now + "'");
    app::fixClock(*ms);
    std::cerr << "ordovan serve: the clock is fixed at " << formatInstant(*ms) << "\n";
  }
  app::Controller controller(locationsFor(global));
  if (auto dir = a.value("deliverables-dir")) {
    if (dir->empty()) throw UsageError("--deliverables-dir needs a folder");
    controller.setSaveServices({[folder = *dir] { return folder; }, {}});
  }
  app::Api api(controller);
  api.setDefaultWorkspace(ws);
  return shell::serve(options, api, shell::embeddedAssets(), std::cout, std::cerr);
}

}  // namespace ordovan::cli
