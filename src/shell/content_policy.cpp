#include "shell/content_policy.hpp"

#include <algorithm>
#include <cctype>

namespace ordovan::shell {

const std::string& contentSecurityPolicy() {
  static const std::string policy =
      "default-src 'self'; "
      "img-src 'self' data: blob:; "
      "media-src 'self' blob: data:; "
      "style-src 'self' 'unsafe-inline'; "
      "font-src 'self' data:; "
      "connect-src 'self'; "
      "worker-src 'self' blob:; "
      "frame-ancestors 'none'";
  return policy;
}

bool blobShownInline(const std::string& contentType) {
  std::string t = contentType.substr(0, contentType.find(';'));
  std::transform(t.begin(), t.end(), t.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (t == "image/svg+xml") return false;
  return t.rfind("audio/", 0) == 0 || t.rfind("video/", 0) == 0 || t.rfind("image/", 0) == 0 ||
         t == "application/pdf" || t == "text/plain";
}

}  // namespace ordovan::shell
