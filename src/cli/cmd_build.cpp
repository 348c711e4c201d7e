// `ordovan build` and `ordovan add-call`: a call built into a matter file, printed or stored.

#include <iostream>

#include "analysis/transcript.hpp"
#include "app/add_call.hpp"
#include "app/hand_added_call.hpp"
#include "app/mime_types.hpp"
#include "app/workspace_service.hpp"
#include "cli/command_environment.hpp"
#include "cli/commands.hpp"
#include "cli/workspace_access.hpp"
#include "records/instant.hpp"
#include "text/read_file.hpp"
#include "text/utf8.hpp"
#include "text/utf8_path.hpp"
#include "workspace/numbering.hpp"

namespace ordovan::cli {

namespace {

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

// The workspace's matters in the application's list order, newest first.
std::vector<Matter> listedMatters(const workspace::WorkspaceStore& store) {
  std::vector<Matter> matters = store.matters();
  workspace::sortNewestFirst(matters);
  return matters;
}

}  // namespace

int cmdBuild(const CommandArgs& argv, const GlobalOptions& global) {
  const Args a = parseArgs(
      argv,
      {"started-at", "caller-number", "source", "received-at", "intake-id", kWorkspaceOption, "no"},
      {});
  if (a.positional.size() != 1) throw UsageError("expected one transcript file");
  if (!a.value("started-at")) throw UsageError("--started-at INSTANT is required");
  const std::string source = a.valueOr("source", "upload");
  if (source != "upload" && source != "voice-line")
    throw UsageError("--source must be upload or voice-line");

  const app::Environment env = commandEnvironment(global);
  const std::string now = env.nowInstant();
  app::HandAddedCall call;
  call.lines = readTranscript(a.positional[0]);
  call.startedAt = instantOption(a, "started-at", "");
  call.receivedAt = instantOption(a, "received-at", now);
  call.source = source;
  call.callerNumber = a.value("caller-number");
  call.intakeId = a.value("intake-id");

  OpenWorkspace ws = openForCommand(a, global);
  const std::vector<Matter> existing = listedMatters(ws.store);
  const std::string number =
      a.value("no").value_or(workspace::nextMatterNo(existing, env.localYear()));
  try {
    const Matter m = app::buildCallMatter(call, ws.firm, existing, number, now);
    std::cout << dumpJson(toJson(m)) << "\n";
  } catch (const app::BuildError& e) {
    throw CommandError(e.what());
  }
  return 0;
}

int cmdAddCall(const CommandArgs& argv, const GlobalOptions& global) {
  const Args a = parseArgs(argv, {"at", "from", "recording", kWorkspaceOption}, {});
  if (a.positional.size() != 1) throw UsageError("expected one transcript file");

  const app::Environment env = commandEnvironment(global);
  const std::string now = env.nowInstant();
  app::HandAddedCall call;
  call.lines = readTranscript(a.positional[0]);
  if (const auto at = a.value("at")) {
    const auto instant = env.localDateTimeToInstant(*at);
    if (!instant) throw CommandError("Enter when the call came in as YYYY-MM-DDTHH:MM: " + *at);
    call.startedAt = *instant;
  } else {
    call.startedAt = now;
  }
  call.callerNumber = a.value("from");

  std::optional<app::FileUpload> recording;
  if (const auto path = a.value("recording")) {
    // Measured now and refused when too large, before a byte of it is read; read a piece at a
    // time only while it is stored.
    // A name that is not UTF-8 (a Latin-1 file system) is stored as the text the matter records.
    std::string name = text::repairUtf8(text::utf8FromPath(text::pathFromUtf8(*path).filename()));
    std::string type = app::mimeTypeForFileName(name);
    try {
      recording =
          app::service::plainNamed(app::openUserFile(*path, std::move(name), std::move(type)));
    } catch (const app::UploadError& e) {
      throw CommandError(e.what());
    }
  }

  OpenWorkspace ws = openForCommand(a, global);
  try {
    const app::BuiltCall built = app::service::addCall(env, app::service::directAccess(ws.store),
                                                       std::move(call), ws.firm, {}, recording);
    std::cout << built.matter.no << " " << built.matter.title << "\n";
  } catch (const app::BuildError& e) {
    throw CommandError(e.what());
  } catch (const app::UploadError& e) {
    throw CommandError(e.what());
  }
  return 0;
}

}  // namespace ordovan::cli
