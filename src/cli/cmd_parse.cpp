/*
 * Parses one transcript, from a file or standard input, and prints it as JSON without opening a
 * workspace; a failed read is reported with the reader's own error text.
 */
#include <iostream>

#include "analysis/transcript.hpp"
#include "cli/commands.hpp"
#include "records/json.hpp"
#include "text/read_file.hpp"

namespace ordovan::cli {

int cmdParse(const CommandArgs& argv, const GlobalOptions&) {
  const Args a = parseArgs(argv, {}, {});
  if (a.positional.size() != 1)
    throw UsageError("expected one transcript file (or - for standard input)");
  const text::FileRead file = text::readFileCapped(a.positional.front());
  if (!file.bytes) throw CommandError(file.error);
  std::cout << dumpJson(toJson(analysis::parseTranscript(*file.bytes))) << "\n";
  return 0;
}

}  // namespace ordovan::cli
