// `ordovan build` and `ordovan add-call`: a call built into a matter file, printed or stored.

#include <iostream>

#include "analysis/assemble.hpp"
#include "analysis/transcript.hpp"
#include "app/clock.hpp"
#include "app/hand_added_call.hpp"
#include "app/mime_types.hpp"
#include "cli/commands.hpp"
#include "cli/workspace_access.hpp"
#include "records/instant.hpp"
#include "text/calendar.hpp"
#include "text/read_file.hpp"
#include "workspace/numbering.hpp"

namespace ordovan::cli {

namespace {

// The dialog's own words for a transcript too short to build from.
constexpr const char* kNeedsTranscript =
    "Add the call's transcript — paste it or choose the transcript file. The recording is kept "
    "with the matter either way.";

// The largest recording accepted, as for uploads through the interface.
constexpr std::size_t kMaxRecordingBytes = 512u * 1024u * 1024u;

std::vector<TranscriptLine> readTranscript(const std::string& path) {
  const text::FileRead file = text::readFileCapped(path);
  if (!file.bytes) throw CommandError(file.error);
  return analysis::parseTranscript(*file.bytes);
}

std::string instantOption(const Args& a, const std::string& name, const std::string& fallback) {
  const auto v = a.value(name);
  if (!v) return fallback;
  const auto ms = parseInstantMs(*v);
  if (!ms) throw CommandError("--" + name + " is not an instant: " + *v);
  return formatInstant(*ms);
}

std::vector<std::string> idsOf(const std::vector<Matter>& matters) {
  std::vector<std::string> ids;
  for (const Matter& m : matters) ids.push_back(m.id);
  return ids;
}

Matter build(const app::HandAddedCall& call, const Firm& firm, std::vector<Matter> existing,
             const std::optional<std::string>& no, const std::string& now) {
  workspace::sortNewestFirst(existing);
  auto intake = app::makeIntake(call, idsOf(existing));
  if (!intake) throw CommandError("The call's start time is not a valid instant: " + call.startedAt);
  intake->firmId = firm.id;
  const std::string number =
      no.value_or(workspace::nextMatterNo(existing, app::currentLocalYear()));
  try {
    return analysis::buildMatter(*intake, firm, existing, number, now);
  } catch (const text::ZoneError& e) {
    throw CommandError(std::string("The matter file could not be built: ") + e.what());
  }
}

}  // namespace

int cmdBuild(const CommandArgs& argv, const GlobalOptions& global) {
  const Args a = parseArgs(argv,
                           {"started-at", "caller-number", "source", "received-at", "intake-id",
                            kWorkspaceOption, "no", "now"},
                           {});
  if (a.positional.size() != 1) throw UsageError("expected one transcript file");
  if (!a.value("started-at")) throw UsageError("--started-at INSTANT is required");
  const std::string source = a.valueOr("source", "upload");
  if (source != "upload" && source != "voice-line")
    throw UsageError("--source must be upload or voice-line");

  const std::string now = instantOption(a, "now", app::nowInstant());
  app::HandAddedCall call;
  call.lines = readTranscript(a.positional[0]);
  call.startedAt = instantOption(a, "started-at", "");
  call.receivedAt = instantOption(a, "received-at", now);
  call.source = source;
  call.callerNumber = a.value("caller-number");
  call.intakeId = a.value("intake-id");

  OpenWorkspace ws = openForCommand(a, global);
  const Matter m = build(call, ws.firm, ws.store.matters(), a.value("no"), now);
  std::cout << dumpJson(toJson(m)) << "\n";
  return 0;
}

int cmdAddCall(const CommandArgs& argv, const GlobalOptions& global) {
  const Args a = parseArgs(argv, {"at", "from", "recording", kWorkspaceOption}, {});
  if (a.positional.size() != 1) throw UsageError("expected one transcript file");

  const std::string now = app::nowInstant();
  app::HandAddedCall call;
  call.lines = readTranscript(a.positional[0]);
  if (call.lines.size() < 2) throw CommandError(kNeedsTranscript);
  if (const auto at = a.value("at")) {
    const auto instant = app::localDateTimeToInstant(*at);
    if (!instant) throw CommandError("Enter when the call came in as YYYY-MM-DDTHH:MM: " + *at);
    call.startedAt = *instant;
  } else {
    call.startedAt = now;
  }
  call.receivedAt = now;
  call.callerNumber = a.value("from");

  std::string recordingBytes;
  if (const auto path = a.value("recording")) {
    const text::FileRead file = text::readFileCapped(*path, kMaxRecordingBytes);
    if (!file.bytes) throw CommandError(file.error);
    recordingBytes = *file.bytes;
    RecordingFile rec;
    rec.name = std::filesystem::path(*path).filename().string();
    rec.type = app::mimeTypeForFileName(rec.name);
    rec.size = static_cast<double>(recordingBytes.size());
    call.recording = rec;
  }

  OpenWorkspace ws = openForCommand(a, global);
  Matter m = build(call, ws.firm, ws.store.matters(), std::nullopt, now);
  if (call.recording) {
    const RecordingFile& rec = *m.intakes.front().recordingFile;
    ws.store.putBlob(app::recordingBlobKey(m.id, rec.name),
                     {recordingBytes, rec.type, rec.name, static_cast<std::int64_t>(rec.size)});
    m = app::withRecording(std::move(m), rec, now);
  }
  ws.store.putMatter(m);
  std::cout << m.no << " " << m.title << "\n";
  return 0;
}

}  // namespace ordovan::cli
