#include <iostream>

#include "app/workspace_service.hpp"
#include "cli/command_environment.hpp"
#include "cli/commands.hpp"
#include "cli/workspace_access.hpp"

namespace ordovan::cli {

int cmdExport(const CommandArgs& argv, const GlobalOptions& global) {
  const Args a = parseArgs(argv, {kWorkspaceOption, "out"}, {"all"});
  app::Environment env = commandEnvironment(global);
  const bool all = a.has("all");
  if (all && !a.positional.empty()) throw UsageError("--all takes no matter");
  if (!all && a.positional.size() != 1)
    throw UsageError("expected one matter number or id, or --all");
  if (auto out = a.value("out"); out && out->empty()) throw UsageError("--out needs a folder");
  // A bundle is a file saved into a folder; "-" (standard output elsewhere) would become one.
  if (a.value("out") == std::optional<std::string>("-"))
    throw UsageError("--out takes a folder; a bundle is not written to standard output");

  OpenWorkspace open = openForCommand(a, global);
  if (auto out = a.value("out")) env.save.folder = [dir = *out] { return dir; };
  const app::StoreAccess access = app::service::directAccess(open.store);

  std::string path;
  try {
    if (all) {
      path = app::service::exportAllMatters(env, access, open.firm).path;
    } else {
      const std::string& wanted = a.positional.front();
      const auto saved = app::service::exportMatter(
          env, access, wanted, app::service::MatterName::idOrNumber, open.firm);
      if (!saved) throw CommandError("No matter " + wanted + " in this workspace.");
      path = saved->path;
    }
  } catch (const CommandError&) {
    throw;
  } catch (const std::exception& e) {
    throw CommandError(std::string("the export failed: ") + e.what());
  }
  std::cout << path << "\n";
  return 0;
}

}  // namespace ordovan::cli
