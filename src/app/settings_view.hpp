// What the settings screen shows that depends on data: whether the intake line is connected,
// the post-call address the firm gives its phone provider, whether a pull is running, and the
// sample workspace's note in place of the intake-line fields. Pure: the address is an argument.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/busy.hpp"
#include "records/json.hpp"
#include "records/records.hpp"
#include "workspace/pull.hpp"
#include "workspace/store.hpp"

namespace ordovan::app {

inline constexpr const char* kSampleLineNote =
    "The sample workspace is not connected to a phone line.";

// How the last check for new calls of an opening ended: the kind of failure (none: the line
// answered and the workspace took its answers) and the failure's toast.
struct LastPull {
  workspace::PullFailure failure = workspace::PullFailure::none;
  std::optional<std::string> toast;
};

// Whether the last check found the line refusing the firm or out of reach: the workspace is then
// not shown as connected, whatever its profile holds.
bool lineFailed(const std::optional<LastPull>& last);

// {ok, text} for the intake-line section: what the last check found, null before the first.
Json lastCheckView(const std::optional<LastPull>& last);

// [{id, startedAt, reason, kind: "store" | "input"}] for the calls kept aside.
Json setAsideView(const std::vector<workspace::SetAsideCall>& calls);

// Where the firm workspace is kept, for the header and Settings: {kind: "computer" |
// "postgresql", label (short, for the header), text (the sentence Settings shows)}. The location
// is the file's path or the database's address, which never holds the password.
Json storeShownView(bool shared, const std::string& location);

// `serviceUrl` is the intake-line service's base address (appUrl); `busy` the busy marker.
Json settingsView(workspace::Workspace ws, const Firm& firm, const std::string& serviceUrl,
                  Busy busy);

}  // namespace ordovan::app
