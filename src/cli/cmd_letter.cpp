#include <iostream>

#include "app/letters.hpp"
#include "cli/command_environment.hpp"
#include "cli/commands.hpp"
#include "cli/workspace_access.hpp"
#include "records/json.hpp"
#include "text/replace_file.hpp"

namespace ordovan::cli {
namespace {

using deliverables::LetterKind;
using deliverables::LetterSettings;

LetterKind kindOption(const Args& a, bool required) {
  const auto given = a.value("kind");
  if (!given) {
    if (required) throw UsageError("name the letter with --kind non-engagement|engagement");
    return LetterKind::nonEngagement;
  }
  const auto kind = deliverables::parseLetterKind(*given);
  if (!kind) throw UsageError("--kind takes non-engagement or engagement, not '" + *given + "'");
  return *kind;
}

void writeOut(const std::string& out, const std::string& bytes) {
  if (out == "-") {
    std::cout.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    std::cout.flush();
    if (!std::cout) throw CommandError("cannot write the letter to standard output");
    return;
  }
  // Replaced whole: a full disk or a failed write leaves the file that was there as it was.
  try {
    text::replaceFile(out, bytes);
  } catch (const text::ReplaceError& e) {
    throw CommandError("cannot write " + out + ": " + e.what());
  }
}

}  // namespace

int cmdLetter(const CommandArgs& argv, const GlobalOptions& global) {
  CommandArgs spelled = argv;
  for (std::string& arg : spelled)
    if (arg == "-o") arg = "--output";
  const Args a = parseArgs(spelled, {kWorkspaceOption, "kind", "output", "by", "out"}, {});
  app::Environment env = commandEnvironment(global);
  if (a.positional.size() != 1) throw UsageError("expected one matter number or id");
  const LetterKind kind = kindOption(a, true);
  const auto output = a.value("output");
  if (output && output->empty()) throw UsageError("-o needs a file (- for standard output)");
  if (output && a.has("out")) throw UsageError("-o writes the file alone; --out saves and records");
  if (auto dir = a.value("out"); dir && dir->empty()) throw UsageError("--out needs a folder");

  const std::string& wanted = a.positional.front();
  OpenWorkspace open = openForCommand(a, global);
  if (auto dir = a.value("out")) env.save.folder = [d = *dir] { return d; };
  const app::StoreAccess access = app::service::directAccess(open.store);
  const std::string by = a.valueOr("by", "");
  try {
    if (output) {
      const auto bytes = app::service::letterPdf(
          env, access, wanted, app::service::MatterName::idOrNumber, open.firm, kind, by);
      if (!bytes) throw CommandError("No matter " + wanted + " in this workspace.");
      writeOut(*output, *bytes);
      return 0;
    }
    const auto written = app::service::writeLetter(
        env, access, wanted, app::service::MatterName::idOrNumber, open.firm, kind, by);
    if (!written) throw CommandError("No matter " + wanted + " in this workspace.");
    std::cout << written->path << "\n";
  } catch (const CommandError&) {
    throw;
  } catch (const std::exception& e) {
    throw CommandError(std::string("cannot write the letter: ") + e.what());
  }
  return 0;
}

int cmdLettersSettings(const CommandArgs& argv, const GlobalOptions& global) {
  const Args a = parseArgs(argv,
                           {kWorkspaceOption, "address", "telephone", "website", "referral",
                            "signed-by", "kind", "opening", "closing"},
                           {"reset"});
  if (!a.positional.empty()) throw UsageError("letters-settings takes no arguments");
  const bool wording = a.has("opening") || a.has("closing");
  if (a.has("kind") && !wording) throw UsageError("--kind goes with --opening or --closing");
  const LetterKind kind = kindOption(a, false);
  const bool edits = wording || a.has("reset") || a.has("address") || a.has("telephone") ||
                     a.has("website") || a.has("referral") || a.has("signed-by");

  OpenWorkspace open = openForCommand(a, global);
  const app::StoreAccess access = app::service::directAccess(open.store);
  LetterSettings settings;
  if (edits) {
    settings = app::service::updateLetterSettings(access, [&](LetterSettings s) {
      if (a.has("reset")) s = deliverables::defaultLetterSettings();
      const std::pair<const char*, std::string*> texts[] = {
          {"address", &s.address},
          {"telephone", &s.telephone},
          {"website", &s.website},
          {"referral", &s.referralService},
          {"signed-by", &s.signedBy},
          {"opening", &wordingOf(s, kind).opening},
          {"closing", &wordingOf(s, kind).closing}};
      for (const auto& [option, field] : texts)
        if (auto v = a.value(option)) *field = *v;
      return s;
    });
  } else {
    settings = app::service::letterSettings(access);
  }
  std::cout << dumpJson(app::letterSettingsJson(settings)) << "\n";
  return 0;
}

}  // namespace ordovan::cli
