#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>

#include "cli/command_environment.hpp"
#include "cli/commands.hpp"
#include "cli/workspace_access.hpp"
#include "deliverables/pdf_documents.hpp"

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
  const auto m = open.store.findMatter(wanted);
  if (!m) throw CommandError("No matter " + wanted + " in this workspace.");

  const std::string now = env.nowInstant();
  std::string bytes;
  try {
    bytes = a.has("transcript") ? deliverables::buildTranscriptPdf(*m, open.firm, now)
                                : deliverables::buildMatterFilePdf(*m, open.firm, now);
  } catch (const std::exception& e) {
    throw CommandError(std::string("cannot build the PDF: ") + e.what());
  }

  if (*out == "-") {
    std::cout.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    std::cout.flush();
    if (!std::cout) throw CommandError("cannot write the PDF to standard output");
    return 0;
  }
  std::ofstream file(*out, std::ios::binary | std::ios::trunc);
  if (!file) throw CommandError("cannot write " + *out + ": " + std::strerror(errno));
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  file.close();
  if (!file) throw CommandError("cannot write " + *out);
  return 0;
}

}  // namespace ordovan::cli
