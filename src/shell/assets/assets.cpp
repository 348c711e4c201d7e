#include "shell/assets/assets.hpp"

#include <brotli/decode.h>

#include <algorithm>

namespace ordovan::shell {

const EmbeddedAsset* findEmbeddedAsset(std::string_view path) {
  if (const auto cut = path.find_first_of("?#"); cut != std::string_view::npos)
    path = path.substr(0, cut);
  if (path.empty() || path == "/") path = "/index.html";
  const auto& table = embeddedAssetTable();
  const auto it =
      std::lower_bound(table.begin(), table.end(), path,
                       [](const EmbeddedAsset& a, std::string_view p) { return a.path < p; });
  if (it == table.end() || it->path != path) return nullptr;
  return &*it;
}

std::optional<std::string> decompressAsset(const EmbeddedAsset& asset) {
  std::string out(asset.rawSize, '\0');
  std::size_t size = out.size();
  const auto result = BrotliDecoderDecompress(asset.size, asset.data, &size,
                                              reinterpret_cast<uint8_t*>(out.data()));
  if (result != BROTLI_DECODER_RESULT_SUCCESS || size != asset.rawSize) return std::nullopt;
  return out;
}

AssetTotals embeddedAssetTotals() {
  AssetTotals totals;
  for (const auto& a : embeddedAssetTable()) {
    ++totals.files;
    totals.compressed += a.size;
    totals.raw += a.rawSize;
  }
  return totals;
}

}  // namespace ordovan::shell
