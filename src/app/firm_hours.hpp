// The firm's office hours, by which the morning list marks the calls that came in after hours:
// kept in the workspace's meta (key `firmHours`), beside the firm profile and not in it, so the
// profile's record stays as it is. Monday to Friday, whole hours in the firm's own zone.
#pragma once

#include <string>

#include "app/export.hpp"
#include "records/json.hpp"

namespace ordovan::app {

struct FirmHours {
  int opens = 9;    // the hour the office opens (when the next business morning begins)
  int closes = 17;  // the hour it closes; a call at closes:00 is after hours
  bool operator==(const FirmHours&) const = default;
};

inline constexpr const char* kFirmHoursKey = "firmHours";

// {opens, closes}; a stored value that is not a pair of hours with opens before closes reads as
// the default.
Json firmHoursJson(const FirmHours& hours);
FirmHours firmHoursFromJson(const Json& j);

// "9 AM to 5 PM, Monday to Friday"
std::string firmHoursLine(const FirmHours& hours);

namespace service {

FirmHours firmHours(const StoreAccess& access);
// Throws OperationError(invalid) unless 0 <= opens < closes <= 24.
FirmHours saveFirmHours(const StoreAccess& access, const FirmHours& hours);

}  // namespace service

}  // namespace ordovan::app
