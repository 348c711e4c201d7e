#include <iostream>

#include "app/check_name.hpp"
#include "cli/commands.hpp"
#include "cli/workspace_access.hpp"
#include "records/tables.hpp"
#include "text/number_text.hpp"

namespace ordovan::cli {

int cmdCheckName(const CommandArgs& argv, const GlobalOptions& global) {
  const Args a = parseArgs(argv, {"phone", "email", kWorkspaceOption}, {"json"});
  if (a.positional.size() > 1) throw UsageError("expected one name (quote a name with spaces)");
  const std::string name = a.positional.empty() ? std::string() : a.positional.front();
  OpenWorkspace open = openForCommand(a, global);
  app::NameCheck check;
  try {
    check = app::checkName(open.store, name, a.value("phone"), a.value("email"));
  } catch (const app::NameCheckError& e) {
    throw UsageError(e.what());
  }
  if (a.has("json")) {
    std::cout << dumpJson(app::toJson(check)) << "\n";
    return 0;
  }
  if (auto none = app::noMatchLine(check)) {
    std::cout << *none << "\n";
    return 0;
  }
  for (const app::NameCheckHit& h : check.hits) {
    const std::string_view label = statusLabel(h.status);
    std::cout << h.matterNo << " · " << h.title << " · "
              << (label.empty() ? std::string_view(h.status) : label) << " · " << h.party << " ("
              << h.role << ", " << h.side << ") · " << h.basis << " " << text::numberToText(h.score)
              << "\n    " << h.reason << "\n";
    if (h.prospect) std::cout << "    " << *h.prospect << "\n";
  }
  return 0;
}

}  // namespace ordovan::cli
