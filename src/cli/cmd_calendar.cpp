#include <iostream>

#include "app/docket.hpp"
#include "cli/command_environment.hpp"
#include "cli/commands.hpp"
#include "cli/workspace_access.hpp"
#include "text/replace_file.hpp"

namespace ordovan::cli {

int cmdCalendar(const CommandArgs& argv, const GlobalOptions& global) {
  CommandArgs spelled = argv;
  for (std::string& arg : spelled)
    if (arg == "-o") arg = "--output";
  const Args a = parseArgs(spelled, {kWorkspaceOption, "output"}, {"all"});
  const app::Environment env = commandEnvironment(global);
  if (a.has("all") && !a.positional.empty()) throw UsageError("--all takes no matter");
  if (a.positional.size() > 1) throw UsageError("expected one matter number or id, or --all");
  const auto out = a.value("output");
  if (out && out->empty()) throw UsageError("-o needs a file (- for standard output)");

  std::optional<std::string> wanted;
  if (!a.positional.empty()) wanted = a.positional.front();
  OpenWorkspace open = openForCommand(a, global);
  std::optional<app::service::DocketCalendar> calendar;
  try {
    calendar = app::service::docketCalendar(env, app::service::directAccess(open.store), wanted,
                                            app::service::MatterName::idOrNumber);
  } catch (const app::OperationError& e) {
    throw CommandError(e.what());
  } catch (const std::exception& e) {
    throw CommandError(std::string("cannot write the calendar: ") + e.what());
  }
  if (!calendar) throw CommandError("No matter " + *wanted + " in this workspace.");

  if (!out || *out == "-") {
    std::cout << calendar->text;
    return 0;
  }
  try {
    text::replaceFile(*out, calendar->text);
  } catch (const text::ReplaceError& e) {
    throw CommandError("cannot write " + *out + ": " + e.what());
  }
  std::cerr << calendar->events << (calendar->events == 1 ? " event" : " events") << " of "
            << calendar->matters << (calendar->matters == 1 ? " matter" : " matters")
            << " written to " << *out << "\n";
  return 0;
}

}  // namespace ordovan::cli
