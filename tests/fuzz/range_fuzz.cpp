// The Range header of a request for a stored file, against a file of any size: the part served
// always lies inside the file. Input: the file's size in the first four bytes, then the header.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "app/byte_range.hpp"
#include "fuzz_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  std::uint32_t fileSize = 0;
  std::memcpy(&fileSize, data, 4);
  const std::string header(reinterpret_cast<const char*>(data) + 4, size - 4);
  try {
    if (const auto range = ordovan::app::byteRange(header, fileSize)) {
      ORDOVAN_FUZZ_CHECK(range->first <= range->second);
      ORDOVAN_FUZZ_CHECK(range->second < fileSize);
    }
  } catch (const ordovan::app::UnsatisfiableRange&) {
    // answered 416
  }
  return 0;
}
