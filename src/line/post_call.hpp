// Reading a phone provider's post-call message into an Intake: the transcript in any JSON shape
// that transcript import reads, the call's start (`started_at`), the caller's number
// (`caller_number`) and an optional recording address (`recording_url`), each looked for at the
// top of the object and then under `data`.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "records/records.hpp"

namespace ordovan::line {

// Why a post-call body was refused, worded for the provider's developer.
struct PostCallError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The intake of a voice-line call with the given id and receipt time. Throws PostCallError for
// a body that is not a JSON object, has no transcript list or no line of text, or whose
// started_at is missing or not an instant.
Intake intakeFromPostCall(std::string_view body, const std::string& id, const std::string& firmKey,
                          const std::string& receivedAt);

}  // namespace ordovan::line
