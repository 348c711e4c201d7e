#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include "analysis/facts.hpp"
#include "analysis/transcript.hpp"
#include "cli/commands.hpp"
#include "records/json.hpp"
#include "text/calendar.hpp"

namespace ordovan::cli {

namespace {

std::string readAll(const std::string& path) {
  if (path == "-") {
    std::ostringstream s;
    s << std::cin.rdbuf();
    return s.str();
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) throw CommandError("cannot read transcript file '" + path + "'");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw CommandError("cannot read transcript file '" + path + "'");
  return text;
}

}  // namespace

int cmdAnalyze(const CommandArgs& argv, const GlobalOptions&) {
  const Args a = parseArgs(argv, {"started-at", "timezone"}, {});
  if (a.positional.size() != 1) throw UsageError("expected one transcript file");
  const auto startedAt = a.value("started-at");
  if (!startedAt) throw UsageError("option --started-at INSTANT is required");
  const std::string zone = a.valueOr("timezone", "America/New_York");

  const auto lines = analysis::parseTranscript(readAll(a.positional.front()));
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
