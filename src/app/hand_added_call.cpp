#include "app/hand_added_call.hpp"

#include <algorithm>

#include "records/instant.hpp"
#include "records/tables.hpp"
#include "text/utf8.hpp"

namespace ordovan::app {

std::optional<Intake> makeIntake(const HandAddedCall& call,
                                 const std::vector<std::string>& takenMatterIds) {
  return makeIntakeAvoiding(call, [&](const std::string& matterId) {
    return std::find(takenMatterIds.begin(), takenMatterIds.end(), matterId) !=
           takenMatterIds.end();
  });
}

std::optional<Intake> makeIntakeAvoiding(const HandAddedCall& call,
                                         const std::function<bool(const std::string&)>& isTaken) {
  const auto startedMs = parseInstantMs(call.startedAt);
  if (!startedMs) return std::nullopt;
  Intake intake;
  const std::string base = call.intakeId.value_or(uploadIntakeId(*startedMs, call.lines.size()));
  intake.id = base;
  auto taken = [&](const std::string& intakeId) {
    return isTaken(matterIdFor(intakeId, *startedMs));
  };
  for (int k = 2; taken(intake.id); ++k) intake.id = base + "-" + std::to_string(k);
  intake.source = call.source;
  intake.startedAt = formatInstant(*startedMs);
  intake.receivedAt = call.receivedAt;
  intake.lines = call.lines;
  if (!call.lines.empty() && call.lines.back().t) intake.durationSecs = call.lines.back().t;
  if (call.callerNumber) {
    const std::string number(text::trim(*call.callerNumber));
    if (!number.empty()) intake.callerNumber = number;
  }
  intake.recordingFile = call.recording;
  if (intake.recordingFile && intake.recordingFile->type.empty())
    intake.recordingFile->type = "audio/mp4";
  return intake;
}

std::string recordingBlobKey(const std::string& matterId, const std::string& fileName) {
  return matterId + "/recording/" + fileName;
}

Matter withRecording(Matter m, const RecordingFile& file, const std::string& now) {
  const std::string key = recordingBlobKey(m.id, file.name);
  MatterDocument doc;
  doc.id = m.id + "-rec";
  doc.name = file.name;
  doc.type = file.type.empty() ? "audio/mp4" : file.type;
  doc.size = file.size;
  doc.blobKey = key;
  doc.addedAt = now;
  doc.kind = "recording";
  m.documents = {doc};
  for (Intake& intake : m.intakes)
    if (intake.recordingFile) intake.recordingFile->blobKey = key;
  return m;
}

}  // namespace ordovan::app
