#include "app/identity.hpp"

#include "workspace/inbox_request.hpp"

namespace ordovan::app {

// One reading of the address for the pull command, the controller's pull and the post-call
// address in Settings, so they can never disagree.
std::string appUrl() {
  return workspace::configuredServiceUrl();
}

}  // namespace ordovan::app
