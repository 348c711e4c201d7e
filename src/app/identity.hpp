// The application's identity: its name, descriptor, slug and version, and the base address of
// the intake-line service (fixed at build time, overridable by ORDOVAN_APP_URL for test runs).
#pragma once

#include <string>
#include <string_view>

namespace ordovan::app {

inline constexpr std::string_view kAppName = "Ordovan";
inline constexpr std::string_view kAppDescriptor = "Legal intake & matter records";
inline constexpr std::string_view kAppSlug = "ordovan";
inline constexpr std::string_view kAppVersion = ORDOVAN_VERSION;

// The environment's ORDOVAN_APP_URL when set and not empty, else the build's address.
std::string appUrl();

}  // namespace ordovan::app
