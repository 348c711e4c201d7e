// The intake line's address for one workspace. A firm that runs its own line saves its address
// in the workspace (meta `lineUrl`, beside the firm profile, not in it, so a profile saved from
// another screen never carries an address back); the build's address is the default, and the
// environment's ORDOVAN_APP_URL, when set, wins over both (a test, or an administrator's
// override for one computer).
#pragma once

#include <string>
#include <string_view>

#include "app/workspace_service.hpp"
#include "workspace/store.hpp"

namespace ordovan::app {

inline constexpr std::string_view kLineAddressKey = "lineUrl";

struct LineAddress {
  std::string url;       // what a pull contacts and the post-call address starts with
  std::string saved;     // the workspace's own address; empty: none saved
  std::string builtIn;   // the build's address
  bool fromEnvironment;  // ORDOVAN_APP_URL is set, so `url` is its address
};

// The address as `store` holds it, with the environment's and the build's.
LineAddress lineAddressOf(const workspace::WorkspaceStore& store);

namespace service {

LineAddress lineAddress(const StoreAccess& access);

// `url` as saveLineAddress would save it, or its refusal (below) thrown.
std::string checkedLineAddress(workspace::Workspace ws, std::string_view url);
// The address a pull would contact once `saved` (as checkedLineAddress gives it) is saved.
std::string lineUrlOnceSaved(const LineAddress& current, const std::string& saved);

// Saves `url` as the workspace's address (trimmed, trailing slashes dropped); an empty `url`
// removes it, so the build's address applies again. An address that may not be contacted
// (https anywhere, http only on the loopback interface) is refused with OperationError(invalid)
// and its reason, and nothing is saved; so is any address for the sample workspace.
LineAddress saveLineAddress(const StoreAccess& access, workspace::Workspace ws,
                            std::string_view url);

}  // namespace service
}  // namespace ordovan::app
