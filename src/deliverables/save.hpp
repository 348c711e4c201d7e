// Saving a deliverable into the deliverables folder, optionally in a subfolder of its own. The
// bytes go to a temporary file beside the target and are renamed over it, so a failed save never
// leaves a half-written bundle and an earlier file of the same name survives until replaced.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "deliverables/zip.hpp"

namespace ordovan::deliverables {

struct SaveServices {
  // The deliverables folder; throws DeliverableError when it cannot be had.
  std::function<std::string()> folder;
  // Shows the saved file in the file manager; best effort, may be empty.
  std::function<void(const std::string& path)> reveal;
};
// The deliverables folder of the current user, and no file manager.
SaveServices defaultSaveServices();

// Returns the saved file's full path: folder + "/" [+ subfolder + "/"] + fileName.
// Throws DeliverableError (the system's text) when the folder cannot be had or the file cannot
// be written; a file name or subfolder that is not a single plain path segment is refused.
std::string saveDeliverable(std::string_view fileName, std::string_view bytes,
                            std::string_view mimeType, const std::optional<std::string>& subfolder,
                            const SaveServices& services = defaultSaveServices());

// Writes the deliverable's bytes to the sink it is given, piece by piece; throwing abandons the
// save. Its pieces go straight on to the temporary file, so the whole never sits in memory.
using DeliverableWriter = std::function<void(const ByteSink& sink)>;

// As saveDeliverable, with the bytes produced by `write`. Whatever `write` throws is passed on
// after the temporary file is removed; an earlier file of the same name is then untouched.
std::string saveDeliverableStreamed(std::string_view fileName, const DeliverableWriter& write,
                                    std::string_view mimeType,
                                    const std::optional<std::string>& subfolder,
                                    const SaveServices& services = defaultSaveServices());

}  // namespace ordovan::deliverables
