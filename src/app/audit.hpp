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

namespace service {

// Every entry, ascending, or those of the matter with this id.
std::vector<AuditEntry> auditTrail(const StoreAccess& access,
                                   const std::optional<std::string>& matterId = std::nullopt);

// The chain and the stored matters checked against it.
workspace::AuditCheck verifyTrail(const StoreAccess& access);

}  // namespace service
}  // namespace ordovan::app
