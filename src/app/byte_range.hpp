// The Range header of a request for a stored file: a media player asks for the part it needs.
#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

namespace ordovan::app {

// A range that cannot be served from a file of this size (answered 416).
struct UnsatisfiableRange : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// One "bytes=" range over `size` bytes as the first and last byte, both within the file; nothing
// for a header this server does not serve in part (another unit, several ranges), so the whole
// file is sent. Throws UnsatisfiableRange.
std::optional<std::pair<std::size_t, std::size_t>> byteRange(const std::string& header,
                                                             std::size_t size);

}  // namespace ordovan::app
