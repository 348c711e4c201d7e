// The Windows vault: the secret sealed with the Data Protection API under the user's own logon
// key (CryptProtectData), so that only this user on this computer opens it; the workspace
// database it belongs to is bound in as the extra entropy. Tokens start with "dpapi:v1:".
// windows.h first: the other system headers build on its types.
// clang-format off
#include <windows.h>
#include <dpapi.h>
// clang-format on

#include <climits>
#include <stdexcept>

#include "workspace/secret_vault.hpp"
#include "workspace/vault_encoding.hpp"

namespace ordovan::workspace {
namespace {

constexpr std::string_view kPrefix = "dpapi:v1:";

DATA_BLOB blobOf(std::string_view bytes) {
  DATA_BLOB b;
  b.cbData = static_cast<DWORD>(bytes.size());
  b.pbData = reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data()));
  return b;
}

std::string takeBlob(DATA_BLOB& out) {
  std::string bytes(reinterpret_cast<const char*>(out.pbData), out.cbData);
  SecureZeroMemory(out.pbData, out.cbData);
  LocalFree(out.pbData);
  return bytes;
}

class DpapiVault final : public SecretVault {
 public:
  explicit DpapiVault(const std::filesystem::path& keyDir)
      : fallback_(makeSealedFileVault(keyDir)) {}

  std::string seal(std::string_view scope, std::string_view secret) override {
    if (secret.size() > INT_MAX || scope.size() > INT_MAX)
      throw std::runtime_error("The secret is too long to protect.");
    DATA_BLOB in = blobOf(secret);
    DATA_BLOB entropy = blobOf(scope);
    DATA_BLOB out{};
    if (!CryptProtectData(&in, L"Ordovan intake-line secret", &entropy, nullptr, nullptr,
                          CRYPTPROTECT_UI_FORBIDDEN, &out))
      throw std::runtime_error("Windows could not protect the secret (error " +
                               std::to_string(GetLastError()) + ").");
    return std::string(kPrefix) + base64Encode(takeBlob(out));
  }

  std::optional<std::string> unseal(std::string_view scope, std::string_view token) override {
    if (token.substr(0, kPrefix.size()) != kPrefix) return fallback_->unseal(scope, token);
    const std::optional<std::string> sealed = base64Decode(token.substr(kPrefix.size()));
    if (!sealed || scope.size() > INT_MAX) return std::nullopt;
    DATA_BLOB in = blobOf(*sealed);
    DATA_BLOB entropy = blobOf(scope);
    DATA_BLOB out{};
    if (!CryptUnprotectData(&in, nullptr, &entropy, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                            &out))
      return std::nullopt;  // another user's, another computer's, or another database's
    return takeBlob(out);
  }

 private:
  std::unique_ptr<SecretVault> fallback_;
};

}  // namespace

std::unique_ptr<SecretVault> makePlatformVault(const std::filesystem::path& keyDir) {
  return keepingUnopened(std::make_unique<DpapiVault>(keyDir));
}

}  // namespace ordovan::workspace
