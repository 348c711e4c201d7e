// What the window's ordovan:// scheme answers, apart from WebKit: the embedded assets on the one
// host "app", the command API under /api/, and the granted shell operations under /shell/
// (POST, JSON arguments). Every answer carries the content-security policy.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/api.hpp"
#include "shell/platform.hpp"

namespace ordovan::shell {

inline constexpr const char* kSchemeName = "ordovan";
inline constexpr const char* kSchemeHost = "app";
inline constexpr const char* kStartAddress = "ordovan://app/";

struct SchemeRequest {
  std::string host;
  std::string path;    // "/index.html", "/api/open", "/shell/deliverables_dir"
  std::string method;  // "GET", "POST"
  std::string origin;  // the Origin header; empty when the request carried none
  std::map<std::string, std::string> query;  // decoded
  std::string contentType;
  std::string body;
  std::optional<std::string> range;
  // A multipart body already taken apart by the transport: the "json" part and the "file" part.
  std::optional<std::string> formJson;
  std::optional<app::FileUpload> formFile;
};

struct SchemeResponse {
  int status = 200;
  std::string contentType = "application/json";
  std::string body;  // empty when `stream` is set
  // A large answer (a blob over one store piece), read from the store while it is sent.
  std::optional<app::BodyStream> stream;
  std::vector<std::pair<std::string, std::string>> headers;  // the policy among them
};

// True when the path names an API command or a shell operation, whose request body is read.
bool schemeCarriesBody(const std::string& path);

// Never throws. Taken by value: a request moved in hands its upload on without a copy.
SchemeResponse answerSchemeRequest(SchemeRequest request, app::Api& api, Platform& platform);

}  // namespace ordovan::shell
