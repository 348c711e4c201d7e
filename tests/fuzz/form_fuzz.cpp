// The window's reading of an upload's multipart/form-data body. Input: the boundary up to the
// first line feed, then the body.
#include <cstddef>
#include <cstdint>
#include <string>

#include "shell/desktop/form_parts.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const auto split = input.find('\n');
  if (split == std::string::npos) return 0;
  ordovan::shell::SchemeRequest request;
  ordovan::shell::readFormParts("multipart/form-data; boundary=" + input.substr(0, split),
                                input.substr(split + 1), request);
  return 0;
}
