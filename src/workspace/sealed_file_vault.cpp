// The sealed-file vault: AES-256-GCM under a random key that only this user can read. The scope
// is bound in as additional authenticated data, so a token copied into another workspace's
// profile does not open there.

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "text/replace_file.hpp"
#include "text/utf8_path.hpp"
#include "workspace/data_dir.hpp"
#include "workspace/secret_vault.hpp"
#include "workspace/vault_encoding.hpp"

namespace ordovan::workspace {
namespace {

constexpr std::string_view kPrefix = "sealed:v1:";
constexpr std::size_t kKeyBytes = 32;
constexpr std::size_t kNonceBytes = 12;
constexpr std::size_t kTagBytes = 16;

using Key = std::array<unsigned char, kKeyBytes>;

struct CipherCtx {
  EVP_CIPHER_CTX* p = EVP_CIPHER_CTX_new();
  ~CipherCtx() { EVP_CIPHER_CTX_free(p); }
  CipherCtx() = default;
  CipherCtx(const CipherCtx&) = delete;
  CipherCtx& operator=(const CipherCtx&) = delete;
};

const unsigned char* bytes(std::string_view s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

// Nothing when the key is not a readable file of the right size. Opening a folder succeeds and
// reading it throws, so anything but a regular file is turned away first.
std::optional<Key> readKeyFile(const std::filesystem::path& file) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;
  std::string raw;
  try {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    raw.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  } catch (const std::exception&) {
    return std::nullopt;
  }
  if (raw.size() != kKeyBytes) return std::nullopt;
  Key k{};
  std::memcpy(k.data(), raw.data(), kKeyBytes);
  return k;
}

class SealedFileVault final : public SecretVault {
 public:
  explicit SealedFileVault(std::filesystem::path dir)
      : dir_(std::move(dir)), file_(dir_ / kSealingKeyFileName) {}

  std::string seal(std::string_view scope, std::string_view secret) override {
    const Key key = keyForSealing();
    std::array<unsigned char, kNonceBytes> nonce{};
    if (RAND_bytes(nonce.data(), static_cast<int>(nonce.size())) != 1) {
      throw std::runtime_error("No random bytes for sealing the secret");
    }
    std::string out(kNonceBytes + secret.size() + kTagBytes, '\0');
    auto* o = reinterpret_cast<unsigned char*>(out.data());
    std::memcpy(o, nonce.data(), kNonceBytes);
    CipherCtx c;
    int len = 0;
    std::array<unsigned char, kTagBytes> tag{};
    const bool ok =
        c.p != nullptr &&
        EVP_EncryptInit_ex(c.p, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
        EVP_CIPHER_CTX_ctrl(c.p, EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(kNonceBytes), nullptr) ==
            1 &&
        EVP_EncryptInit_ex(c.p, nullptr, nullptr, key.data(), nonce.data()) == 1 &&
        EVP_EncryptUpdate(c.p, nullptr, &len, bytes(scope), static_cast<int>(scope.size())) == 1 &&
        EVP_EncryptUpdate(c.p, o + kNonceBytes, &len, bytes(secret),
                          static_cast<int>(secret.size())) == 1 &&
        EVP_EncryptFinal_ex(c.p, o + kNonceBytes + len, &len) == 1 &&
        EVP_CIPHER_CTX_ctrl(c.p, EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagBytes), tag.data()) ==
            1;
    if (!ok) throw std::runtime_error("Cannot seal the secret");
    std::memcpy(o + kNonceBytes + secret.size(), tag.data(), kTagBytes);
    return std::string(kPrefix) + base64Encode(out);
  }

  std::optional<std::string> unseal(std::string_view scope, std::string_view token) override {
    if (token.substr(0, kPrefix.size()) != kPrefix) return std::nullopt;
    const auto raw = base64Decode(token.substr(kPrefix.size()));
    if (!raw || raw->size() < kNonceBytes + kTagBytes) return std::nullopt;
    const auto key = readKeyFile(file_);
    if (!key) return std::nullopt;
    const std::size_t n = raw->size() - kNonceBytes - kTagBytes;
    const auto* in = reinterpret_cast<const unsigned char*>(raw->data());
    std::array<unsigned char, kTagBytes> tag{};
    std::memcpy(tag.data(), in + kNonceBytes + n, kTagBytes);
    std::string plain(n, '\0');
    auto* p = reinterpret_cast<unsigned char*>(plain.data());
    CipherCtx c;
    int len = 0;
    const bool ok =
        c.p != nullptr &&
        EVP_DecryptInit_ex(c.p, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
        EVP_CIPHER_CTX_ctrl(c.p, EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(kNonceBytes), nullptr) ==
            1 &&
        EVP_DecryptInit_ex(c.p, nullptr, nullptr, key->data(), in) == 1 &&
        EVP_DecryptUpdate(c.p, nullptr, &len, bytes(scope), static_cast<int>(scope.size())) == 1 &&
        EVP_DecryptUpdate(c.p, p, &len, in + kNonceBytes, static_cast<int>(n)) == 1 &&
        EVP_CIPHER_CTX_ctrl(c.p, EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagBytes), tag.data()) ==
            1 &&
        EVP_DecryptFinal_ex(c.p, p + len, &len) == 1;
    if (!ok) return std::nullopt;
    return plain;
  }

 private:
  // The key of this user, made on first use. Two processes making it at once agree on one: the
  // file is only ever created, never replaced, and the loser reads the winner's.
  Key keyForSealing() {
    if (auto k = readKeyFile(file_)) return *k;
    ensurePrivateDir(dir_);
    if (std::filesystem::exists(file_)) {
      // A key file of the wrong size would make every sealed secret unreadable if replaced.
      if (auto k = readKeyFile(file_)) return *k;
      throw std::runtime_error("The key file " + text::utf8FromPath(file_) + " is damaged");
    }
    Key fresh{};
    if (RAND_bytes(fresh.data(), static_cast<int>(fresh.size())) != 1) {
      throw std::runtime_error("No random bytes for the sealing key");
    }
    try {
      text::createFile(text::utf8FromPath(file_),
                       {reinterpret_cast<const char*>(fresh.data()), fresh.size()});
    } catch (const text::ReplaceError&) {
      throw std::runtime_error("Cannot write the key file " + text::utf8FromPath(file_));
    }
    if (auto k = readKeyFile(file_)) return *k;
    throw std::runtime_error("Cannot read the key file " + text::utf8FromPath(file_));
  }

  std::filesystem::path dir_;
  std::filesystem::path file_;
};

}  // namespace

std::unique_ptr<SecretVault> makeSealedFileVault(const std::filesystem::path& keyDir) {
  return std::make_unique<SealedFileVault>(keyDir);
}

}  // namespace ordovan::workspace
