/*
 * Sorts the argument vector in one pass, left to right, into positionals, options with a value and
 * switches, and throws UsageError at the first item it cannot place. The caller supplies the
 * accepted names, and a repeated option keeps its last value.
 */
#include "cli/args.hpp"

namespace ordovan::cli {

Args parseArgs(const std::vector<std::string>& argv, const std::set<std::string>& withValue,
               const std::set<std::string>& flags) {
  Args a;
  bool onlyPositional = false;
  for (std::size_t i = 0; i < argv.size(); ++i) {
    const std::string& arg = argv[i];
    if (onlyPositional || arg == "-" || arg.rfind("--", 0) != 0) {
      if (!onlyPositional && arg.size() > 1 && arg[0] == '-' && arg != "-")
        throw UsageError("unknown option " + arg);
      a.positional.push_back(arg);
      continue;
    }
    if (arg == "--") {
      onlyPositional = true;
      continue;
    }
    std::string name = arg.substr(2);
    std::optional<std::string> inlineValue;
    // Only the first '=' splits: --name=a=b stores "a=b", and --name= stores an empty value.
    if (auto eq = name.find('='); eq != std::string::npos) {
      inlineValue = name.substr(eq + 1);
      name = name.substr(0, eq);
    }
    if (withValue.count(name)) {
      if (inlineValue) {
        a.values[name] = *inlineValue;
      } else {
        if (i + 1 >= argv.size()) throw UsageError("option --" + name + " needs a value");
        // Taken whatever it looks like, even when it starts with dashes.
        a.values[name] = argv[++i];
      }
    } else if (flags.count(name) && !inlineValue) {
      a.switches.insert(name);
    } else {
      throw UsageError("unknown option --" + name);
    }
  }
  return a;
}

}  // namespace ordovan::cli
