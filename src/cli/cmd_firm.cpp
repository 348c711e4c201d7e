#include <algorithm>
#include <iostream>
#include <iterator>

#include "app/line_address.hpp"
#include "app/settings_view.hpp"
#include "app/workspace_service.hpp"
#include "cli/commands.hpp"
#include "cli/secret_input.hpp"
#include "cli/workspace_access.hpp"
#include "records/json.hpp"
#include "records/tables.hpp"
#include "text/join.hpp"
#include "text/utf8.hpp"
#include "workspace/secret_vault.hpp"

namespace ordovan::cli {
namespace {

// The practice areas a firm can choose: every key of the area table but "other".
std::vector<std::string> parseAreas(const std::string& list) {
  std::vector<std::string> out;
  if (text::trim(list).empty()) return out;
  std::size_t start = 0;
  while (start <= list.size()) {
    const std::size_t comma = std::min(list.find(',', start), list.size());
    const std::string key(text::trim(std::string_view(list).substr(start, comma - start)));
    const bool known = key != "other" && !areaLabel(key).empty();
    if (!known) {
      std::vector<std::string> choices;
      for (const KeyLabel& a : areaLabels())
        if (a.key != "other") choices.emplace_back(a.key);
      throw UsageError("unknown practice area '" + key + "' (one of: " + text::join(choices, ", ") +
                       ")");
    }
    if (std::find(out.begin(), out.end(), key) == out.end()) out.push_back(key);
    start = comma + 1;
  }
  return out;
}

// The profile as shown: the secret itself never leaves the process, only whether there is one.
// The intake line's address (`lineUrl`) is the workspace's, kept beside the profile.
Json printable(const Firm& firm, const std::optional<app::LineAddress>& line) {
  Json j = toJson(firm);
  if (line) j["lineUrl"] = line->url;
  if (firm.intakeLine) {
    j["intakeLine"] = Json{{"endpoint", firm.intakeLine->endpoint},
                           {"firmKey", firm.intakeLine->firmKey},
                           {"secretSet", !firm.intakeLine->secret.empty()}};
    if (workspace::isUnopenedSecret(firm.intakeLine->secret))
      j["intakeLine"]["secretProblem"] = workspace::kSecretUnreadable;
  }
  return j;
}

}  // namespace

int cmdFirm(const CommandArgs& argv, const GlobalOptions& global) {
  const Args a = parseArgs(
      argv, {kWorkspaceOption, "name", "state", "timezone", "areas", "firm-key", "line-url"},
      {"secret-stdin"});
  if (!a.positional.empty()) throw UsageError("firm takes no arguments");
  std::optional<std::vector<std::string>> areas;
  if (auto v = a.value("areas")) areas = parseAreas(*v);
  std::optional<std::string> state;
  if (auto v = a.value("state")) {
    state = text::toUpper(*v);
    if (text::charCount(*state) > 2)
      throw UsageError("--state takes a state code of at most 2 characters");
  }

  OpenWorkspace open = openForCommand(a, global);
  const bool editsLine = a.has("firm-key") || a.has("secret-stdin") || a.has("line-url");
  if (editsLine && open.store.workspace() == workspace::Workspace::sample) {
    throw CommandError(app::kSampleLineNote);
  }
  const workspace::Workspace ws = open.store.workspace();
  const app::StoreAccess access = app::service::directAccess(open.store);
  // Checked before anything is saved: a refused address leaves the profile as it was too.
  std::optional<std::string> lineUrl;
  if (auto v = a.value("line-url")) lineUrl = app::service::checkedLineAddress(ws, *v);
  const bool editsProfile = a.has("firm-key") || a.has("secret-stdin") || a.has("name") || state ||
                            a.has("timezone") || areas;
  Firm firm = open.firm;
  if (editsProfile) {
    const app::LineAddress current = app::service::lineAddress(access);
    const std::string endpoint =
        lineUrl ? app::service::lineUrlOnceSaved(current, *lineUrl) : current.url;
    std::optional<std::string> key;
    std::optional<std::string> secret;
    if (auto v = a.value("firm-key")) key = std::string(text::trim(*v));
    if (a.has("secret-stdin")) {
      const std::string in = readSecret("Signing secret: ", true, SecretPipe::whole);
      secret = std::string(text::trim(text::repairUtf8(in)));
    }
    // Applied to the profile as stored at the moment of writing, so that another edit made at
    // the same time (another terminal, the window) is kept.
    auto change = [&](Firm f) {
      if (auto v = a.value("name")) f.name = *v;
      if (state) {
        f.state = *state;
        f.serviceStates = {*state};
      }
      if (auto v = a.value("timezone")) f.timezone = *v;
      if (areas) f.areas = *areas;
      if (key || secret) f = app::service::withIntakeLine(std::move(f), endpoint, key, secret);
      return f;
    };
    firm = app::service::updateFirmProfile(access, open.firm, change);
  }
  std::optional<app::LineAddress> line;
  if (lineUrl) line = app::service::saveLineAddress(access, ws, *lineUrl);
  if (!line && ws != workspace::Workspace::sample) line = app::service::lineAddress(access);
  std::cout << dumpJson(printable(firm, line)) << "\n";
  return 0;
}

}  // namespace ordovan::cli
