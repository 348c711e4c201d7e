// POSIX TZ rules ("EST5EDT,M3.2.0,M11.1.0", "UTC0", "<+0330>-3:30"), the form the TZ variable
// may give the computer's zone in, read by date/tz's Posix::time_zone. The interface holds only
// plain numbers: the library's header is compiled in a unit of its own (see CMakeLists.txt).
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

namespace ordovan::text {

class PosixZone {
 public:
  // Nothing for a text that is not a rule with a standard offset.
  static std::shared_ptr<const PosixZone> parse(std::string_view rule);
  virtual ~PosixZone() = default;
  // The wall-clock milliseconds (since the epoch, as if UTC) of an instant in the zone.
  virtual std::int64_t toLocalMs(std::int64_t sysMs) const = 0;
  // The instant of a wall-clock time: the earlier of two; for a skipped time the change itself.
  virtual std::int64_t toSysMs(std::int64_t localMs) const = 0;
};

}  // namespace ordovan::text
