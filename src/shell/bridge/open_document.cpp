#include "shell/bridge/open_document.hpp"

#include <system_error>

#include "shell/assets/assets.hpp"
#include "shell/desktop/scheme.hpp"
#include "text/replace_file.hpp"
#include "text/utf8_path.hpp"

namespace ordovan::shell {

std::optional<std::string> embeddedDocumentPath(std::string_view address) {
  const std::string_view origin = kStartAddress;  // "ordovan://app/"
  if (address.substr(0, origin.size()) != origin) return std::nullopt;
  std::string path(address.substr(origin.size() - 1));
  path = path.substr(0, path.find_first_of("?#"));
  const EmbeddedAsset* asset = findEmbeddedAsset(path);
  if (!asset || asset->contentType.substr(0, 15) != "application/pdf") return std::nullopt;
  return std::string(asset->path);
}

PlatformStatus openEmbeddedDocument(const std::string& assetPath,
                                    const std::filesystem::path& cacheDir, Platform& platform) {
  const EmbeddedAsset* asset = findEmbeddedAsset(assetPath);
  if (!asset) return {false, "Nothing is embedded at " + assetPath};
  const auto bytes = decompressAsset(*asset);
  if (!bytes) return {false, "The embedded file " + assetPath + " is damaged"};
  std::error_code ec;
  const std::filesystem::path dir = cacheDir / "ordovan";
  std::filesystem::create_directories(dir, ec);
  if (ec) return {false, ec.message()};
  const std::filesystem::path target = dir / text::pathFromUtf8(asset->path).filename();
  // Replaced whole, so a viewer still showing the older copy never reads half a file.
  try {
    text::removeStaleTemporaries(text::utf8FromPath(dir));
    text::replaceFile(text::utf8FromPath(target), *bytes);
  } catch (const text::ReplaceError& e) {
    return {false, e.what()};
  }
  return platform.openFile(text::utf8FromPath(target));
}

}  // namespace ordovan::shell
