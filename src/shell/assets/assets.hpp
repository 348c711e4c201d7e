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

// The most the compressed table may weigh. Today it is about 146 KB: the two faces (86 KB of
// already-compressed woff2), the PNG icons and brand images rendered from the mark (about 50 KB;
// PNG is compressed already), the script and style sheet (about 15 KB once compressed), the SVG
// marks and the quick-start guide. 256 KiB leaves room for the interface to grow severalfold, but
// not for an unnoticed library (a date or charting package adds 50-100 KB) or a
// photograph-sized image; crossing it should be a decision, not an accident.
inline constexpr std::size_t kCompressedAssetBudget = std::size_t{256} * 1024;

// Compressed and original totals of the table.
struct AssetTotals {
  std::size_t files = 0;
  std::size_t compressed = 0;
  std::size_t raw = 0;
};
AssetTotals embeddedAssetTotals();

}  // namespace ordovan::shell
