#include "workspace/inbox_request.hpp"

#include <curl/curl.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <span>

#include "text/hex.hpp"
#include "workspace/http_get.hpp"

namespace ordovan::workspace {

std::string inboxPathAndQuery(std::string_view firmKey, std::string_view since) {
  return "/api/inbox?firm=" + encodeUriComponent(firmKey) + "&since=" + encodeUriComponent(since);
}

std::string hmacSha256Hex(std::string_view secret, std::string_view text) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  // An empty key or text is legal for HMAC; OpenSSL only wants non-null pointers for them.
  static const unsigned char kNothing = 0;
  const void* key = secret.empty() ? static_cast<const void*>(&kNothing) : secret.data();
  const unsigned char* data =
      text.empty() ? &kNothing : reinterpret_cast<const unsigned char*>(text.data());
  if (HMAC(EVP_sha256(), key, static_cast<int>(secret.size()), data, text.size(), digest.data(),
           &length) == nullptr) {
    return {};
  }
  return text::hexEncode(std::span<const unsigned char>(digest.data(), length));
}

std::string inboxSignatureAt(std::string_view secret, std::string_view pathAndQuery,
                             std::int64_t seconds) {
  const std::string t = std::to_string(seconds);
  std::string signedText = t;
  signedText += '.';
  signedText += pathAndQuery;
  return "t=" + t + ",v1=" + hmacSha256Hex(secret, signedText);
}

std::string inboxSignature(std::string_view secret, std::string_view pathAndQuery,
                           std::int64_t nowMs) {
  // Floor division, so that an instant before 1970 still rounds down.
  const std::int64_t seconds = nowMs >= 0 ? nowMs / 1000 : -((-nowMs + 999) / 1000);
  return inboxSignatureAt(secret, pathAndQuery, seconds);
}

std::string postCallAddress(std::string_view baseUrl, std::string_view firmKey) {
  std::string out(baseUrl);
  out += "/api/intake?firm=";
  out += encodeUriComponent(firmKey);
  return out;
}

std::string withoutTrailingSlashes(std::string url) {
  while (!url.empty() && url.back() == '/') url.pop_back();
  return url;
}

std::optional<std::string> environmentServiceUrl() {
  const char* env = std::getenv("ORDOVAN_APP_URL");
  if (env == nullptr || *env == '\0') return std::nullopt;
  return withoutTrailingSlashes(env);
}

std::string builtInServiceUrl() {
  return withoutTrailingSlashes(ORDOVAN_APP_URL);
}

std::string configuredServiceUrl() {
  return environmentServiceUrl().value_or(builtInServiceUrl());
}

namespace {

struct UrlFree {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
struct CurlStringFree {
  void operator()(char* s) const { curl_free(s); }
};

}  // namespace

std::optional<std::string> serviceUrlProblem(std::string_view url) {
  if (url.empty()) return "No intake-line address is configured.";
  std::unique_ptr<CURLU, UrlFree> handle(curl_url());
  if (!handle) return "The intake-line address cannot be read.";
  const std::string text(url);
  if (curl_url_set(handle.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) {
    return "The intake-line address is not a valid URL: " + text;
  }
  char* rawScheme = nullptr;
  char* rawHost = nullptr;
  if (curl_url_get(handle.get(), CURLUPART_SCHEME, &rawScheme, 0) != CURLUE_OK) {
    return "The intake-line address has no scheme: " + text;
  }
  const std::unique_ptr<char, CurlStringFree> scheme(rawScheme);
  if (curl_url_get(handle.get(), CURLUPART_HOST, &rawHost, 0) != CURLUE_OK) {
    return "The intake-line address has no host: " + text;
  }
  const std::unique_ptr<char, CurlStringFree> host(rawHost);
  const std::string_view s(scheme.get());
  if (s == "https") return std::nullopt;
  if (s == "http" && isLoopbackHost(host.get())) return std::nullopt;
  return "The intake-line address must be an https address (plain http only on this "
         "computer's loopback interface): " +
         text;
}

}  // namespace ordovan::workspace
