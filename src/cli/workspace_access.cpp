#include "cli/workspace_access.hpp"

#include <iostream>

#include "cli/command_environment.hpp"
#include "workspace/settings_store.hpp"

namespace ordovan::cli {

workspace::Locations locationsFor(const GlobalOptions& global) {
  workspace::Locations where =
      workspace::resolveLocations(global.dataDir, workspace::currentEnvironment());
  // An empty --store names this computer's file, before any store saved in Settings.
  if (global.store) where.firmStore = global.store;
  if (!where.settingsDir.empty()) {
    if (auto problem = workspace::moveFormerSealingKey(where.settingsDir, where.configDir))
      std::cerr << "ordovan: " << *problem << "\n";
  }
  return where;
}

workspace::Workspace chooseWorkspace(const Args& args, const workspace::Locations& where) {
  if (auto named = args.value(kWorkspaceOption)) {
    if (auto ws = workspace::parseWorkspace(*named)) return *ws;
    throw UsageError("--workspace takes firm or sample, not '" + *named + "'");
  }
  return app::service::rememberedWorkspace(where);
}

OpenWorkspace openForCommand(const Args& args, const GlobalOptions& global) {
  const workspace::Locations where = locationsFor(global);
  return app::service::openWorkspace(where, chooseWorkspace(args, where),
                                     commandEnvironment(global));
}

}  // namespace ordovan::cli
