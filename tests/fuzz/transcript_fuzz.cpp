// The transcript reader over any bytes: a pasted or loaded transcript is the user's or a
// stranger's text, in any of the accepted forms or none.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "analysis/transcript.hpp"
#include "fuzz_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto lines = ordovan::analysis::parseTranscript(text);
  int n = 0;
  for (const auto& line : lines) {
    ORDOVAN_FUZZ_CHECK(line.n == ++n);
    ORDOVAN_FUZZ_CHECK(line.speaker == "agent" || line.speaker == "caller");
    ORDOVAN_FUZZ_CHECK(!line.text.empty());
  }
  (void)ordovan::analysis::renderTranscriptText(lines);
  return 0;
}
