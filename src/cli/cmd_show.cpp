#include <iostream>

#include "cli/commands.hpp"
#include "cli/workspace_access.hpp"
#include "records/json.hpp"

namespace ordovan::cli {

int cmdShow(const CommandArgs& argv, const GlobalOptions& global) {
  const Args a = parseArgs(argv, {kWorkspaceOption}, {});
  if (a.positional.size() != 1) throw UsageError("expected one matter number or id");
  const std::string& wanted = a.positional.front();
  OpenWorkspace open = openForCommand(a, global);
  const auto m = app::service::findMatter(app::service::directAccess(open.store), wanted,
                                          app::service::MatterName::idOrNumber);
  if (!m) throw CommandError("No matter " + wanted + " in this workspace.");
  std::cout << dumpJson(toJson(*m)) << "\n";
  return 0;
}

}  // namespace ordovan::cli
