// The environment a command runs the app service in: the computer's zone and the deliverables
// folder, and its clock either fixed by the global --now (tests, scripts replaying a night of
// calls) or read once when the command starts, so that everything one command records carries
// one instant.
#pragma once

#include "app/environment.hpp"
#include "cli/args.hpp"

namespace ordovan::cli {

// A UsageError for a --now that is not an instant.
app::Environment commandEnvironment(const GlobalOptions& global);

// The running clock of the window and browser mode, or the clock --now stops.
app::Environment interfaceEnvironment(const GlobalOptions& global);

}  // namespace ordovan::cli
