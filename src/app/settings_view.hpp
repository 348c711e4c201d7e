// What the settings screen shows that depends on data: whether the intake line is connected,
// the post-call address the firm gives its phone provider, whether a pull is running, and the
// sample workspace's note in place of the intake-line fields. Pure: the address is an argument.
#pragma once

#include <string>

#include "app/busy.hpp"
#include "records/json.hpp"
#include "records/records.hpp"
#include "workspace/store.hpp"

namespace ordovan::app {

inline constexpr const char* kSampleLineNote =
    "The sample workspace is not connected to a phone line.";

// `serviceUrl` is the intake-line service's base address (appUrl); `busy` the busy marker.
Json settingsView(workspace::Workspace ws, const Firm& firm, const std::string& serviceUrl,
                  Busy busy);

}  // namespace ordovan::app
