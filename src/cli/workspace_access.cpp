#include "cli/workspace_access.hpp"

#include <iostream>

#include "workspace/settings_store.hpp"

namespace ordovan::cli {

workspace::Locations locationsFor(const GlobalOptions& global) {
  workspace::Locations where = workspace::resolveLocations(global.dataDir, workspace::currentEnvironment());
  if (global.store) where.firmStore = global.store->empty() ? std::nullopt : global.store;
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
  const workspace::SettingsStore settings(where.settings());
  if (auto remembered = settings.get(workspace::kWorkspaceSettingKey)) {
    if (auto ws = workspace::parseWorkspace(*remembered)) return *ws;
  }
  return workspace::Workspace::firm;
}

OpenWorkspace openForCommand(const Args& args, const GlobalOptions& global) {
  const workspace::Locations where = locationsFor(global);
  const workspace::Workspace ws = chooseWorkspace(args, where);
  workspace::WorkspaceStore store = workspace::WorkspaceStore::open(where, ws);
  Firm firm = workspace::prepareWorkspace(store);
  return OpenWorkspace{std::move(store), std::move(firm)};
}

}  // namespace ordovan::cli
