#include "app/audit.hpp"

#include "app/view_text.hpp"
#include "text/calendar.hpp"

namespace ordovan::app {

Json auditEntryJson(const AuditEntry& e) {
  return Json::parse(auditLine(e));
}

Json historyView(const std::vector<AuditEntry>& entries, const std::string& localZone) {
  Json list = Json::array();
  for (auto e = entries.rbegin(); e != entries.rend(); ++e) {
    std::string when = e->at;
    try {
      const auto p = zoned(e->at, localZone);
      when = monthDay(p.date) + ", " + text::timeOfDay(p.hour, p.minute);
    } catch (const std::exception&) {
      // An entry's instant that cannot be placed is shown as stored.
    }
    list.push_back(Json{{"seq", e->seq},
                        {"when", when},
                        {"person", e->person},
                        {"desk", e->desk},
                        {"change", e->change},
                        {"what", e->what}});
  }
  return list;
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
