// How the CLI reaches a workspace: the locations from --data-dir and the environment, the
// workspace from --workspace or the remembered choice, opened as the application opens it.
#pragma once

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

struct OpenWorkspace {
  workspace::WorkspaceStore store;
  Firm firm;
};

// Opens the store and runs the first part of the application's opening: the profile written on
// first use, the sample matters seeded once.
OpenWorkspace openForCommand(const Args& args, const GlobalOptions& global);

}  // namespace ordovan::cli
