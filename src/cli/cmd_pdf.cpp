#include <cerrno>
#include <cstring>
#include <iostream>

#include "cli/command_environment.hpp"
#include "cli/commands.hpp"
#include "cli/workspace_access.hpp"
#include "text/replace_file.hpp"

namespace ordovan::cli {

int cmdPdf(const CommandArgs& argv, const GlobalOptions& global) {
  // -o is the one short option of the CLI; it is --output spelled the usual way.
  CommandArgs spelled = argv;
  for (std::string& arg : spelled)
    if (arg == "-o") arg = "--output";
  const Args a = parseArgs(spelled, {kWorkspaceOption, "output"}, {"transcript"});
  const app::Environment env = commandEnvironment(global);
  if (a.positional.size() != 1) throw UsageError("expected one matter number or id");
  const auto out = a.value("output");
  if (!out || out->empty())
    throw UsageError("name the file to write with -o FILE (- for standard output)");

  const std::string& wanted = a.positional.front();
  OpenWorkspace open = openForCommand(a, global);
  std::optional<std::string> built;
  try {
    built = app::service::matterPdf(env, app::service::directAccess(open.store), wanted,
                                    app::service::MatterName::idOrNumber, open.firm,
                                    a.has("transcript") ? app::service::MatterPdf::transcript
                                                        : app::service::MatterPdf::matterFile);
  } catch (const std::exception& e) {
    throw CommandError(std::string("cannot build the PDF: ") + e.what());
  }
  if (!built) throw CommandError("No matter " + wanted + " in this workspace.");
  const std::string& bytes = *built;

  if (*out == "-") {
    std::cout.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    std::cout.flush();
    if (!std::cout) throw CommandError("cannot write the PDF to standard output");
    return 0;
  }
  // Replaced whole: a full disk or a failed write leaves the file that was there as it was.
  try {
    text::replaceFile(*out, bytes);
  } catch (const text::ReplaceError& e) {
    throw CommandError("cannot write " + *out + ": " + e.what());
  }
  return 0;
}

}  // namespace ordovan::cli
