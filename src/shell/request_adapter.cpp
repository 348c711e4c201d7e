/*
 * Turns a transport's CommandRequest into the ApiRequest that app::Api handles, and adjusts the
 * answer on its way back. answerCommand checks the method first, so a refused request never
 * reaches the API, then moves the request through apiRequestFrom. The error body is built here
 * too, and serve.cpp uses it for its own refusals.
 */
#include "shell/request_adapter.hpp"

#include <algorithm>
#include <cctype>

#include "records/json.hpp"
#include "shell/content_policy.hpp"

namespace ordovan::shell {

namespace {

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

bool startsWith(const std::string& s, std::string_view prefix) {
  return s.rfind(prefix, 0) == 0;
}

app::ApiRequest apiRequestFrom(CommandRequest r) {
  app::ApiRequest a;
  a.command = std::move(r.command);
  a.params = std::move(r.query);
  a.range = std::move(r.range);
  const std::string type = lower(r.contentType);
  // Case as written: both transports take a form apart only under this exact spelling.
  if (startsWith(r.contentType, "multipart/form-data")) {
    if (r.formJson) a.json = std::move(*r.formJson);
    a.file = std::move(r.formFile);
  } else if (startsWith(type, "application/json")) {
    a.json = std::move(r.body);
  } else if (r.method == "POST" && (!r.body.empty() || a.params.count("name"))) {
    // An empty body still makes an upload when the address names it: a POST with ?name=a.txt and
    // no bytes hands over an empty a.txt.
    app::FileUpload f;
    f.name = a.params.count("name") ? a.params.at("name") : "";
    f.type = a.params.count("type") ? a.params.at("type") : r.contentType;
    f.bytes = std::move(r.body);
    a.file = std::move(f);
    // The upload now holds both values, so the command does not also see them as parameters.
    a.params.erase("name");
    a.params.erase("type");
  }
  return a;
}

}  // namespace

std::string errorBody(const std::string& message) {
  // The default error handler would throw on invalid UTF-8, and a message may echo a request's
  // path.
  return Json{{"error", message}}.dump(-1, ' ', false, Json::error_handler_t::replace);
}

app::ApiResponse refusal(int status, const std::string& message) {
  app::ApiResponse r;
  r.status = status;
  r.contentType = kJsonType;
  r.body = errorBody(message);
  return r;
}

app::ApiResponse answerCommand(app::Api& api, CommandRequest request) {
  // Worked out before the request is moved from below.
  const bool read =
      (request.method == "GET" || request.method == "HEAD") && request.command == "blob";
  if (request.method != "POST" && !read)
    return refusal(405, "Commands are sent with POST; only blob is read with GET.");
  app::ApiResponse a = api.handle(apiRequestFrom(std::move(request)));
  if (a.contentType == "application/json") a.contentType = kJsonType;
  return a;
}

const std::vector<std::pair<std::string, std::string>>& securityHeaders() {
  static const std::vector<std::pair<std::string, std::string>> headers = {
      {"Content-Security-Policy", contentSecurityPolicy()},
      {"X-Frame-Options", "DENY"},
      {"X-Content-Type-Options", "nosniff"},
      {"Referrer-Policy", "no-referrer"},
      {"Cache-Control", "no-store"},
  };
  return headers;
}

}  // namespace ordovan::shell
