#include <iostream>

#include "app/morning_list.hpp"
#include "cli/command_environment.hpp"
#include "cli/commands.hpp"
#include "cli/workspace_access.hpp"
#include "records/json.hpp"

namespace ordovan::cli {

int cmdDigest(const CommandArgs& argv, const GlobalOptions& global) {
  const Args a = parseArgs(argv, {kWorkspaceOption, "since"}, {"json"});
  const app::Environment env = commandEnvironment(global);
  if (!a.positional.empty()) throw UsageError("digest takes no matter");
  OpenWorkspace open = openForCommand(a, global);
  app::service::MorningList list;
  try {
    list = app::service::morningList(env, app::service::directAccess(open.store), open.firm,
                                     a.value("since"));
  } catch (const app::OperationError& e) {
    throw UsageError(e.what());
  }
  if (a.has("json")) {
    Json items = Json::array();
    for (const auto& item : list.items) {
      Json j = Json::object();
      j["id"] = item.id;
      j["no"] = item.no;
      j["title"] = item.title;
      j["priority"] = app::service::priorityKey(item.priority);
      j["reason"] = item.reason;
      if (!item.calledAt.empty()) j["calledAt"] = item.calledAt;
      if (item.afterHours) j["afterHours"] = true;
      items.push_back(std::move(j));
    }
    Json out = Json::object();
    out["since"] = list.since;
    out["matters"] = std::move(items);
    std::cout << out.dump(2) << "\n";
    return 0;
  }
  const std::size_t n = list.items.size();
  std::cout << n << (n == 1 ? " new matter" : " new matters") << " since " << list.since
            << (n == 0 ? ".\n" : ", most pressing first:\n");
  std::size_t i = 0;
  for (const auto& item : list.items) {
    std::cout << ++i << ". " << item.no << " " << item.title;
    if (!item.calledAt.empty())
      std::cout << " · called " << item.calledAt << (item.afterHours ? ", after hours" : "");
    std::cout << "\n   " << app::service::priorityLabel(item.priority) << ": " << item.reason
              << "\n";
  }
  return 0;
}

}  // namespace ordovan::cli
