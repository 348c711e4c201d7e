// The docket: what leaves Ordovan for the attorney's own calendar, the open matters' candidate
// deadlines and next actions as an iCalendar file (the morning list is in app/morning_list).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/environment.hpp"
#include "app/export.hpp"
#include "app/workspace_service.hpp"
#include "records/records.hpp"

namespace ordovan::app::service {

// A matter still being worked: not closed, declined or referred out.
bool openForDocket(std::string_view status);

struct DocketCalendar {
  std::string text;  // the .ics file
  int matters = 0;   // the matters that gave events
  int events = 0;
};

// The calendar of the matter `wanted` names, or, without one, of every open matter (read one
// at a time). Nothing when no matter has that name; a matter that is not open throws
// OperationError(invalid), since its dates are left out of the docket. Stamped at the
// environment's present.
std::optional<DocketCalendar> docketCalendar(const Environment& env, const StoreAccess& access,
                                             const std::optional<std::string>& wanted,
                                             MatterName name);

// A calendar file saved into the deliverables folder, with the environment's save services (and
// their reveal).
struct DocketSaved {
  std::string path;
  int events = 0;
};

// "Add to calendar": the one deadline `deadlineId` of the matter, as its own file
// "<no> <title head> — <deadline title>.ics" in the matter's subfolder; its event is the one the
// docket gives that deadline, so a calendar holding both keeps one. Nothing when no matter has
// that name; an unknown deadline or a matter that is not open throws OperationError(invalid).
std::optional<DocketSaved> saveDeadlineCalendar(const Environment& env, const StoreAccess& access,
                                                const std::string& wanted, MatterName name,
                                                const std::string& deadlineId);

// "Export the docket": every open matter's events in "<firm name> — docket.ics", directly in
// the deliverables folder; exporting again replaces the file, and its events keep their UIDs.
DocketSaved saveDocketCalendar(const Environment& env, const StoreAccess& access, const Firm& firm);

}  // namespace ordovan::app::service
