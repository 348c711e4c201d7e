// A call added by hand (the add-a-call dialog and `ordovan add-call`): the Intake built from a
// parsed transcript and the form's fields, an id that never replaces a stored matter, and the
// recording document a built matter receives when its recording's bytes are stored.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "records/records.hpp"

namespace ordovan::app {

struct HandAddedCall {
  std::vector<TranscriptLine> lines;
  std::string startedAt;   // ISO 8601 instant
  std::string receivedAt;  // the build time
  std::string source = "upload";
  std::optional<std::string> callerNumber;  // trimmed; blank counts as none
  std::optional<RecordingFile> recording;   // name, type and size; blobKey empty
  std::optional<std::string> intakeId;      // given id (voice-line calls), else generated
};

// The Intake, its id "upload-<base 36 start>-<line count>" unless one is given. When the matter
// that id leads to is already among `takenMatterIds`, "-2", "-3"… is appended to the intake id
// until it leads to a free one, so that a second call with the same start minute and line count
// never replaces the first. Returns nothing when startedAt is not an instant.
std::optional<Intake> makeIntake(const HandAddedCall& call,
                                 const std::vector<std::string>& takenMatterIds);
// The same, asking `isTaken` whether a matter id is held.
std::optional<Intake> makeIntakeAvoiding(const HandAddedCall& call,
                                         const std::function<bool(const std::string&)>& isTaken);

// The blob key of a built matter's recording: "<matter id>/recording/<file name>".
std::string recordingBlobKey(const std::string& matterId, const std::string& fileName);

// The matter with its one recording document (type "audio/mp4" when the file reports none) and
// the blob key written into every intake that carries a recording file.
Matter withRecording(Matter m, const RecordingFile& file, const std::string& now);

}  // namespace ordovan::app
