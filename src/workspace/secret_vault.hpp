// Keeps the intake-line signing secret out of the clear at rest. The store hands a secret to a
// vault and keeps only the returned token; loading gives the token back for the secret, in
// memory only. The Linux vault prefers the Secret Service and falls back to a sealed form.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace ordovan::workspace {

class SecretVault {
 public:
  virtual ~SecretVault() = default;
  // A token to store in place of the secret. `scope` names what the secret belongs to (a
  // workspace database) and is bound into the token. Throws std::runtime_error when the secret
  // cannot be protected, so that it is never written in the clear instead.
  virtual std::string seal(std::string_view scope, std::string_view secret) = 0;
  // The secret behind a token, or nothing when this vault cannot open it (another user's key,
  // a lost key file, a keyring that is not reachable, a damaged token).
  virtual std::optional<std::string> unseal(std::string_view scope, std::string_view token) = 0;
};

// AES-256-GCM under a random per-user key kept in `keyDir`/secret.key (mode 0600, made on first
// use). Tokens start with "sealed:v1:".
std::unique_ptr<SecretVault> makeSealedFileVault(const std::filesystem::path& keyDir);

// The platform's vault: the Secret Service through libsecret when a D-Bus session is there and
// a Secret Service answers within a short wait; otherwise the sealed-file vault of `keyDir`.
// Tokens of either kind are opened whichever way they were made.
std::unique_ptr<SecretVault> makePlatformVault(const std::filesystem::path& keyDir);

}  // namespace ordovan::workspace
