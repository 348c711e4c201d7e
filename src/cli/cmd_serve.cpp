#include <iostream>

#include "cli/commands.hpp"
#include "cli/interface_api.hpp"
#include "cli/workspace_access.hpp"
#include "shell/assets/embedded_source.hpp"
#include "shell/serve.hpp"
#include "shell/server_stop.hpp"

namespace ordovan::cli {

int cmdServe(const CommandArgs& argv, const GlobalOptions& global) {
  const Args a = parseArgs(argv, {"port", kWorkspaceOption, kDeliverablesDirOption}, {});
  if (!a.positional.empty()) throw UsageError("serve takes no arguments");
  shell::ServeOptions options;
  if (auto port = a.value("port")) {
    const auto parsed = shell::parsePort(*port);
    if (!parsed) throw UsageError("--port takes a number from 0 to 65535, not '" + *port + "'");
    options.port = *parsed;
  }
  return withInterfaceApi(
      "serve", a, global, deliverables::defaultSaveServices(), [&](app::Api& api) {
        return shell::serve(options, api, shell::embeddedAssets(), std::cout, std::cerr);
      });
}

}  // namespace ordovan::cli
