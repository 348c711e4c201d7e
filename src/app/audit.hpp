// The audit trail as the front ends read it: the entries of the workspace or one matter, their
// JSON form (the form of a bundle's audit.jsonl lines), and the check of the whole trail.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/workspace_service.hpp"
#include "records/audit_trail.hpp"
#include "records/json.hpp"
#include "workspace/store.hpp"

namespace ordovan::app {

Json auditEntryJson(const AuditEntry& e);

// The matter screen's "History": the matter's entries, newest first, each `{seq, when (in the
// computer's zone, "Jun 9, 9:07 PM"), person, desk, change, what}`.
Json historyView(const std::vector<AuditEntry>& entries, const std::string& localZone);

namespace service {

// Every entry, ascending, or those of the matter with this id.
std::vector<AuditEntry> auditTrail(const StoreAccess& access,
                                   const std::optional<std::string>& matterId = std::nullopt);

// The chain and the stored matters checked against it.
workspace::AuditCheck verifyTrail(const StoreAccess& access);

}  // namespace service
}  // namespace ordovan::app
