#include "cli/interface_api.hpp"

#include <iostream>
#include <utility>

#include "cli/workspace_access.hpp"
#include "records/instant.hpp"
#include "shell/private_memory.hpp"

namespace ordovan::cli {

int withInterfaceApi(const char* command, const Args& args, const GlobalOptions& global,
                     deliverables::SaveServices save, const std::function<int(app::Api&)>& shell) {
  std::optional<workspace::Workspace> ws;
  if (auto named = args.value(kWorkspaceOption)) {
    ws = workspace::parseWorkspace(*named);
    if (!ws) throw UsageError("--workspace takes firm or sample, not '" + *named + "'");
  }
  app::Environment env = interfaceEnvironment(global);
  if (global.now)
    std::cerr << "ordovan " << command << ": the clock is fixed at " << env.nowInstant() << "\n";
  if (auto dir = args.value(kDeliverablesDirOption)) {
    if (dir->empty()) throw UsageError("--deliverables-dir needs a folder");
    save.folder = [folder = *dir] { return folder; };
  }
  env.save = std::move(save);
  // The window and browser mode hold the signing secret and the store's password while they run.
  shell::keepMemoryPrivate();
  app::Controller controller(locationsFor(global), std::move(env));
  controller.keepAutomaticBackups();
  app::Api api(controller);
  api.setDefaultWorkspace(ws);
  return shell(api);
}

}  // namespace ordovan::cli
