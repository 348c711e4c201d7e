// The application's identity: its name, descriptor, slug and version, and the base address of
// the intake-line service (fixed at build time, overridable by the environment's ORDOVAN_APP_URL).
#pragma once

#include <string>
#include <string_view>

namespace ordovan::app {

inline constexpr std::string_view kAppName = "Ordovan";
inline constexpr std::string_view kAppDescriptor = "Legal intake & matter records";
inline constexpr std::string_view kAppSlug = "ordovan";
inline constexpr std::string_view kAppVersion = ORDOVAN_VERSION;

// The environment's ORDOVAN_APP_URL when set and not empty, else the build's address, without
// trailing slashes. Whether it may be contacted is workspace::serviceUrlProblem's to say.
std::string appUrl();

}  // namespace ordovan::app
