// The one HTTP exchange the application makes: a GET with one extra header, bounded in time and
// in the size of the answer, with certificate checks always on and no redirects followed.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ordovan::workspace {

struct HttpLimits {
  long connectTimeoutMs = 10'000;
  long totalTimeoutMs = 60'000;
  std::size_t maxBodyBytes = std::size_t{32} << 20;
};

struct HttpResponse {
  long status = 0;
  std::string body;
};

// The request could not be sent or answered (refused connection, certificate, time-out, an
// answer over the size cap). The message is curl's, for diagnostics only.
struct HttpError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// localhost, ::1 or 127.0.0.0/8 written as four decimal parts (any letter case).
bool isLoopbackHost(std::string host);
// Whether the address names this computer's loopback interface.
bool isLoopbackUrl(const std::string& url);

// Only http and https addresses are fetched; an address on the loopback interface is fetched
// directly, never through a proxy the environment names (it would see the request and its
// signature). Throws HttpError.
HttpResponse httpGet(const std::string& url,
                     const std::vector<std::pair<std::string, std::string>>& headers,
                     const HttpLimits& limits = {});

}  // namespace ordovan::workspace
