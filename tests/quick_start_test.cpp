// The quick-start guide the help screen links to: embedded with the interface as a PDF of two
// pages in the house style, readable by the usual tools, in the four standard fonts only.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "pdf_tools.hpp"
#include "shell/assets/assets.hpp"

namespace ordovan::shell {
namespace {

using ::testing::AnyOf;
using ::testing::HasSubstr;

TEST(QuickStartGuide, IsEmbeddedAsATwoPagePdf) {
  const EmbeddedAsset* asset = findEmbeddedAsset("/quick-start.pdf");
  ASSERT_NE(asset, nullptr);
  EXPECT_EQ(asset->contentType, "application/pdf");
  const auto bytes = decompressAsset(*asset);
  ASSERT_TRUE(bytes.has_value());
  EXPECT_EQ(bytes->rfind("%PDF-1.7", 0), 0u);

  PDFTEST_REQUIRE_TOOLS();
  const pdftest::TempPdf file(*bytes);
  const pdftest::Run check = file.check();
  EXPECT_EQ(check.status, 0) << check.output;
  EXPECT_THAT(file.info(), ::testing::ContainsRegex("Pages: +2\n"));

  // Wrapped lines read as one run of words.
  std::string text;
  for (char ch : file.text()) {
    const bool blank = ch == ' ' || ch == '\n' || ch == '\f';
    if (!blank)
      text += ch;
    else if (!text.empty() && text.back() != ' ')
      text += ' ';
  }
  for (const char* part :
       {"Quick-start guide", "Add a call", "Read the matter file",
        "Clear or confirm conflict flags", "Complete intake", "Export and verify a bundle",
        "ordovan verify", "Ordovan quick-start guide", "Powered by Tarrow · 1 of 2",
        "Powered by Tarrow · 2 of 2"}) {
    EXPECT_THAT(text, HasSubstr(part));
  }
  for (const pdftest::FontRow& f : pdftest::fontRows(file.fonts())) {
    EXPECT_THAT(f.name, AnyOf("Times-Roman", "Times-Bold", "Times-Italic", "Helvetica"));
    EXPECT_EQ(f.embedded, "no") << f.name;
  }
}

}  // namespace
}  // namespace ordovan::shell
