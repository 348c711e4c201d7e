#include <iostream>

#include "app/reports.hpp"
#include "app/workspace_service.hpp"
#include "cli/command_environment.hpp"
#include "cli/commands.hpp"
#include "cli/workspace_access.hpp"
#include "records/json.hpp"

namespace ordovan::cli {

namespace {

// "Personal injury 5 · Family law 3", the bars with a count only; "none" when all are empty.
std::string countsLine(const std::vector<app::service::ReportBar>& bars) {
  std::string out;
  for (const app::service::ReportBar& b : bars) {
    if (b.count == 0) continue;
    if (!out.empty()) out += " · ";
    out.append(b.label).append(" ").append(std::to_string(b.count));
  }
  return out.empty() ? "none" : out;
}

void printText(const app::service::IntakeReport& r) {
  using app::service::durationText;
  using app::service::percentOf;
  std::cout << "Intake report, " << r.heading << " (" << r.timezone << ")\n";
  std::cout << "Calls: " << r.calls << " (" << r.afterHours << " after hours, "
            << percentOf(r.afterHours, r.calls) << "%)\n";
  std::cout << "Practice areas: " << countsLine(r.areas) << "\n";
  std::cout << "Qualification: " << countsLine(r.decisions) << "\n";
  std::cout << "Status now: " << countsLine(r.statuses) << "\n";
  std::cout << "Engaged: " << r.engaged << " of " << r.calls << " ("
            << percentOf(r.engaged, r.calls) << "%)\n";
  std::cout << "First status change: ";
  if (r.medianChangeSecs && r.p90ChangeSecs)
    std::cout << "median " << durationText(*r.medianChangeSecs) << ", 90th percentile "
              << durationText(*r.p90ChangeSecs) << " (" << r.changed
              << (r.changed == 1 ? " matter" : " matters") << ")\n";
  else
    std::cout << "none yet\n";
  std::cout << "Escalations: " << countsLine(r.escalations) << "\n";
  std::cout << "Candidate deadlines: " << countsLine(r.deadlines) << "\n";
  std::cout << "Conflict flags: " << countsLine(r.conflicts) << "\n";
}

}  // namespace

int cmdReport(const CommandArgs& argv, const GlobalOptions& global) {
  const Args a = parseArgs(argv, {kWorkspaceOption, "from", "to"}, {"json", "csv"});
  if (!a.positional.empty()) throw UsageError("report takes no matter");
  if (a.has("from") != a.has("to")) throw UsageError("report takes --from and --to together");
  if (a.has("json") && a.has("csv")) throw UsageError("report prints --json or --csv, not both");
  const app::Environment env = commandEnvironment(global);
  app::service::ReportPeriod period;
  if (a.has("from")) {
    period.kind = "custom";
    period.from = a.valueOr("from", "");
    period.to = a.valueOr("to", "");
  }
  OpenWorkspace open = openForCommand(a, global);
  app::service::IntakeReport r;
  try {
    r = app::service::report(env, app::service::directAccess(open.store), open.firm, period);
  } catch (const app::OperationError& e) {
    throw UsageError(e.what());
  }
  if (a.has("json"))
    std::cout << app::service::reportJson(r).dump(2) << "\n";
  else if (a.has("csv"))
    std::cout << app::service::reportCsv(r);
  else
    printText(r);
  return 0;
}

}  // namespace ordovan::cli
