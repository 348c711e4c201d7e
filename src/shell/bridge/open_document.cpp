#include "shell/bridge/open_document.hpp"

#include <fstream>
#include <system_error>

#include "shell/assets/assets.hpp"
#include "shell/desktop/scheme.hpp"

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

PlatformStatus openEmbeddedDocument(const std::string& assetPath, const std::filesystem::path& cacheDir,
                                    Platform& platform) {
  const EmbeddedAsset* asset = findEmbeddedAsset(assetPath);
  if (!asset) return {false, "Nothing is embedded at " + assetPath};
  const auto bytes = decompressAsset(*asset);
  if (!bytes) return {false, "The embedded file " + assetPath + " is damaged"};
  std::error_code ec;
  const std::filesystem::path dir = cacheDir / "ordovan";
  std::filesystem::create_directories(dir, ec);
  if (ec) return {false, ec.message()};
  const std::filesystem::path target = dir / std::filesystem::path(std::string(asset->path)).filename();
  // Written beside the target and renamed over it, so a viewer still showing the older copy
  // never reads half a file.
  std::filesystem::path part = target;
  part += ".part";
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    out.write(bytes->data(), static_cast<std::streamsize>(bytes->size()));
    if (!out.flush()) return {false, "Cannot write " + part.string()};
  }
  std::filesystem::rename(part, target, ec);
  if (ec) return {false, ec.message()};
  return platform.openFile(target.string());
}

}  // namespace ordovan::shell
