#include "shell/desktop/scheme.hpp"

#include <algorithm>
#include <cctype>
#include <exception>
#include <nlohmann/json.hpp>

#include "shell/assets/assets.hpp"
#include "shell/bridge/shell_ops.hpp"
#include "shell/content_policy.hpp"
#include "text/utf8.hpp"

namespace ordovan::shell {

namespace {

constexpr const char* kJsonType = "application/json; charset=utf-8";
constexpr std::string_view kApiPrefix = "/api/";
constexpr std::string_view kShellPrefix = "/shell/";

bool startsWith(const std::string& s, std::string_view prefix) { return s.rfind(prefix, 0) == 0; }

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

SchemeResponse refused(int status, const std::string& message) {
  SchemeResponse r;
  r.status = status;
  r.contentType = kJsonType;
  r.body = nlohmann::json{{"error", text::repairUtf8(message)}}.dump();
  return r;
}

// The same reading of a request as browser mode's: JSON arguments, or a file as the raw body with
// its name and type in the address, or a multipart form the transport took apart.
app::ApiRequest apiRequestFrom(SchemeRequest& r, std::string command) {
  app::ApiRequest a;
  a.command = std::move(command);
  a.params.insert(r.query.begin(), r.query.end());
  a.range = r.range;
  if (r.formJson || r.formFile) {
    if (r.formJson) a.json = std::move(*r.formJson);
    a.file = std::move(r.formFile);
  } else if (startsWith(lower(r.contentType), "application/json")) {
    a.json = std::move(r.body);
  } else if (r.method == "POST" && (!r.body.empty() || r.query.count("name"))) {
    app::FileUpload f;
    f.name = r.query.count("name") ? r.query.at("name") : "";
    f.type = r.query.count("type") ? r.query.at("type") : r.contentType;
    f.bytes = std::move(r.body);
    a.file = std::move(f);
    a.params.erase("name");
    a.params.erase("type");
  }
  return a;
}

SchemeResponse route(SchemeRequest& r, app::Api& api, Platform& platform) {
  if (r.host != kSchemeHost) return refused(404, "Nothing is served on the host '" + r.host + "'.");
  // Only the interface itself may call: a page of any other origin is refused even if it got a
  // request through.
  if (!r.origin.empty() && r.origin != std::string(kSchemeName) + "://" + kSchemeHost)
    return refused(403, "Calls are accepted only from the interface's own page.");

  if (startsWith(r.path, kApiPrefix)) {
    const std::string command = r.path.substr(kApiPrefix.size());
    const bool read = r.method == "GET" && command == "blob";
    if (r.method != "POST" && !read) return refused(405, "Commands are sent with POST; only blob is read with GET.");
    app::ApiResponse a = api.handle(apiRequestFrom(r, command));
    SchemeResponse out;
    out.status = a.status;
    out.contentType = a.contentType == "application/json" ? kJsonType : a.contentType;
    out.body = app::wholeBody(a);
    out.headers = std::move(a.headers);
    return out;
  }

  if (startsWith(r.path, kShellPrefix)) {
    if (r.method != "POST") return refused(405, "Shell operations are sent with POST.");
    const ShellAnswer a = runShellOperation(r.path.substr(kShellPrefix.size()), r.body, platform);
    SchemeResponse out;
    out.status = a.status;
    out.contentType = kJsonType;
    out.body = a.json;
    return out;
  }

  if (r.method != "GET") return refused(405, "Assets are read with GET.");
  const EmbeddedAsset* asset = findEmbeddedAsset(r.path);
  if (!asset) return refused(404, "Nothing is served at " + r.path);
  auto bytes = decompressAsset(*asset);
  if (!bytes) return refused(500, "The embedded file " + r.path + " is damaged.");
  SchemeResponse out;
  out.contentType = std::string(asset->contentType);
  out.body = std::move(*bytes);
  return out;
}

}  // namespace

bool schemeCarriesBody(const std::string& path) {
  return startsWith(path, kApiPrefix) || startsWith(path, kShellPrefix);
}

SchemeResponse answerSchemeRequest(SchemeRequest request, app::Api& api, Platform& platform) {
  SchemeResponse out;
  try {
    out = route(request, api, platform);
  } catch (const std::exception& e) {
    out = refused(500, e.what());
  }
  out.headers.emplace_back("Content-Security-Policy", contentSecurityPolicy());
  out.headers.emplace_back("X-Frame-Options", "DENY");
  out.headers.emplace_back("X-Content-Type-Options", "nosniff");
  out.headers.emplace_back("Cache-Control", "no-store");
  return out;
}

}  // namespace ordovan::shell
