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

// The firm's hours, in its own zone: Monday to Friday from 9 AM (when the next business morning
// begins) to 5 PM.
inline constexpr int kOfficeOpensHour = 9;
inline constexpr int kOfficeClosesHour = 17;

enum class MorningPriority { urgent, deadlineWithin14, deadlineWithin30, callbackToday, later };

// "urgent", "deadline-14", "deadline-30", "callback-today", "later".
const char* priorityKey(MorningPriority p);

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

// The matters created after `since` and by the present (without one, after the workspace's last
// opening, else in the day before now), in priority order; within a priority the nearest deadline
// first, then the calls in the order they came. Days are counted from today in the firm's zone at
// the environment's present. An unusable `since` throws OperationError(invalid).
MorningList morningList(const Environment& env, const StoreAccess& access, const Firm& firm,
                        const std::optional<std::string>& since);

}  // namespace ordovan::app::service
