#include "workspace/http_get.hpp"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace ordovan::workspace {
namespace {

struct EasyFree {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct ListFree {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

struct Sink {
  std::string body;
  std::size_t cap = 0;
  bool overflowed = false;
};

std::size_t writeBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  const std::size_t n = size * count;
  if (sink->body.size() + n > sink->cap) {
    sink->overflowed = true;
    return 0;  // makes curl abort the transfer
  }
  sink->body.append(data, n);
  return n;
}

void ensureGlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

HttpResponse httpGet(const std::string& url,
                     const std::vector<std::pair<std::string, std::string>>& headers,
                     const HttpLimits& limits) {
  ensureGlobalInit();
  const std::unique_ptr<CURL, EasyFree> curl(curl_easy_init());
  if (!curl) throw HttpError("cannot start an HTTP request");
  CURL* h = curl.get();

  // "Accept:" with no value stops curl from adding its own; only Host and our header remain.
  std::unique_ptr<curl_slist, ListFree> list(curl_slist_append(nullptr, "Accept:"));
  for (const auto& [name, value] : headers) {
    const std::string line = name + ": " + value;
    // Appending to a non-empty list keeps its head, so the owner stays valid.
    if (!list || curl_slist_append(list.get(), line.c_str()) == nullptr) {
      throw HttpError("cannot build the request headers");
    }
  }

  Sink sink;
  sink.cap = limits.maxBodyBytes;
  char errorText[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, limits.connectTimeoutMs);
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, limits.totalTimeoutMs);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, list.get());
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, writeBody);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorText);
  // Refuses early an answer that announces its oversize; the write callback catches the rest.
  curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxBodyBytes));

  const CURLcode rc = curl_easy_perform(h);
  if (sink.overflowed || rc == CURLE_FILESIZE_EXCEEDED) throw HttpError("the answer exceeds the size limit");
  if (rc != CURLE_OK) {
    throw HttpError(errorText[0] != '\0' ? std::string(errorText) : curl_easy_strerror(rc));
  }
  HttpResponse response;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &response.status);
  response.body = std::move(sink.body);
  return response;
}

}  // namespace ordovan::workspace
