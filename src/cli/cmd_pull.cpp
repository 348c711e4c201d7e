#include <iostream>

#include "app/settings_view.hpp"
#include "app/workspace_service.hpp"
#include "cli/command_environment.hpp"
#include "cli/commands.hpp"
#include "cli/workspace_access.hpp"
#include "workspace/pull.hpp"

namespace ordovan::cli {

int cmdPull(const CommandArgs& argv, const GlobalOptions& global) {
  const Args a = parseArgs(argv, {kWorkspaceOption}, {"retry"});
  const app::Environment env = commandEnvironment(global);
  if (!a.positional.empty()) throw UsageError("pull takes no arguments");
  OpenWorkspace open = openForCommand(a, global);
  const workspace::Workspace ws = open.store.workspace();
  if (ws == workspace::Workspace::sample) throw CommandError(app::kSampleLineNote);
  if (!workspace::pullConfigured(ws, open.firm)) {
    throw CommandError(
        "The intake line is not connected: set the firm key and the signing secret "
        "with `ordovan firm --firm-key KEY --secret-stdin`.");
  }
  if (a.has("retry")) {
    // The calls kept aside, tried again without asking the line.
    const workspace::PullResult r =
        app::service::retrySetAside(env, app::service::directAccess(open.store), open.firm);
    for (const Matter& m : r.added) std::cout << "  " << m.no << " · " << m.title << "\n";
    if (r.toast) {
      std::cerr << "ordovan: " << *r.toast << "\n";
      if (!r.detail.empty()) std::cerr << "ordovan: " << r.detail << "\n";
      return 1;
    }
    std::cout << workspace::retriedMessage(r) << "\n";
    return r.setAside.empty() ? 0 : 1;
  }
  const workspace::PullResult r =
      app::service::pull(env, app::service::directAccess(open.store), ws, open.firm);

  if (r.sinceMessage) std::cout << *r.sinceMessage << "\n";
  for (const Matter& m : r.added) std::cout << "  " << m.no << " · " << m.title << "\n";
  if (!r.setAside.empty()) std::cout << workspace::setAsideMessage(r.setAside) << "\n";
  if (r.toast) {
    // The application's message, then what went wrong underneath (a refused address, say);
    // neither ever holds the secret.
    std::cerr << "ordovan: " << *r.toast << "\n";
    if (!r.detail.empty()) std::cerr << "ordovan: " << r.detail << "\n";
    return 1;
  }
  if (r.added.empty() && r.setAside.empty()) std::cout << "Nothing new on the intake line.\n";
  return 0;
}

}  // namespace ordovan::cli
