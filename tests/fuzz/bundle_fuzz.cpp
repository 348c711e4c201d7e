// The bundle reader behind `ordovan verify`: any archive, however damaged or hostile, gets a
// verdict for every file or a reason it cannot be read at all.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "deliverables/verify.hpp"
#include "fuzz_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto check = ordovan::deliverables::verifyBundle(
      std::string_view(reinterpret_cast<const char*>(data), size));
  if (!check.problem.empty()) ORDOVAN_FUZZ_CHECK(!check.intact());
  for (const auto& file : check.files) {
    ORDOVAN_FUZZ_CHECK(file.verdict == ordovan::deliverables::FileVerdict::ok ||
                       !file.detail.empty());
  }
  return 0;
}
