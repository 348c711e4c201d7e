#include "shell/bridge/shell_ops.hpp"

#include <exception>
#include <functional>
#include <nlohmann/json.hpp>

#include "text/utf8.hpp"

namespace ordovan::shell {

namespace {

using nlohmann::json;

ShellAnswer error(int status, const std::string& text) {
  return {status, json{{"error", text}}.dump()};
}

ShellAnswer fromStatus(const PlatformStatus& s) {
  return s.ok ? ShellAnswer{200, R"({"value":null})"} : error(500, s.error);
}

std::string stringArg(std::string_view jsonArgs, const char* key) {
  const json args =
      json::parse(jsonArgs.empty() ? std::string_view("{}") : jsonArgs, nullptr, false);
  if (args.is_discarded() || !args.is_object())
    throw std::invalid_argument("The arguments are not a JSON object");
  const auto it = args.find(key);
  if (it == args.end() || !it->is_string())
    throw std::invalid_argument(std::string("Missing text argument ") + key);
  return it->get<std::string>();
}

struct Operation {
  const char* name;
  std::function<ShellAnswer(std::string_view args, Platform& p)> run;
};

// Granted operations; nothing outside this table runs.
const Operation kOperations[] = {
    {"deliverables_dir",
     [](std::string_view, Platform& p) {
       try {
         return ShellAnswer{200, json{{"value", text::repairUtf8(p.deliverablesDir())}}.dump()};
       } catch (const std::exception& e) {
         return error(500, text::repairUtf8(e.what()));
       }
     }},
    {"open_address",
     [](std::string_view args, Platform& p) {
       const std::string address = stringArg(args, "address");
       if (!isExternalAddress(address))
         return error(403, "Only web, mailto and tel addresses can be opened");
       return fromStatus(p.openAddress(address));
     }},
    {"notify",
     [](std::string_view args, Platform& p) {
       return fromStatus(
           p.notify(stringArg(args, "id"), stringArg(args, "title"), stringArg(args, "body")));
     }},
    {"reveal_file", [](std::string_view args,
                       Platform& p) { return fromStatus(p.revealFile(stringArg(args, "path"))); }},
};

}  // namespace

ShellAnswer runShellOperation(std::string_view name, std::string_view jsonArgs,
                              Platform& platform) {
  for (const Operation& op : kOperations) {
    if (name != op.name) continue;
    try {
      return op.run(jsonArgs, platform);
    } catch (const std::exception& e) {
      return error(400, e.what());
    }
  }
  return error(
      403, "The window does not allow the operation '" + text::repairUtf8(std::string(name)) + "'");
}

bool isExternalAddress(std::string_view address) {
  const auto colon = address.find(':');
  if (colon == std::string_view::npos) return false;
  std::string scheme(address.substr(0, colon));
  for (char& c : scheme) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  if (scheme == "mailto" || scheme == "tel") return colon + 1 < address.size();
  if (scheme == "http" || scheme == "https")
    return address.substr(colon + 1, 2) == "//" && colon + 3 < address.size();
  return false;
}

bool opensExternally(std::string_view address, const LinkClick& click) {
  if (!isExternalAddress(address)) return false;
  if (click.alt || click.super) return false;
  if (click.opensNewWindow && (click.button == 1 || click.button == 0)) return true;
  return click.button == 1 && (click.ctrl || click.shift);
}

}  // namespace ordovan::shell
