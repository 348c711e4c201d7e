// The computer's own time zone, read as every other program on the machine reads it: the TZ
// variable when it is set (a zone name, ":name", a path into the zone database or a POSIX rule
// such as "EST5EDT,M3.2.0,M11.1.0"), else the system's zone, else UTC. Every local date and
// time of the product (matter-number years, "when the call came in", list times, ZIP times)
// comes from here.
#pragma once

#include <string>

namespace ordovan::text {

// A name TimeZone accepts: an IANA zone name or the POSIX rule. A TZ that names nothing usable
// reads as UTC, as the C library reads it.
std::string localZoneName();

}  // namespace ordovan::text
