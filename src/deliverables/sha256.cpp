#include "deliverables/sha256.hpp"

#include <openssl/evp.h>

#include <span>
#include <stdexcept>

#include "text/hex.hpp"

namespace ordovan::deliverables {
namespace {

EVP_MD_CTX* ctxOf(void* p) {
  return static_cast<EVP_MD_CTX*>(p);
}

std::string hex(const unsigned char* digest, unsigned int length) {
  return text::hexEncode(std::span<const unsigned char>(digest, length));
}

}  // namespace

Sha256::Sha256() : ctx_(EVP_MD_CTX_new()) {
  if (ctx_ == nullptr || EVP_DigestInit_ex(ctxOf(ctx_), EVP_sha256(), nullptr) != 1) {
    EVP_MD_CTX_free(ctxOf(ctx_));
    throw std::runtime_error("SHA-256 could not be started");
  }
}

Sha256::~Sha256() {
  EVP_MD_CTX_free(ctxOf(ctx_));
}

void Sha256::update(std::string_view bytes) {
  if (bytes.empty()) return;
  if (EVP_DigestUpdate(ctxOf(ctx_), bytes.data(), bytes.size()) != 1)
    throw std::runtime_error("SHA-256 failed");
}

std::string Sha256::hexDigest() {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(ctxOf(ctx_), digest, &length) != 1)
    throw std::runtime_error("SHA-256 failed");
  return hex(digest, length);
}

std::string sha256Hex(std::string_view bytes) {
  Sha256 h;
  h.update(bytes);
  return h.hexDigest();
}

}  // namespace ordovan::deliverables
