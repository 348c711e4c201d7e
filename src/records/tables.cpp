#include "records/tables.hpp"

#include <algorithm>

namespace ordovan {

const std::vector<KeyLabel>& areaLabels() {
  static const std::vector<KeyLabel> table = {
      {"personal-injury", "Personal injury"},
      {"family", "Family law"},
      {"criminal", "Criminal defense"},
      {"immigration", "Immigration"},
      {"employment", "Employment"},
      {"estate", "Estates & probate"},
      {"bankruptcy", "Bankruptcy"},
      {"real-estate", "Real estate"},
      {"other", "Other"},
  };
  return table;
}

const std::vector<KeyLabel>& statusLabels() {
  static const std::vector<KeyLabel> table = {
      {"new", "New"},
      {"intake-complete", "Intake complete"},
      {"consult-scheduled", "Consultation scheduled"},
      {"engaged", "Engaged"},
      {"referred", "Referred out"},
      {"declined", "Declined"},
      {"closed", "Closed"},
  };
  return table;
}

const std::vector<std::string_view>& statusPipeline() {
  static const std::vector<std::string_view> table = {"new", "intake-complete", "consult-scheduled",
                                                      "engaged"};
  return table;
}

const std::vector<std::string_view>& clientSideRoles() {
  static const std::vector<std::string_view> table = {"client", "insurer (client)", "spouse",
                                                      "child"};
  return table;
}

namespace {

std::string_view labelIn(const std::vector<KeyLabel>& table, std::string_view key) {
  for (const KeyLabel& row : table) {
    if (row.key == key) return row.label;
  }
  return {};
}

}  // namespace

std::string_view areaLabel(std::string_view key) {
  return labelIn(areaLabels(), key);
}
std::string_view statusLabel(std::string_view key) {
  return labelIn(statusLabels(), key);
}

std::optional<int> pipelineStep(std::string_view status) {
  const auto& steps = statusPipeline();
  const auto it = std::find(steps.begin(), steps.end(), status);
  if (it == steps.end()) return std::nullopt;
  return static_cast<int>(it - steps.begin()) + 1;
}

bool isClientSideRole(std::string_view role) {
  const auto& roles = clientSideRoles();
  return std::find(roles.begin(), roles.end(), role) != roles.end();
}

Firm defaultFirmProfile() {
  Firm f;
  f.id = "firm";
  f.name = "Your firm";
  f.state = "FL";
  f.areas = {"personal-injury", "family", "criminal", "immigration"};
  f.serviceStates = {"FL"};
  f.timezone = "America/New_York";
  return f;
}

std::string base36(std::int64_t ms) {
  static constexpr char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  const bool negative = ms < 0;
  // Work on the unsigned magnitude so that the most negative value has one too.
  std::uint64_t v = negative ? 0 - static_cast<std::uint64_t>(ms) : static_cast<std::uint64_t>(ms);
  std::string out;
  do {
    out.push_back(digits[v % 36]);
    v /= 36;
  } while (v != 0);
  if (negative) out.push_back('-');
  std::reverse(out.begin(), out.end());
  return out;
}

std::string matterIdFor(std::string_view intakeId, std::int64_t startedAtMs) {
  std::string alnum;
  for (const char c : intakeId) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
      alnum.push_back(c);
  }
  if (alnum.size() > 16) alnum.erase(0, alnum.size() - 16);
  return "m_" + alnum + "_" + base36(startedAtMs);
}

std::string uploadIntakeId(std::int64_t startedAtMs, std::size_t lineCount) {
  return "upload-" + base36(startedAtMs) + "-" + std::to_string(lineCount);
}

}  // namespace ordovan
