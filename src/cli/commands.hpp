// The CLI's commands. Each is a function from its arguments (after the command name) to an exit
// status; main.cpp holds the one table that names them. Commands throw UsageError (exit 2) or
// CommandError (exit 1) with a message for standard error.
#pragma once

#include <string>
#include <vector>

#include "cli/args.hpp"

namespace ordovan::cli {

using CommandArgs = std::vector<std::string>;

struct Command {
  const char* name;
  const char* usage;    // arguments, as shown by --help
  const char* summary;  // one line
  int (*run)(const CommandArgs& args, const GlobalOptions& global);
};

// One entry per command, in the order --help lists them.
int cmdParse(const CommandArgs& args, const GlobalOptions& global);
int cmdVerify(const CommandArgs& args, const GlobalOptions& global);
int cmdAnalyze(const CommandArgs& args, const GlobalOptions& global);
int cmdPull(const CommandArgs& args, const GlobalOptions& global);
int cmdList(const CommandArgs& args, const GlobalOptions& global);
int cmdShow(const CommandArgs& args, const GlobalOptions& global);
int cmdCheckName(const CommandArgs& args, const GlobalOptions& global);
int cmdSearch(const CommandArgs& args, const GlobalOptions& global);
int cmdFirm(const CommandArgs& args, const GlobalOptions& global);
int cmdBuild(const CommandArgs& args, const GlobalOptions& global);
int cmdAddCall(const CommandArgs& args, const GlobalOptions& global);
int cmdPdf(const CommandArgs& args, const GlobalOptions& global);
int cmdExport(const CommandArgs& args, const GlobalOptions& global);
int cmdLetter(const CommandArgs& args, const GlobalOptions& global);
int cmdLettersSettings(const CommandArgs& args, const GlobalOptions& global);
int cmdServe(const CommandArgs& args, const GlobalOptions& global);
int cmdWindow(const CommandArgs& args, const GlobalOptions& global);
int cmdStore(const CommandArgs& args, const GlobalOptions& global);
int cmdCalendar(const CommandArgs& args, const GlobalOptions& global);
int cmdDigest(const CommandArgs& args, const GlobalOptions& global);
int cmdReport(const CommandArgs& args, const GlobalOptions& global);
int cmdBackup(const CommandArgs& args, const GlobalOptions& global);
int cmdRestore(const CommandArgs& args, const GlobalOptions& global);
int cmdAudit(const CommandArgs& args, const GlobalOptions& global);

}  // namespace ordovan::cli
