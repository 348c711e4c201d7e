// What both interface commands (serve, window) share: the application service built for the
// data folder, with the options that shape it (--workspace, --now, --deliverables-dir), handed to
// the shell that carries it.
#pragma once

#include <functional>

#include "app/api.hpp"
#include "cli/args.hpp"
#include "cli/command_environment.hpp"
#include "deliverables/save.hpp"

namespace ordovan::cli {

// The option names withInterfaceApi reads, to add to a command's own.
inline const char* const kDeliverablesDirOption = "deliverables-dir";

// Builds the controller (exports saved through `save`, whose folder --deliverables-dir replaces)
// and the API from `args`, runs `shell` with it and returns its status.
int withInterfaceApi(const char* command, const Args& args, const GlobalOptions& global,
                     deliverables::SaveServices save, const std::function<int(app::Api&)>& shell);

}  // namespace ordovan::cli
