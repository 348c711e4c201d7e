#include <functional>
#include <iostream>

#include "app/clock.hpp"
#include "app/export.hpp"
#include "cli/commands.hpp"
#include "cli/workspace_access.hpp"
#include "deliverables/deliverables_dir.hpp"
#include "records/instant.hpp"

namespace ordovan::cli {

int cmdExport(const CommandArgs& argv, const GlobalOptions& global) {
  const Args a = parseArgs(argv, {kWorkspaceOption, "out"}, {"all"});
  const bool all = a.has("all");
  if (all && !a.positional.empty()) throw UsageError("--all takes no matter");
  if (!all && a.positional.size() != 1) throw UsageError("expected one matter number or id, or --all");
  if (auto out = a.value("out"); out && out->empty()) throw UsageError("--out needs a folder");

  OpenWorkspace open = openForCommand(a, global);
  deliverables::SaveServices services;
  if (auto out = a.value("out")) {
    services.folder = [dir = *out] { return dir; };
  } else {
    services.folder = [] { return deliverables::deliverablesDir(); };
  }
  const deliverables::BlobReader readBlob =
      app::storeBlobReader([&](const std::function<void(workspace::WorkspaceStore&)>& body) { body(open.store); });

  const std::int64_t ms = app::nowMs();
  std::string path;
  try {
    if (all) {
      const app::MatterFeed feed = app::storeMatterFeed(
          [&](const std::function<void(workspace::WorkspaceStore&)>& body) { body(open.store); });
      path = app::saveAllMattersBundle(feed, open.firm, readBlob, services, ms).path;
    } else {
      const std::string& wanted = a.positional.front();
      const auto m = open.store.findMatter(wanted);
      if (!m) throw CommandError("No matter " + wanted + " in this workspace.");
      path = app::saveMatterBundle(*m, open.firm, readBlob, services, ms);
      // The export is recorded on the matter as stored now, as the application records it.
      const std::string at = formatInstant(ms);
      open.store.updateMatter(m->id, [&](Matter stored) { return app::withExportRecorded(std::move(stored), ms, at); });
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
