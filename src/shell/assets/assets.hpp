// The interface compiled into the executable: each file Brotli-compressed, looked up by its path
// and decompressed on request. The table itself is generated at build time from the bundle.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ordovan::shell {

struct EmbeddedAsset {
  std::string_view path;         // "/index.html", "/assets/app.js"
  std::string_view contentType;  // "text/html; charset=utf-8"
  const unsigned char* data;     // Brotli stream
  std::size_t size;              // compressed bytes
  std::size_t rawSize;           // bytes once decompressed
};

// Every embedded file, sorted by path. Empty when the build had no interface to embed.
const std::vector<EmbeddedAsset>& embeddedAssetTable();

// The file for an address path; "/" names the start page. Query strings and fragments are
// ignored. Null for anything not embedded.
const EmbeddedAsset* findEmbeddedAsset(std::string_view path);

// The file's bytes; nullopt when the stream is damaged (never for a correct build).
std::optional<std::string> decompressAsset(const EmbeddedAsset& asset);

// Compressed and original totals of the table.
struct AssetTotals {
  std::size_t files = 0;
  std::size_t compressed = 0;
  std::size_t raw = 0;
};
AssetTotals embeddedAssetTotals();

}  // namespace ordovan::shell
