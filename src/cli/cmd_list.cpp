#include <iostream>

#include "cli/commands.hpp"
#include "cli/workspace_access.hpp"
#include "records/json.hpp"
#include "records/tables.hpp"

namespace ordovan::cli {

int cmdList(const CommandArgs& argv, const GlobalOptions& global) {
  const Args a = parseArgs(argv, {kWorkspaceOption}, {"json"});
  if (!a.positional.empty()) throw UsageError("list takes no arguments");
  OpenWorkspace open = openForCommand(a, global);
  const std::vector<workspace::MatterSummary> list =
      app::service::newestFirst(app::service::directAccess(open.store));

  if (a.has("json")) {
    Json out = Json::array();
    for (const auto& s : list) {
      out.push_back(Json{{"id", s.id},
                         {"no", s.no},
                         {"title", s.title},
                         {"status", s.status},
                         {"createdAt", s.createdAt}});
    }
    std::cout << dumpJson(out) << "\n";
    return 0;
  }
  for (const auto& s : list) {
    const std::string_view label = statusLabel(s.status);
    std::cout << s.no << " · " << s.title << " · "
              << (label.empty() ? std::string_view(s.status) : label) << "\n";
  }
  return 0;
}

}  // namespace ordovan::cli
