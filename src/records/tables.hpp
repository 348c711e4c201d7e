// The fixed tables of the records: practice areas, statuses and the status pipeline, the roles on
// the client's side, the default firm profile, and the identifier formats.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "records/records.hpp"

namespace ordovan {

struct KeyLabel {
  std::string_view key;
  std::string_view label;
};

// Nine practice areas in table order ("other" last).
const std::vector<KeyLabel>& areaLabels();
// Seven statuses in table order.
const std::vector<KeyLabel>& statusLabels();
// "new", "intake-complete", "consult-scheduled", "engaged".
const std::vector<std::string_view>& statusPipeline();
// "client", "insurer (client)", "spouse", "child".
const std::vector<std::string_view>& clientSideRoles();

std::string_view areaLabel(std::string_view key);          // empty when unknown
std::string_view statusLabel(std::string_view key);        // empty when unknown
std::optional<int> pipelineStep(std::string_view status);  // 1..4, or none outside the pipeline
bool isClientSideRole(std::string_view role);

Firm defaultFirmProfile();

// Milliseconds since the Unix epoch written in base 36 with lower-case letters.
std::string base36(std::int64_t ms);
// "m_" + last 16 alphanumerics of the intake id + "_" + base36 of startedAt (milliseconds).
std::string matterIdFor(std::string_view intakeId, std::int64_t startedAtMs);
// "upload-" + base36(startedAtMs) + "-" + number of lines.
std::string uploadIntakeId(std::int64_t startedAtMs, std::size_t lineCount);

}  // namespace ordovan
