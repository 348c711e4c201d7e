#include "app/audit.hpp"

namespace ordovan::app {

Json auditEntryJson(const AuditEntry& e) {
  return Json::parse(auditLine(e));
}

namespace service {

std::vector<AuditEntry> auditTrail(const StoreAccess& access,
                                   const std::optional<std::string>& matterId) {
  return inStore(access, [&](workspace::WorkspaceStore& store) {
    if (matterId) return store.auditEntries(std::string_view(*matterId));
    return store.auditEntries();
  });
}

workspace::AuditCheck verifyTrail(const StoreAccess& access) {
  return inStore(access,
                 [](workspace::WorkspaceStore& store) { return workspace::verifyAudit(store); });
}

}  // namespace service
}  // namespace ordovan::app
