#include "shell/content_policy.hpp"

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

}  // namespace ordovan::shell
