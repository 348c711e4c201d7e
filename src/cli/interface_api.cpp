#include "cli/interface_api.hpp"

#include <iostream>
#include <utility>

#include "app/clock.hpp"
#include "cli/workspace_access.hpp"
#include "records/instant.hpp"

namespace ordovan::cli {

int withInterfaceApi(const char* command, const Args& args, const GlobalOptions& global,
                     deliverables::SaveServices save, const std::function<int(app::Api&)>& shell) {
  std::optional<workspace::Workspace> ws;
  if (auto named = args.value(kWorkspaceOption)) {
    ws = workspace::parseWorkspace(*named);
    if (!ws) throw UsageError("--workspace takes firm or sample, not '" + *named + "'");
  }
  if (auto now = args.value(kNowOption)) {
    const auto ms = parseInstantMs(*now);
    if (!ms)
      throw UsageError("--now takes an instant such as 2026-03-03T14:00:00Z, not '" + *now + "'");
    app::fixClock(*ms);
    std::cerr << "ordovan " << command << ": the clock is fixed at " << formatInstant(*ms) << "\n";
  }
  if (auto dir = args.value(kDeliverablesDirOption)) {
    if (dir->empty()) throw UsageError("--deliverables-dir needs a folder");
    save.folder = [folder = *dir] { return folder; };
  }
  app::Controller controller(locationsFor(global));
  controller.setSaveServices(std::move(save));
  app::Api api(controller);
  api.setDefaultWorkspace(ws);
  return shell(api);
}

}  // namespace ordovan::cli
