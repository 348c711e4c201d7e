// The intake line's answer as the pull reads it: the JSON document, each intake read strictly,
// and every intake accepted built into a matter against the ones before it. Only the store is
// left out. Whatever the service (or something posing as it) sends, the pull ends with matters or
// with its failure message, never a crash.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/assemble.hpp"
#include "records/json.hpp"
#include "workspace/pull.hpp"

namespace {

ordovan::Firm fuzzFirm() {
  ordovan::Firm firm;
  firm.id = "firm";
  firm.name = "Harbor & Vale, PLLC";
  firm.state = "FL";
  firm.serviceStates = {"FL"};
  firm.areas = {"personal-injury", "family", "employment"};
  firm.timezone = "America/New_York";
  return firm;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const ordovan::Firm firm = fuzzFirm();
  try {
    const ordovan::Json answer =
        ordovan::parseJson(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!answer.is_object() || !answer.contains("intakes") || !answer["intakes"].is_array())
      return 0;
    std::vector<ordovan::Matter> matters;
    int number = 0;
    for (const ordovan::Json& element : answer["intakes"]) {
      if (!element.is_object() || !element.contains("intake")) return 0;
      ordovan::Intake intake = ordovan::workspace::readReceivedIntake(element["intake"]);
      intake.firmId = firm.id;
      if (!ordovan::workspace::localYearOf(intake.startedAt, "UTC")) return 0;
      const std::string no = "OV-2026-" + std::to_string(1000 + ++number);
      matters.push_back(
          ordovan::analysis::buildMatter(intake, firm, matters, no, "2026-03-03T15:00:00.000Z"));
    }
  } catch (const std::exception&) {
    // the pull's failure message
  }
  return 0;
}
