// The window's ordovan:// scheme apart from WebKit: assets on the one host, commands that carry
// their JSON body through to the service, the granted shell operations and nothing else, a
// foreign page refused, and the content-security policy on every answer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/api.hpp"
#include "app/controller.hpp"
#include "shell/assets/assets.hpp"
#include "shell/bridge/open_document.hpp"
#include "shell/bridge/recording_platform.hpp"
#include "shell/content_policy.hpp"
#include "shell/desktop/scheme.hpp"
#include "support/fixed_environment.hpp"
#include "support/temp_dir.hpp"

namespace ordovan::shell {
namespace {

class FakePlatform : public Platform {
 public:
  std::string deliverablesDir() override { return "/home/u/Documents/Ordovan"; }
  PlatformStatus revealFile(const std::string&) override { return {}; }
  PlatformStatus openAddress(const std::string&) override { return {}; }
  PlatformStatus openFile(const std::string& path) override {
    opened.push_back(path);
    return {};
  }
  std::vector<std::string> opened;
};

class SchemeTest : public ::testing::Test {
 protected:
  SchemeResponse ask(const std::string& method, const std::string& path,
                     const std::string& body = {}, const std::string& origin = {},
                     const std::string& host = kSchemeHost) {
    SchemeRequest r;
    r.host = host;
    r.path = path;
    r.method = method;
    r.origin = origin;
    r.body = body;
    r.contentType = body.empty() ? "" : "application/json";
    return answerSchemeRequest(r, api_, platform_);
  }
  static std::string header(const SchemeResponse& r, const std::string& name) {
    for (const auto& [n, v] : r.headers)
      if (n == name) return v;
    return {};
  }

  testing::TempDir dir_;
  app::Controller controller_{workspace::Locations{dir_.path() / "data", dir_.path() / "config"},
                              testing::fixedEnvironment("2026-03-03T15:00:00.000Z")};
  app::Api api_{controller_};
  FakePlatform platform_;
};

TEST_F(SchemeTest, StartPageAndAssetsComeFromTheExecutable) {
  const auto page = ask("GET", "/");
  EXPECT_EQ(page.status, 200);
  EXPECT_EQ(page.contentType.rfind("text/html", 0), 0u) << page.contentType;
  EXPECT_NE(page.body.find("<title>Ordovan</title>"), std::string::npos);
  EXPECT_EQ(ask("GET", "/assets/app.js").status, 200);
  EXPECT_EQ(ask("GET", "/nothing-here.js").status, 404);
  EXPECT_EQ(ask("POST", "/index.html").status, 405);
}

// Every file the interface, the manifest, launchers and home screens may ask for, with its type;
// the PNGs are checked for their signature and pixel size, so a missing or wrongly sized render
// fails here rather than as a blank icon somewhere.
TEST_F(SchemeTest, EveryListedAssetIsServedWithItsType) {
  struct Case {
    const char* path;
    const char* type;
    unsigned width;  // of a PNG; 0 for other files
    unsigned height;
  };
  const char* html = "text/html; charset=utf-8";
  const char* png = "image/png";
  const char* svg = "image/svg+xml";
  const Case cases[] = {
      {"/index.html", html, 0, 0},
      {"/assets/app.js", "text/javascript; charset=utf-8", 0, 0},
      {"/assets/app.css", "text/css; charset=utf-8", 0, 0},
      {"/manifest.webmanifest", "application/manifest+json", 0, 0},
      {"/icon-16.png", png, 16, 16},
      {"/icon-32.png", png, 32, 32},
      {"/icon-64.png", png, 64, 64},
      {"/icon-128.png", png, 128, 128},
      {"/icon-192.png", png, 192, 192},
      {"/icon-256.png", png, 256, 256},
      {"/icon-512.png", png, 512, 512},
      {"/icon-1024.png", png, 1024, 1024},
      {"/icon-maskable-512.png", png, 512, 512},
      {"/apple-touch-icon.png", png, 180, 180},
      {"/favicon.png", png, 32, 32},
      {"/brand/ordovan-mark.svg", svg, 0, 0},
      {"/brand/ordovan-mark-transparent.svg", svg, 0, 0},
      {"/brand/ordovan-mark-transparent-1024.png", png, 1024, 1024},
      {"/brand/ordovan-icon-256.png", png, 256, 256},
      {"/brand/ordovan-lockup-horizontal.svg", svg, 0, 0},
      {"/brand/ordovan-lockup-horizontal.png", png, 800, 256},
      {"/quick-start.pdf", "application/pdf", 0, 0},
  };
  const auto be32 = [](const std::string& s, std::size_t at) {
    return (unsigned{static_cast<unsigned char>(s[at])} << 24) |
           (unsigned{static_cast<unsigned char>(s[at + 1])} << 16) |
           (unsigned{static_cast<unsigned char>(s[at + 2])} << 8) |
           unsigned{static_cast<unsigned char>(s[at + 3])};
  };
  for (const auto& c : cases) {
    const auto r = ask("GET", c.path);
    EXPECT_EQ(r.status, 200) << c.path;
    EXPECT_EQ(r.contentType, c.type) << c.path;
    if (c.width == 0) continue;
    ASSERT_GE(r.body.size(), 24u) << c.path;
    EXPECT_EQ(r.body.substr(0, 8), "\x89PNG\r\n\x1a\n") << c.path;
    EXPECT_EQ(r.body.substr(12, 4), "IHDR") << c.path;
    EXPECT_EQ(be32(r.body, 16), c.width) << c.path;
    EXPECT_EQ(be32(r.body, 20), c.height) << c.path;
  }
  EXPECT_EQ(ask("GET", "/favicon.png").body, ask("GET", "/icon-32.png").body);
}

TEST_F(SchemeTest, TheManifestNamesItsIconsAsServed) {
  const auto manifest = nlohmann::json::parse(ask("GET", "/manifest.webmanifest").body);
  EXPECT_EQ(manifest["name"], "Ordovan");
  EXPECT_EQ(manifest["display"], "standalone");
  std::vector<std::string> seen;
  for (const auto& icon : manifest["icons"]) {
    const std::string src = icon["src"];
    const auto served = ask("GET", src);
    EXPECT_EQ(served.status, 200) << src;
    EXPECT_EQ(served.contentType, icon["type"]) << src;
    seen.push_back(src + " " + icon["sizes"].get<std::string>() + " " +
                   icon.value("purpose", "any"));
  }
  EXPECT_EQ(seen,
            (std::vector<std::string>{"/icon-192.png 192x192 any", "/icon-512.png 512x512 any",
                                      "/icon-maskable-512.png 512x512 maskable"}));
}

TEST_F(SchemeTest, CommandsCarryTheirJsonBody) {
  // The workspace named in the body is the one opened: the body reached the service.
  const auto opened = ask("POST", "/api/open", R"({"workspace":"sample"})");
  ASSERT_EQ(opened.status, 200) << opened.body;
  const auto view = nlohmann::json::parse(opened.body);
  EXPECT_EQ(view["workspace"], "sample");
  EXPECT_EQ(view["rail"]["items"].size(), 5u);

  EXPECT_EQ(ask("GET", "/api/list").status, 405);
  EXPECT_EQ(ask("POST", "/api/noSuchCommand", "{}").status, 404);
  EXPECT_EQ(ask("POST", "/api/open", R"({"workspace":)").status, 400);
}

TEST_F(SchemeTest, OnlyGrantedShellOperationsRun) {
  const auto dir = ask("POST", "/shell/deliverables_dir", "{}");
  ASSERT_EQ(dir.status, 200);
  EXPECT_EQ(nlohmann::json::parse(dir.body)["value"], "/home/u/Documents/Ordovan");
  EXPECT_EQ(ask("POST", "/shell/write_file", R"({"path":"/etc/passwd"})").status, 403);
  EXPECT_EQ(ask("POST", "/shell/open_address", R"({"address":"file:///etc/passwd"})").status, 403);
  EXPECT_EQ(ask("GET", "/shell/deliverables_dir").status, 405);
}

TEST_F(SchemeTest, ForeignCallersAreRefused) {
  struct Case {
    const char* what;
    std::string origin;
    std::string host;
    int status;
  };
  const Case cases[] = {
      {"own page", "ordovan://app", kSchemeHost, 200},
      {"no origin (the start page's own load)", "", kSchemeHost, 200},
      {"a web page", "https://example.com", kSchemeHost, 403},
      {"an opaque origin", "null", kSchemeHost, 403},
      {"another host of the scheme", "", "other", 404},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ask("POST", "/shell/deliverables_dir", "{}", c.origin, c.host).status, c.status)
        << c.what;
  }
}

TEST_F(SchemeTest, EveryAnswerCarriesThePolicy) {
  for (const auto& r :
       {ask("GET", "/"), ask("GET", "/missing"), ask("POST", "/api/list", "{}"),
        ask("POST", "/shell/nothing", "{}"), ask("GET", "/", "", "", "elsewhere")}) {
    EXPECT_EQ(header(r, "Content-Security-Policy"), contentSecurityPolicy());
    EXPECT_EQ(header(r, "X-Content-Type-Options"), "nosniff");
    EXPECT_EQ(header(r, "X-Frame-Options"), "DENY");
  }
  EXPECT_NE(contentSecurityPolicy().find("frame-ancestors 'none'"), std::string::npos);
}

// A stored file's type is whatever its uploader said. Only plain images, audio and PDF may open
// in the page; anything else, however its type is spelled, comes as a download.
TEST_F(SchemeTest, StoredFilesOpenInThePageOnlyWhenPlainlySafe) {
  ASSERT_EQ(ask("POST", "/api/open", R"({"workspace":"sample"})").status, 200);
  const std::string id =
      nlohmann::json::parse(ask("POST", "/api/list", "{}").body)["rail"]["items"][0]["id"];
  struct Case {
    const char* type;
    bool inPage;
  };
  const Case cases[] = {
      {"image/png", true},      {"Image/PNG; x=1", true},
      {"audio/mp4", true},      {" application/pdf ", true},
      {"image/svg+xml", false}, {"image/svg+xml ", false},
      {"IMAGE/SVG+XML", false}, {"\timage/svg+xml;charset=utf-8", false},
      {"text/html", false},     {"text/plain", false},
      {"video/mp4", false},     {"application/xhtml+xml", false},
      {"image/", false},        {"", false},
  };
  for (const Case& c : cases) {
    SchemeRequest up;
    up.host = kSchemeHost;
    up.method = "POST";
    up.path = "/api/attach";
    up.query = {{"matterId", id}, {"name", "file.bin"}, {"type", c.type}};
    up.body = "<svg xmlns='http://www.w3.org/2000/svg'><script>alert(1)</script></svg>";
    up.contentType = "application/octet-stream";
    const auto attached = answerSchemeRequest(up, api_, platform_);
    ASSERT_EQ(attached.status, 200) << c.type << ": " << attached.body;
    const auto matter =
        nlohmann::json::parse(ask("POST", "/api/matter", nlohmann::json{{"id", id}}.dump()).body);
    const std::string key = matter["document"]["documents"]["items"].back()["blobKey"];
    SchemeRequest read;
    read.host = kSchemeHost;
    read.method = "GET";
    read.path = "/api/blob";
    read.query = {{"key", key}};
    for (const auto& r : {answerSchemeRequest(read, api_, platform_), [&] {
                            read.range = "bytes=0-3";
                            return answerSchemeRequest(read, api_, platform_);
                          }()}) {
      ASSERT_LT(r.status, 300) << c.type << ": " << r.body;
      EXPECT_EQ(header(r, "Content-Disposition"), c.inPage ? "" : "attachment")
          << "'" << c.type << "'";
      EXPECT_EQ(header(r, "X-Content-Type-Options"), "nosniff") << c.type;
    }
  }
}

// A stored file over one store piece comes back as a stream read from the store as it is sent,
// whole or as a range; a smaller one as one body.
TEST_F(SchemeTest, LargeBlobsAreStreamedFromTheStore) {
  ASSERT_EQ(ask("POST", "/api/open", R"({"workspace":"sample"})").status, 200);
  const std::string id =
      nlohmann::json::parse(ask("POST", "/api/list", "{}").body)["rail"]["items"][0]["id"];
  std::string large(3 * 1024 * 1024 + 17, '\0');
  for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>((i * 131) % 256);
  const std::string small = "a small note";
  struct Case {
    const char* name;
    const std::string* bytes;
    std::optional<std::string> range;
    std::size_t from;
    std::size_t count;
    int status;
    bool streamed;
  };
  const Case cases[] = {
      {"large.mp3", &large, std::nullopt, 0, large.size(), 200, true},
      {"large.mp3", &large, "bytes=1048570-", 1048570, large.size() - 1048570, 206, true},
      {"large.mp3", &large, "bytes=10-19", 10, 10, 206, false},
      {"small.txt", &small, std::nullopt, 0, small.size(), 200, false},
  };
  std::map<std::string, std::string> keys;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.range.value_or("whole"));
    if (!keys.count(c.name)) {
      SchemeRequest up;
      up.host = kSchemeHost;
      up.method = "POST";
      up.path = "/api/attach";
      up.query = {{"matterId", id}, {"name", c.name}, {"type", "audio/mpeg"}};
      up.body = *c.bytes;
      up.contentType = "application/octet-stream";
      ASSERT_EQ(answerSchemeRequest(std::move(up), api_, platform_).status, 200);
      const auto matter =
          nlohmann::json::parse(ask("POST", "/api/matter", nlohmann::json{{"id", id}}.dump()).body);
      keys[c.name] = matter["document"]["documents"]["items"].back()["blobKey"];
    }
    SchemeRequest read;
    read.host = kSchemeHost;
    read.method = "GET";
    read.path = "/api/blob";
    read.query = {{"key", keys[c.name]}};
    read.range = c.range;
    SchemeResponse r = answerSchemeRequest(std::move(read), api_, platform_);
    ASSERT_EQ(r.status, c.status) << r.body;
    EXPECT_EQ(header(r, "Content-Security-Policy"), contentSecurityPolicy());
    EXPECT_EQ(r.stream.has_value(), c.streamed);
    std::string got = r.body;
    if (r.stream) {
      EXPECT_TRUE(r.body.empty());
      ASSERT_EQ(r.stream->length, static_cast<std::int64_t>(c.count));
      r.stream->read(0, r.stream->length, [&](std::string_view piece) { got.append(piece); });
    }
    EXPECT_TRUE(got == c.bytes->substr(c.from, c.count))
        << "the bytes differ (" << got.size() << " read)";
  }
}

// The guide link in the window: only the interface's own embedded PDFs are taken for documents
// to hand over; the copy in the cache folder is whole and replaced on the next click.
TEST(EmbeddedDocuments, TheGuideGoesToTheCacheFolderAndToTheDefaultHandler) {
  const std::pair<const char*, std::optional<std::string>> addresses[] = {
      {"ordovan://app/quick-start.pdf", "/quick-start.pdf"},
      {"ordovan://app/quick-start.pdf?x=1#page=2", "/quick-start.pdf"},
      {"ordovan://app/", std::nullopt},
      {"ordovan://app/index.html", std::nullopt},
      {"ordovan://app/missing.pdf", std::nullopt},
      {"ordovan://other/quick-start.pdf", std::nullopt},
      {"https://example.com/quick-start.pdf", std::nullopt},
      {"file:///etc/passwd", std::nullopt},
  };
  for (const auto& [address, expected] : addresses)
    EXPECT_EQ(embeddedDocumentPath(address), expected) << address;

  testing::TempDir cache;
  FakePlatform platform;
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(openEmbeddedDocument("/quick-start.pdf", cache.path(), platform).ok);
  }
  const auto guide = cache.path() / "ordovan" / "quick-start.pdf";
  EXPECT_EQ(platform.opened, (std::vector<std::string>{guide.string(), guide.string()}));
  std::ifstream in(guide, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes.substr(0, 5), "%PDF-");
  EXPECT_EQ(bytes.size(), decompressAsset(*findEmbeddedAsset("/quick-start.pdf"))->size());
  EXPECT_FALSE(std::filesystem::exists(cache.path() / "ordovan" / "quick-start.pdf.part"));
  EXPECT_FALSE(openEmbeddedDocument("/nothing.pdf", cache.path(), platform).ok);
  EXPECT_EQ(platform.opened.size(), 2u);
}

// Under automation nothing is launched: every request is a line in the log, in order.
TEST(RecordingPlatformTest, WritesEachRequestAsOneLine) {
  testing::TempDir cache;
  FakePlatform inner;
  RecordingPlatform recorder(inner, automationLog(cache.path()));
  EXPECT_TRUE(recorder.openFile("/tmp/guide.pdf").ok);
  EXPECT_TRUE(recorder.openAddress("https://example.com/a b").ok);
  EXPECT_TRUE(recorder.revealFile("/tmp/x\xff.zip").ok);
  EXPECT_EQ(recorder.deliverablesDir(), inner.deliverablesDir());
  EXPECT_TRUE(inner.opened.empty()) << "nothing reached the real platform";
  std::ifstream in(cache.path() / "ordovan" / "automation-opened.jsonl");
  std::vector<nlohmann::json> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], (nlohmann::json{{"op", "openFile"}, {"target", "/tmp/guide.pdf"}}));
  EXPECT_EQ(lines[1]["op"], "openAddress");
  EXPECT_EQ(lines[2]["target"], "/tmp/x\xef\xbf\xbd.zip");
}

}  // namespace
}  // namespace ordovan::shell
