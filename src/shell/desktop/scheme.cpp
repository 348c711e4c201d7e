#include "shell/desktop/scheme.hpp"

#include <exception>

#include "shell/assets/assets.hpp"
#include "shell/bridge/shell_ops.hpp"
#include "shell/request_adapter.hpp"

namespace ordovan::shell {

namespace {

constexpr std::string_view kApiPrefix = "/api/";
constexpr std::string_view kShellPrefix = "/shell/";

bool startsWith(const std::string& s, std::string_view prefix) {
  return s.rfind(prefix, 0) == 0;
}

SchemeResponse refused(int status, const std::string& message) {
  SchemeResponse r;
  r.status = status;
  r.contentType = kJsonType;
  r.body = errorBody(message);
  return r;
}

SchemeResponse route(SchemeRequest& r, app::Api& api, Platform& platform) {
  if (r.host != kSchemeHost) return refused(404, "Nothing is served on the host '" + r.host + "'.");
  // Only the interface itself may call: a page of any other origin is refused even if it got a
  // request through.
  if (!r.origin.empty() && r.origin != std::string(kSchemeName) + "://" + kSchemeHost)
    return refused(403, "Calls are accepted only from the interface's own page.");

  if (startsWith(r.path, kApiPrefix)) {
    CommandRequest c{r.method,
                     r.path.substr(kApiPrefix.size()),
                     std::move(r.query),
                     r.contentType,
                     std::move(r.body),
                     std::move(r.formJson),
                     std::move(r.formFile),
                     std::move(r.range)};
    app::ApiResponse a = answerCommand(api, std::move(c));
    SchemeResponse out;
    out.status = a.status;
    out.contentType = std::move(a.contentType);
    out.headers = std::move(a.headers);
    // A large blob goes out as it is read (the window reads it a piece at a time).
    if (a.stream) {
      out.stream = std::move(a.stream);
    } else {
      out.body = std::move(a.body);
    }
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
  for (const auto& header : securityHeaders()) out.headers.push_back(header);
  return out;
}

}  // namespace ordovan::shell
