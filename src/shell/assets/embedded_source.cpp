#include "shell/assets/embedded_source.hpp"

#include "shell/assets/assets.hpp"

namespace ordovan::shell {

AssetSource embeddedAssets() {
  if (embeddedAssetTable().empty()) return placeholderAssets();
  return [](std::string_view path) -> std::optional<Asset> {
    const EmbeddedAsset* asset = findEmbeddedAsset(path);
    if (!asset) return std::nullopt;
    auto body = decompressAsset(*asset);
    if (!body) return std::nullopt;
    return Asset{std::string(asset->contentType), std::move(*body)};
  };
}

}  // namespace ordovan::shell
