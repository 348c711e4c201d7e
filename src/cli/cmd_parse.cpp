#include "cli/commands.hpp"

namespace ordovan::cli {

int cmdParse(const CommandArgs& argv, const GlobalOptions&) {
  const Args a = parseArgs(argv, {}, {});
  if (a.positional.size() != 1) throw UsageError("expected one transcript file");
  throw CommandError("transcript import is not built yet");
}

}  // namespace ordovan::cli
