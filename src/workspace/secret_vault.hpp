// Keeps the intake-line signing secret out of the clear at rest. The store hands a secret to a
// vault and keeps only the returned token; loading gives the token back for the secret, in
// memory only. The Linux vault prefers the Secret Service and falls back to a sealed form.
#pragma once

#include <filesystem>
#include <functional>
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

// What the owner is told when a secret is kept but cannot be opened (its key file lost or
// damaged, the keyring out of reach): shown in Settings and as the pull's failure.
inline constexpr const char* kSecretUnreadable =
    "The saved intake-line secret can't be opened; enter it again in Settings.";

// A secret that is kept but cannot be opened reads as a stand-in that carries its sealed token,
// never as "no secret": sealing the stand-in gives the token back unchanged, so a save that did
// not touch the secret keeps it, and it opens again once its key is back. The stand-in never
// signs anything: whoever would use the secret asks this first.
bool isUnopenedSecret(std::string_view secret);

// `inner` with the stand-in above for every token it cannot open.
std::unique_ptr<SecretVault> keepingUnopened(std::unique_ptr<SecretVault> inner);

// AES-256-GCM under a random per-user key kept in `keyDir`/secret.key (mode 0600, made on first
// use). Tokens start with "sealed:v1:".
std::unique_ptr<SecretVault> makeSealedFileVault(const std::filesystem::path& keyDir);

// The platform's vault (kept unopened secrets included, as above): the Secret Service through
// libsecret when a D-Bus session is there and a Secret Service answers within a short wait;
// otherwise the sealed-file vault of `keyDir`. Tokens of either kind are opened whichever way they
// were made.
std::unique_ptr<SecretVault> makePlatformVault(const std::filesystem::path& keyDir);

// Makes the vault keyed in a configuration directory: makePlatformVault, or what a caller hands
// in instead (a test's sealed file, another platform's store of secrets).
using VaultMaker = std::function<std::unique_ptr<SecretVault>(const std::filesystem::path& keyDir)>;

}  // namespace ordovan::workspace
