#include <iostream>

#include "app/clock.hpp"
#include "app/identity.hpp"
#include "cli/commands.hpp"
#include "cli/workspace_access.hpp"
#include "workspace/pull.hpp"

namespace ordovan::cli {

int cmdPull(const CommandArgs& argv, const GlobalOptions& global) {
  const Args a = parseArgs(argv, {kWorkspaceOption}, {});
  if (!a.positional.empty()) throw UsageError("pull takes no arguments");
  OpenWorkspace open = openForCommand(a, global);
  if (open.store.workspace() == workspace::Workspace::sample) {
    throw CommandError("The sample workspace is not connected to a phone line.");
  }
  const IntakeLine line = open.firm.intakeLine.value_or(IntakeLine{});
  if (line.firmKey.empty() || line.secret.empty()) {
    throw CommandError("The intake line is not connected: set the firm key and the signing secret "
                       "with `ordovan firm --firm-key KEY --secret-stdin`.");
  }
  const std::string base = app::appUrl();
  workspace::PullOptions options;
  options.baseUrl = base;
  const workspace::PullResult r = workspace::pullInbox(open.store, open.firm, options, app::nowMs());

  if (r.sinceMessage) std::cout << *r.sinceMessage << "\n";
  for (const Matter& m : r.added) std::cout << "  " << m.no << " · " << m.title << "\n";
  if (r.toast) {
    // The application's message, then what went wrong underneath (a refused address, say);
    // neither ever holds the secret.
    std::cerr << "ordovan: " << *r.toast << "\n";
    if (!r.detail.empty()) std::cerr << "ordovan: " << r.detail << "\n";
    return 1;
  }
  if (r.added.empty()) std::cout << "Nothing new on the intake line.\n";
  return 0;
}

}  // namespace ordovan::cli
