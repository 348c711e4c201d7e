#include <iostream>

#include "app/audit.hpp"
#include "cli/commands.hpp"
#include "cli/workspace_access.hpp"
#include "records/json.hpp"

namespace ordovan::cli {

namespace {

// "12  2026-06-12T12:00:00.000Z  Dana Reyes @ desk-2  m_x  status: Status: engaged"
void printEntry(const AuditEntry& e) {
  std::cout << e.seq << "  " << e.at << "  " << (e.person.empty() ? "(nobody named)" : e.person)
            << " @ " << e.desk << "  " << (e.matter.empty() ? "(workspace)" : e.matter) << "  "
            << e.change;
  if (!e.what.empty()) std::cout << ": " << e.what;
  std::cout << "\n";
}

}  // namespace

int cmdAudit(const CommandArgs& argv, const GlobalOptions& global) {
  const Args a = parseArgs(argv, {kWorkspaceOption}, {"json"});
  if (a.positional.size() > 1) throw UsageError("expected at most one matter, or verify");
  OpenWorkspace open = openForCommand(a, global);
  const app::StoreAccess access = app::service::directAccess(open.store);
  if (!a.positional.empty() && a.positional.front() == "verify") {
    if (a.has("json")) throw UsageError("verify takes no --json");
    const workspace::AuditCheck check = app::service::verifyTrail(access);
    if (check.failedSeq) {
      std::cout << "The audit trail fails at entry " << *check.failedSeq << ": " << check.failure
                << "\n";
      return 1;
    }
    std::cout << "The audit trail's " << check.entries
              << (check.entries == 1 ? " entry holds" : " entries hold")
              << " together, and every matter matches its last entry.\n";
    return 0;
  }
  std::optional<std::string> matterId;
  if (!a.positional.empty()) {
    const auto m = app::service::findMatter(access, a.positional.front(),
                                            app::service::MatterName::idOrNumber);
    if (!m) throw CommandError("No matter " + a.positional.front() + " in this workspace.");
    matterId = m->id;
  }
  const std::vector<AuditEntry> entries = app::service::auditTrail(access, matterId);
  if (a.has("json")) {
    Json list = Json::array();
    for (const AuditEntry& e : entries) list.push_back(app::auditEntryJson(e));
    std::cout << dumpJson(list) << "\n";
    return 0;
  }
  for (const AuditEntry& e : entries) printEntry(e);
  return 0;
}

}  // namespace ordovan::cli
