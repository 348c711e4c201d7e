// JSON form of the records: the keys of the stored and exported objects, absent optional fields
// omitted, marker fields written only when true, a Matter's keys in their fixed order. Numbers
// are written as JavaScript writes them (1, not 1.0). Reading throws JsonError with the path of
// the offending member, so a malformed record is refused whole, never half-read.
#pragma once

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>

#include "records/records.hpp"

namespace ordovan {

using Json = nlohmann::ordered_json;

struct JsonError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

Json toJson(const IntakeLine&);
Json toJson(const Firm&);
Json toJson(const TranscriptLine&);
Json toJson(const RecordingFile&);
Json toJson(const Intake&);
Json toJson(const Injury&);
Json toJson(const Facts&);
Json toJson(const Party&);
Json toJson(const DateMention&);
Json toJson(const Deadline&);
Json toJson(const Qualification&);
Json toJson(const Escalation&);
Json toJson(const FlagResolution&);
Json toJson(const ConflictFlag&);
Json toJson(const NextAction&);
Json toJson(const SummaryPart&);
Json toJson(const TimelineEntry&);
Json toJson(const MatterDocument&);
Json toJson(const Matter&);

template <typename T>
Json toJson(const std::vector<T>& items) {
  Json a = Json::array();
  for (const T& item : items) a.push_back(toJson(item));
  return a;
}

// fromJson<T>(json): throws JsonError on a missing required member or a mistyped one.
template <typename T>
T fromJson(const Json& j);

// A JSON number as JavaScript would hold it: integral values become integers so that they are
// written without a fraction.
Json jsNumber(double v);

// Two-blank indentation, no final line feed, non-ASCII written as is (JSON.stringify(v, null, 2)).
std::string dumpJson(const Json& j);
// Parses text; throws JsonError with the parser's message on malformed input.
Json parseJson(std::string_view text);

}  // namespace ordovan
