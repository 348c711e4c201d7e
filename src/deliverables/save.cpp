#include "deliverables/save.hpp"

#include <filesystem>

#include "deliverables/deliverables_dir.hpp"
#include "deliverables/error.hpp"
#include "text/file_calls.hpp"
#include "text/replace_file.hpp"
#include "text/utf8_path.hpp"

namespace ordovan::deliverables {
namespace {

// One plain path segment: nothing that names the folder itself, its parent, or another folder.
bool isPlainSegment(std::string_view s) {
  return !s.empty() && s != "." && s != ".." && s.find('/') == std::string_view::npos &&
         s.find('\0') == std::string_view::npos;
}

// The folders of the path that are missing, made private (0700) whatever the umask; folders
// that are already there, such as the user's documents folder, are left as they are.
void makeMissingFolders(const std::filesystem::path& folder) {
  std::filesystem::path at;
  for (const auto& part : folder) {
    at /= part;
    text::file_calls::makePrivateFolder(text::utf8FromPath(at));
  }
}

}  // namespace

SaveServices defaultSaveServices() {
  return {[] { return deliverablesDir(); }, {}};
}

std::string saveDeliverable(std::string_view fileName, std::string_view bytes,
                            std::string_view mimeType, const std::optional<std::string>& subfolder,
                            const SaveServices& services) {
  return saveDeliverableStreamed(
      fileName, [bytes](const ByteSink& sink) { sink(bytes); }, mimeType, subfolder, services);
}

std::string saveDeliverableStreamed(std::string_view fileName, const DeliverableWriter& write,
                                    [[maybe_unused]] std::string_view mimeType,
                                    const std::optional<std::string>& subfolder,
                                    const SaveServices& services) {
  if (!isPlainSegment(fileName))
    throw DeliverableError("refusing to save under the file name \"" + std::string(fileName) +
                           "\"");
  if (subfolder && !isPlainSegment(*subfolder))
    throw DeliverableError("refusing to save into the folder \"" + *subfolder + "\"");

  const std::string dir = services.folder ? services.folder() : deliverablesDir();
  const std::string folder = subfolder ? dir + "/" + *subfolder : dir;
  makeMissingFolders(text::pathFromUtf8(folder));  // best effort; the write reports failure
  const std::string path = folder + "/" + std::string(fileName);
  text::removeStaleTemporaries(folder);

  // A failure leaves no file and an earlier one intact.
  try {
    text::replaceFile(path, write);
  } catch (const text::ReplaceError& e) {
    throw DeliverableError(e.what());
  }
  if (services.reveal) {
    try {
      services.reveal(path);
    } catch (...) {
      // Showing the file is a courtesy; the file is saved either way.
    }
  }
  return path;
}

}  // namespace ordovan::deliverables
