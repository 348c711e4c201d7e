// The one error type of the deliverables: building, checking or saving a bundle failed, and the
// message says why in words a user can act on (for the file system, the system's own text).
#pragma once

#include <stdexcept>

namespace ordovan::deliverables {

struct DeliverableError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace ordovan::deliverables
