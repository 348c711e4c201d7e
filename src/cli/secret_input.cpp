#include "cli/secret_input.hpp"

#include <iostream>
#include <iterator>

#include "cli/args.hpp"
#include "cli/terminal.hpp"

namespace ordovan::cli {
namespace {

std::string typedLine(const std::string& prompt) {
  std::string line;
  {
    // Echo goes off (dropping what was typed before it was asked for) before the prompt shows,
    // so that an answer typed as soon as the prompt appears is never dropped or echoed.
    const NoEcho quiet;
    std::cerr << prompt << std::flush;
    std::getline(std::cin, line);
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

}  // namespace

std::string readSecret(const std::string& prompt, bool confirm, SecretPipe fromPipe) {
  if (!inputIsTerminal()) {
    if (fromPipe == SecretPipe::whole)
      return std::string(std::istreambuf_iterator<char>(std::cin),
                         std::istreambuf_iterator<char>());
    std::string line;
    std::getline(std::cin, line);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
  }
  const std::string first = typedLine(prompt);
  if (confirm && typedLine("Again: ") != first)
    throw CommandError("The two entries differ; nothing was saved.");
  return first;
}

}  // namespace ordovan::cli
