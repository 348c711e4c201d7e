// One command sent to the command API as a shell sends it: its JSON body, and an upload beside
// it when there is one.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "app/api.hpp"
#include "records/json.hpp"

namespace ordovan::testing {

inline app::ApiResponse sendCommand(app::Api& api, const std::string& command, const Json& args,
                                    std::optional<app::FileUpload> file = std::nullopt) {
  app::ApiRequest r;
  r.command = command;
  r.json = args.dump();
  r.file = std::move(file);
  return api.handle(r);
}

}  // namespace ordovan::testing
