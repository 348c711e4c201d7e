// A file replaced whole, never written in place: the new bytes go to a private temporary beside
// the target, reach the disk, and are renamed over it. A reader sees the old file or the new one,
// never half of either, and a failure leaves the old one as it was.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace ordovan::text {

// A step of a replacement that failed: `error` is the system's error number.
struct ReplaceError : std::runtime_error {
  ReplaceError(const std::string& what, int e) : std::runtime_error(what), error(e) {}
  int error;
};

// Gets a sink to hand the file's bytes to, in pieces of any size.
using FileWriter = std::function<void(const std::function<void(std::string_view)>& sink)>;

// Replaces `path` with what `write` gives. The temporary (".ordovan-<pid>-….part", mode 0600
// whatever the umask) is removed on any failure. Throws ReplaceError for a failed step (its text
// is the system's message); whatever `write` throws is passed on.
void replaceFile(const std::string& path, const FileWriter& write);
void replaceFile(const std::string& path, std::string_view bytes);

// Makes `path` with `bytes` the same way unless it exists: false, and nothing changed, when it
// does (another writer made it first, even at the same moment). Throws ReplaceError otherwise.
bool createFile(const std::string& path, std::string_view bytes);

// A replacement killed half way leaves its temporary behind: those in `folder` whose writer is
// gone, or that are a day old (its process number may have been reused), are removed.
void removeStaleTemporaries(const std::string& folder);

}  // namespace ordovan::text
