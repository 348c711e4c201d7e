// SHA-256 digests of deliverable files, as the bundle manifest writes them: 64 lower-case
// hexadecimal digits. Backed by OpenSSL's EVP interface.
#pragma once

#include <string>
#include <string_view>

namespace ordovan::deliverables {

// Throws std::runtime_error only when OpenSSL itself fails (out of memory).
std::string sha256Hex(std::string_view bytes);

// Incremental form, for digesting an entry while it is being inflated.
class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;
  void update(std::string_view bytes);
  std::string hexDigest();  // finishes the digest; call once

 private:
  void* ctx_;  // EVP_MD_CTX, kept out of this header
};

}  // namespace ordovan::deliverables
