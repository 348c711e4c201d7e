/*
 * Checks a post-call body and builds an Intake from it. The body is parsed here for its shape and
 * its single members, then passed on as raw text to transcript import for the lines. The checks
 * made here end in a PostCallError, and the intake is returned only once they have passed.
 */
#include "line/post_call.hpp"

#include "analysis/transcript.hpp"
#include "records/instant.hpp"
#include "records/json.hpp"

namespace ordovan::line {
namespace {

// The member at the top of the message, else under "data".
const Json* member(const Json& body, const char* name) {
  // A null at the top counts as absent, so the value under data still gets its turn.
  if (body.contains(name) && !body[name].is_null()) return &body[name];
  if (body.contains("data") && body["data"].is_object() && body["data"].contains(name) &&
      !body["data"][name].is_null()) {
    return &body["data"][name];
  }
  return nullptr;
}

std::optional<std::string> optionalText(const Json& body, const char* name) {
  const Json* v = member(body, name);
  if (v == nullptr) return std::nullopt;
  if (!v->is_string()) throw PostCallError(std::string(name) + " must be a text");
  std::string s = v->get<std::string>();
  // An empty text counts as absent, so an empty started_at is reported as missing, not as
  // malformed.
  if (s.empty()) return std::nullopt;
  return s;
}

bool hasTranscriptList(const Json& body) {
  if (body.contains("data") && body["data"].is_object() && body["data"].contains("transcript") &&
      body["data"]["transcript"].is_array()) {
    return true;
  }
  for (const char* name : {"transcript", "lines"}) {
    if (body.contains(name) && body[name].is_array()) return true;
  }
  return false;
}

}  // namespace

Intake intakeFromPostCall(std::string_view body, const std::string& id, const std::string& firmKey,
                          const std::string& receivedAt) {
  Json j;
  try {
    j = parseJson(body);
  } catch (const JsonError&) {
    throw PostCallError("the body is not JSON");
  }
  if (!j.is_object()) throw PostCallError("the body must be a JSON object");
  // Transcript import falls back to plain text for JSON without a transcript list, which would
  // turn the whole message into one line; refuse that here instead.
  if (!hasTranscriptList(j)) {
    throw PostCallError("no transcript list (data.transcript, transcript or lines)");
  }
  Intake intake;
  intake.lines = analysis::parseTranscript(body);
  if (intake.lines.empty()) throw PostCallError("the transcript has no line of text");

  const std::optional<std::string> started = optionalText(j, "started_at");
  if (!started) throw PostCallError("started_at is missing");
  const std::optional<std::int64_t> startMs = parseInstantMs(*started);
  if (!startMs) throw PostCallError("started_at is not an ISO 8601 instant");

  intake.id = id;
  intake.firmId = firmKey;
  intake.source = "voice-line";
  // Parsing and formatting bring every accepted form to the stored one: 2026-06-12T15:05+02:00
  // becomes 2026-06-12T13:05:00.000Z.
  intake.startedAt = formatInstant(*startMs);
  intake.receivedAt = receivedAt;
  intake.callerNumber = optionalText(j, "caller_number");
  intake.recordingUrl = optionalText(j, "recording_url");
  // The first name holding a number of zero or more wins. A duration of another type or below zero
  // is passed over, not refused.
  for (const char* name : {"duration_secs", "call_duration_secs"}) {
    const Json* v = member(j, name);
    if (v != nullptr && v->is_number() && v->get<double>() >= 0) {
      intake.durationSecs = v->get<double>();
      break;
    }
  }
  return intake;
}

}  // namespace ordovan::line
