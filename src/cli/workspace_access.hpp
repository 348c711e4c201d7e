// How the CLI reaches a workspace: the locations from --data-dir and the environment, the
// workspace from --workspace or the remembered choice, opened as the application opens it.
#pragma once

#include "app/workspace_service.hpp"
#include "cli/args.hpp"
#include "records/records.hpp"
#include "workspace/data_dir.hpp"
#include "workspace/store.hpp"

namespace ordovan::cli {

// The option every workspace command accepts.
inline const char* const kWorkspaceOption = "workspace";

workspace::Locations locationsFor(const GlobalOptions& global);

// --workspace firm|sample, else the remembered "ordovan.ws", else firm. A remembered value that
// is neither name counts as none.
workspace::Workspace chooseWorkspace(const Args& args, const workspace::Locations& where);

using OpenWorkspace = app::service::OpenedWorkspace;

// Opens the chosen workspace as the application opens it (app::service::openWorkspace).
OpenWorkspace openForCommand(const Args& args, const GlobalOptions& global);

}  // namespace ordovan::cli
