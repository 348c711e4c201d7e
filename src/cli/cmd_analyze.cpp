#include <iostream>

#include "analysis/facts.hpp"
#include "analysis/transcript.hpp"
#include "cli/commands.hpp"
#include "records/json.hpp"
#include "text/calendar.hpp"
#include "text/read_file.hpp"

namespace ordovan::cli {

int cmdAnalyze(const CommandArgs& argv, const GlobalOptions&) {
  const Args a = parseArgs(argv, {"started-at", "timezone"}, {});
  if (a.positional.size() != 1) throw UsageError("expected one transcript file");
  const auto startedAt = a.value("started-at");
  if (!startedAt) throw UsageError("option --started-at INSTANT is required");
  const std::string zone = a.valueOr("timezone", "America/New_York");

  // The same capped reader as parse and build: a directory, an endless device or a file over the
  // transcript limit gets a clear error instead of exhausting memory.
  const text::FileRead file = text::readFileCapped(a.positional.front());
  if (!file.bytes) throw CommandError(file.error);
  const auto lines = analysis::parseTranscript(*file.bytes);
  analysis::AnalysisResult result;
  try {
    result = analysis::extractFacts(lines, *startedAt, zone);
  } catch (const text::ZoneError& e) {
    throw CommandError("cannot place the call start '" + *startedAt + "' in the time zone '" +
                       zone + "': " + e.what());
  }
  std::cout << dumpJson(analysis::analysisToJson(result)) << "\n";
  return 0;
}

}  // namespace ordovan::cli
