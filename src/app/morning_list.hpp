// The morning list: the matters that came in since the firm last looked, ordered by what to do
// first (urgent escalations, then deadlines within 14 and within 30 days, then callbacks due
// today, then the rest), each with the reason it stands where it does, and the calls that came
// in outside the firm's hours marked.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/environment.hpp"
#include "app/export.hpp"
#include "records/records.hpp"

namespace ordovan::app::service {

enum class MorningPriority { urgent, deadlineWithin14, deadlineWithin30, callbackToday, later };

// "urgent", "deadline-14", "deadline-30", "callback-today", "later".
const char* priorityKey(MorningPriority p);
// "Urgent", "Deadline within 14 days", "Deadline within 30 days", "Call back today", "Later".
const char* priorityLabel(MorningPriority p);

struct MorningItem {
  std::string id, no, title;
  MorningPriority priority = MorningPriority::later;
  std::string reason;
  std::string calledAt;     // the call's start, as "Mon, Mar 9, 9:12 PM" in the firm's zone
  bool afterHours = false;  // the call came in outside the firm's hours
};

struct MorningList {
  std::string since;  // the instant the list starts after
  std::vector<MorningItem> items;
};

// A desktop notification for a new matter with an urgent escalation.
struct MorningNotice {
  std::string id;  // the matter's
  std::string title, body;
};

// The urgent items of `list` not given a notice before in this workspace, each recorded now as
// given (meta `urgentNoticed`), so that a matter is announced once, however often the list is made.
std::vector<MorningNotice> takeUrgentNotices(const StoreAccess& access, const MorningList& list);

// The matters created after `since` and by the present (calls outside the firm's hours, as kept
// in app/firm_hours, marked) (without one, after the workspace's last
// opening, else in the day before now), in priority order; within a priority the nearest deadline
// first, then the calls in the order they came. Days are counted from today in the firm's zone at
// the environment's present. An unusable `since` throws OperationError(invalid).
MorningList morningList(const Environment& env, const StoreAccess& access, const Firm& firm,
                        const std::optional<std::string>& since);

}  // namespace ordovan::app::service
