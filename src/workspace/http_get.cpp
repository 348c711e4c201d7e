/*
 * Performs one bounded GET through curl and returns its status and body, or throws HttpError.
 * httpGet sets up a fresh handle for each call, writeBody gathers the answer in a Sink on that
 * call's stack, and the body is moved out at the end. The loopback tests decide whether proxies
 * are bypassed: isLoopbackUrl has curl take the host out of the address and isLoopbackHost judges
 * it. An HTTP error status such as 404 is an ordinary response, not an exception.
 */
#include "workspace/http_get.hpp"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace ordovan::workspace {
namespace {

// Together with ListFree, releases curl's objects on every way out of httpGet, the throwing ones
// included.
struct EasyFree {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct ListFree {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

// `overflowed` records that the cap ended the transfer, since curl itself reports only a general
// write error.
struct Sink {
  std::string body;
  std::size_t cap = 0;
  bool overflowed = false;
};

// curl calls this once for each chunk that arrives. The cap is inclusive: with cap 10 and 8 bytes
// held, a chunk of 2 is kept and one of 3 ends the transfer.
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

// curl's global set-up has to come before the first handle; call_once makes threads that arrive
// together wait until it is done.
void ensureGlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct UrlFree {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};

}  // namespace

bool isLoopbackHost(std::string host) {
  for (char& c : host) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  // curl gives an IPv6 host in its brackets, hence both spellings.
  if (host == "localhost" || host == "[::1]" || host == "::1") return true;
  // 127.0.0.0/8 written as four decimal parts.
  if (host.rfind("127.", 0) != 0) return false;
  int parts = 0;
  // -1 means that no digit of the current part has been seen, which is how the empty part in
  // 127..0.1 is caught.
  int value = -1;
  for (const char c : host + ".") {
    if (c == '.') {
      if (value < 0) return false;
      ++parts;
      value = -1;
    } else if (c >= '0' && c <= '9') {
      value = (value < 0 ? 0 : value * 10) + (c - '0');
      // Tested after each digit, so a long run of digits is refused before value could overflow.
      if (value > 255) return false;
    } else {
      return false;
    }
  }
  return parts == 4;
}

bool isLoopbackUrl(const std::string& url) {
  const std::unique_ptr<CURLU, UrlFree> handle(curl_url());
  // An address that curl cannot parse counts as not loopback.
  if (!handle || curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK)
    return false;
  char* host = nullptr;
  if (curl_url_get(handle.get(), CURLUPART_HOST, &host, 0) != CURLUE_OK) return false;
  const bool loopback = isLoopbackHost(host);
  // The host was allocated by curl and has to go back through curl_free; isLoopbackHost worked on
  // its own copy.
  curl_free(host);
  return loopback;
}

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
  // An empty proxy string, unlike an option left unset, also overrides the proxy variables of the
  // environment.
  if (isLoopbackUrl(url)) curl_easy_setopt(h, CURLOPT_PROXY, "");
  curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  // A 3xx answer comes back to the caller with its own status.
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, limits.connectTimeoutMs);
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, limits.totalTimeoutMs);
  // Keeps curl from using signals for its time-outs, which would be unsafe in a program with
  // several threads.
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  // curl keeps this pointer without copying the list, so `list` has to live until the transfer
  // ends.
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, list.get());
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, writeBody);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorText);
  // Refuses early an answer that announces its oversize; the write callback catches the rest.
  curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxBodyBytes));

  const CURLcode rc = curl_easy_perform(h);
  // Tested before the general failure, so that an oversize answer gets its own message rather than
  // curl's write error.
  if (sink.overflowed || rc == CURLE_FILESIZE_EXCEEDED)
    throw HttpError("the answer exceeds the size limit");
  if (rc != CURLE_OK) {
    // curl may fail without filling the buffer; the standard text for the code then stands in.
    throw HttpError(errorText[0] != '\0' ? std::string(errorText) : curl_easy_strerror(rc));
  }
  HttpResponse response;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &response.status);
  response.body = std::move(sink.body);
  return response;
}

}  // namespace ordovan::workspace
