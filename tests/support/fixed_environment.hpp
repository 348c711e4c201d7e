// The environment a test runs the app service in: its clock stopped at one instant and the
// computer's zone named, so that nothing expected depends on the day or the machine it runs on.
#pragma once

#include <string>
#include <string_view>

#include "app/environment.hpp"
#include "records/instant.hpp"

namespace ordovan::testing {

inline app::Environment fixedEnvironment(std::string_view instant, std::string localZone = "UTC") {
  app::Environment env = app::fixedAt(*parseInstantMs(instant));
  env.localZone = std::move(localZone);
  return env;
}

}  // namespace ordovan::testing
