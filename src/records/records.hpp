// The records every unit reads or writes: the firm profile, one call as received, and the matter
// file built from it. Plain values: no record points at another. An absent optional field is
// std::nullopt; marker fields (true or absent) are plain bools that serialise only when true.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "text/secret_text.hpp"

namespace ordovan {

using Citation = std::vector<int>;  // transcript line numbers `n`

struct IntakeLine {
  std::string endpoint;
  std::string firmKey;
  // The signing secret once opened (in memory that is locked and wiped), or the sealed token the
  // store keeps in its place.
  text::SecretText secret;
  bool operator==(const IntakeLine&) const = default;
};

struct Firm {
  std::string id;
  std::string name;
  std::string state;
  std::vector<std::string> areas;
  std::vector<std::string> serviceStates;
  std::string timezone;
  std::optional<IntakeLine> intakeLine;  // serialised as null when absent
  // "Names the firm treats as the same": lines such as "Nene = María", each naming given names
  // (house names, family forms) the conflict check takes as one. Absent when there are none.
  std::optional<std::vector<std::string>> sameNames;
  bool synthetic = false;
  bool operator==(const Firm&) const = default;
};

struct TranscriptLine {
  int n = 0;
  std::string speaker;  // "agent" or "caller"
  std::string text;
  std::optional<double> t;
  bool operator==(const TranscriptLine&) const = default;
};

struct RecordingFile {
  std::string name;
  std::string type;
  double size = 0;
  std::string blobKey;
  bool operator==(const RecordingFile&) const = default;
};

struct Intake {
  std::string id;
  std::string firmId;
  std::string source;  // "voice-line" or "upload"; anything else counts as a hand-added call
  std::string startedAt;
  std::string receivedAt;
  std::vector<TranscriptLine> lines;
  std::optional<double> durationSecs;
  std::optional<std::string> callerNumber;
  std::optional<RecordingFile> recordingFile;
  std::optional<std::string> recordingUrl;
  bool operator==(const Intake&) const = default;
};

struct Injury {
  std::string text;
  std::string severity;  // "severe", "moderate" or "minor"
  Citation cite;
  bool operator==(const Injury&) const = default;
};

struct Facts {
  std::optional<std::string> clientName;
  std::optional<Citation> clientNameCite;
  std::optional<std::string> phone;
  std::optional<Citation> phoneCite;
  std::optional<std::string> email;
  std::optional<Citation> emailCite;
  bool emailUnconfirmed = false;
  std::optional<std::string> narrative;
  std::optional<Citation> narrativeCite;
  std::optional<std::string> location;
  std::optional<Citation> locationCite;
  std::vector<Injury> injuries;
  bool noTreatmentYet = false;
  std::optional<std::string> treatment;
  std::optional<Citation> treatmentCite;
  std::optional<std::string> policeReport;
  std::optional<Citation> policeReportCite;
  bool custody = false;
  std::optional<Citation> custodyCite;
  std::optional<std::string> priorCounsel;
  std::optional<Citation> priorCounselCite;
  std::optional<std::string> callback;
  std::optional<Citation> callbackCite;
  bool minorsInvolved = false;
  std::optional<std::string> incidentType;
  std::optional<Citation> incidentTypeCite;
  std::optional<std::string> state;
  bool operator==(const Facts&) const = default;
};

struct Party {
  std::string name;
  std::string role;
  std::string kind;  // "person" or "company"
  std::optional<std::string> phone;
  std::optional<std::string> email;
  std::optional<std::string> note;
  std::optional<Citation> cite;
  std::string id;
  bool operator==(const Party&) const = default;
};

struct DateMention {
  std::string kind;
  std::string date;
  std::string label;
  std::string spoken;
  Citation cite;
  bool operator==(const DateMention&) const = default;
};

struct Deadline {
  std::string id;
  std::string title;
  std::string due;
  std::string basis;
  std::string rule;
  std::string ruleId;
  Citation sourceLine;
  bool verify = true;
  bool operator==(const Deadline&) const = default;
};

struct Qualification {
  std::string decision;  // "in", "refer" or "out"
  std::string area;
  std::string reason;
  std::optional<Citation> cite;
  bool operator==(const Qualification&) const = default;
};

struct Escalation {
  std::string level;  // "urgent" or "soon"
  std::string reason;
  std::optional<Citation> cite;
  bool operator==(const Escalation&) const = default;
};

struct FlagResolution {
  std::string state;  // "cleared" or "confirmed"
  std::string note;
  std::string by;
  std::string at;
  bool operator==(const FlagResolution&) const = default;
};

struct ConflictFlag {
  std::string id;
  std::string newParty;
  std::string newRole;
  std::string matchedName;
  std::string matchedRole;
  std::string matterId;
  std::string matterNo;
  std::string matterTitle;
  std::string reason;
  std::string basis;
  double score = 0;
  bool adverse = false;
  std::optional<FlagResolution> resolution;
  bool operator==(const ConflictFlag&) const = default;
};

struct NextAction {
  std::string text;
  std::string due;
  std::string why;
  bool operator==(const NextAction&) const = default;
};

struct SummaryPart {
  std::string text;
  Citation cite;
  bool operator==(const SummaryPart&) const = default;
};

struct TimelineEntry {
  std::string id;
  std::string at;
  std::string kind;
  std::string title;
  std::optional<std::string> detail;
  std::optional<std::string> intakeId;
  bool operator==(const TimelineEntry&) const = default;
};

struct MatterDocument {
  std::string id;
  std::string name;
  std::string type;
  double size = 0;
  std::string blobKey;
  std::string addedAt;
  std::string kind;  // "recording" or "document"
  bool operator==(const MatterDocument&) const = default;
};

struct Matter {
  std::string id;
  std::string firmId;
  std::string no;
  std::string title;
  std::string createdAt;
  std::string updatedAt;
  std::string status;
  std::string area;
  std::string summary;
  std::vector<SummaryPart> summaryParts;
  Facts facts;
  std::vector<Party> parties;
  std::vector<DateMention> dates;
  std::vector<Deadline> deadlines;
  Qualification qualification;
  std::vector<Escalation> escalations;
  std::vector<ConflictFlag> conflicts;
  std::string conflictCheckedAt;
  NextAction nextAction;
  std::vector<TimelineEntry> timeline;
  std::vector<MatterDocument> documents;
  std::vector<Intake> intakes;
  bool synthetic = false;
  bool operator==(const Matter&) const = default;
};

}  // namespace ordovan
