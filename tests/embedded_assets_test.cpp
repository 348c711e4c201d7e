// The embedded interface: every file unpacks to its recorded size, the start page's references
// all resolve inside the table, and lookups of addresses that are not files find nothing.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "shell/assets/assets.hpp"

namespace ordovan::shell {
namespace {

// A path that is not in the table and a stream that fails to unpack both come back as "", so
// callers have to check the content itself.
std::string unpack(std::string_view path) {
  const EmbeddedAsset* a = findEmbeddedAsset(path);
  if (!a) return {};
  return decompressAsset(*a).value_or("");
}

TEST(EmbeddedAssets, EveryFileUnpacksToItsRecordedSize) {
  // With an empty table the loop below would pass without checking a single file.
  ASSERT_FALSE(embeddedAssetTable().empty());
  for (const auto& a : embeddedAssetTable()) {
    const auto raw = decompressAsset(a);
    ASSERT_TRUE(raw.has_value()) << a.path;
    EXPECT_EQ(raw->size(), a.rawSize) << a.path;
  }
}

TEST(EmbeddedAssets, CompressedTableStaysWithinItsBudget) {
  const AssetTotals totals = embeddedAssetTotals();
  EXPECT_LE(totals.compressed, kCompressedAssetBudget)
      << totals.compressed << " compressed bytes in " << totals.files
      << " files; see kCompressedAssetBudget";
}

TEST(EmbeddedAssets, DamagedStreamIsRefusedNotTrusted) {
  const unsigned char junk[] = {0xff, 0x00, 0x13, 0x37};
  const EmbeddedAsset broken{"/x", "text/plain", junk, sizeof junk, 100};
  EXPECT_FALSE(decompressAsset(broken).has_value());
}

TEST(EmbeddedAssets, LookupOfAddresses) {
  struct Case {
    const char* path;
    const char* expected;  // nullptr: not found
  };
  // The query and fragment are cut before the match, so "/assets/app.js?v=1#x" finds
  // "/assets/app.js". What remains must equal a table path exactly, with case and slashes counting
  // and ".." left unresolved; only "" and "/" stand for the start page.
  const Case cases[] = {
      {"/", "/index.html"},
      {"", "/index.html"},
      {"/index.html", "/index.html"},
      {"/?token=abc", "/index.html"},
      {"/assets/app.js?v=1#x", "/assets/app.js"},
      {"/assets/", nullptr},
      {"/assets/../index.html", nullptr},
      {"/ASSETS/APP.JS", nullptr},
      {"index.html", nullptr},
      {"/nope.js", nullptr},
      {"/index.html/", nullptr},
  };
  for (const auto& c : cases) {
    const EmbeddedAsset* a = findEmbeddedAsset(c.path);
    if (!c.expected) {
      EXPECT_EQ(a, nullptr) << c.path;
    } else {
      ASSERT_NE(a, nullptr) << c.path;
      EXPECT_EQ(a->path, c.expected) << c.path;
    }
  }
}

TEST(EmbeddedAssets, StartPageAndStyleSheetReferencesResolve) {
  const std::string page = unpack("/index.html");
  ASSERT_NE(page.find("<div id=\"root\"></div>"), std::string::npos);
  EXPECT_NE(page.find("<title>Ordovan</title>"), std::string::npos);
  // An inline script would be refused by the content-security policy.
  EXPECT_EQ(page.find("<script>"), std::string::npos);

  const std::string css = unpack("/assets/app.css");
  // The regex iterator keeps positions inside this string, so it needs a name that outlives the
  // loop.
  std::string all = page + css;
  // Group 1 holds an href or src, group 2 an unquoted url(). Both need a leading slash, so
  // relative and data: references are skipped. The re delimiter is needed because the pattern
  // itself contains )" and would end a plain raw string.
  const std::regex ref(R"re((?:href|src)="(/[^"]+)"|url\((/[^)]+)\))re");
  int found = 0;
  for (std::sregex_iterator it(all.begin(), all.end(), ref), end; it != end; ++it) {
    const std::string path = (*it)[1].matched ? (*it)[1].str() : (*it)[2].str();
    EXPECT_NE(findEmbeddedAsset(path), nullptr) << path;
    ++found;
  }
  // A pattern that matched nothing would otherwise pass unnoticed.
  EXPECT_GT(found, 0);
}

TEST(EmbeddedAssets, FontsAreTheLocalLatinFaces) {
  for (const char* face :
       {"/fonts/newsreader-latin-400-normal.woff2", "/fonts/geist-latin-400-normal.woff2"}) {
    const EmbeddedAsset* a = findEmbeddedAsset(face);
    ASSERT_NE(a, nullptr) << face;
    EXPECT_EQ(a->contentType, "font/woff2");
    // WOFF2 data starts with this signature. If unpacking fails, substr on "" gives "" and the
    // comparison fails without throwing.
    EXPECT_EQ(unpack(face).substr(0, 4), "wOF2") << face;
  }
}

}  // namespace
}  // namespace ordovan::shell
