#include "app/firm_hours.hpp"

#include "app/workspace_service.hpp"
#include "text/calendar.hpp"

namespace ordovan::app {

namespace {

bool usable(const FirmHours& h) {
  return h.opens >= 0 && h.opens < h.closes && h.closes <= 24;
}

// "9 AM", "12 PM", "midnight" for 24.
std::string hourText(int hour) {
  if (hour == 0 || hour == 24) return "midnight";
  if (hour == 12) return "noon";
  return std::to_string(hour % 12 == 0 ? 12 : hour % 12) + (hour < 12 ? " AM" : " PM");
}

}  // namespace

Json firmHoursJson(const FirmHours& hours) {
  return Json{{"opens", hours.opens}, {"closes", hours.closes}};
}

FirmHours firmHoursFromJson(const Json& j) {
  if (!j.is_object()) return {};
  const auto hour = [&](const char* name) -> std::optional<int> {
    const auto it = j.find(name);
    if (it == j.end() || !it->is_number_integer()) return std::nullopt;
    const auto v = it->get<long long>();
    if (v < 0 || v > 24) return std::nullopt;
    return static_cast<int>(v);
  };
  const auto opens = hour("opens");
  const auto closes = hour("closes");
  if (!opens || !closes) return {};
  const FirmHours h{*opens, *closes};
  return usable(h) ? h : FirmHours{};
}

std::string firmHoursLine(const FirmHours& hours) {
  return hourText(hours.opens) + " to " + hourText(hours.closes) + ", Monday to Friday";
}

namespace service {

FirmHours firmHours(const StoreAccess& access) {
  return inStore(access, [](workspace::WorkspaceStore& store) {
    const auto stored = store.getMeta(kFirmHoursKey);
    return stored ? firmHoursFromJson(*stored) : FirmHours{};
  });
}

FirmHours saveFirmHours(const StoreAccess& access, const FirmHours& hours) {
  if (!usable(hours))
    throw OperationError(OperationError::Kind::invalid,
                         "The office opens before it closes, between midnight and midnight.");
  inStore(access, [&](workspace::WorkspaceStore& store) {
    store.setMeta(kFirmHoursKey, firmHoursJson(hours));
    return 0;
  });
  return hours;
}

}  // namespace service

}  // namespace ordovan::app
