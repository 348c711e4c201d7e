// Kept secrets that cannot be opened now. The stand-in begins with bytes no one types as a
// secret (a NUL on either side), and sealing it hands back the very token it came from.

#include <string>

#include "workspace/secret_vault.hpp"

namespace ordovan::workspace {
namespace {

constexpr std::string_view kMarker{"\0unopened\0", 10};

class KeepUnopened final : public SecretVault {
 public:
  explicit KeepUnopened(std::unique_ptr<SecretVault> inner) : inner_(std::move(inner)) {}

  std::string seal(std::string_view scope, std::string_view secret) override {
    if (isUnopenedSecret(secret)) return std::string(secret.substr(kMarker.size()));
    return inner_->seal(scope, secret);
  }

  std::optional<std::string> unseal(std::string_view scope, std::string_view token) override {
    if (auto secret = inner_->unseal(scope, token)) return secret;
    if (token.empty()) return std::nullopt;
    return std::string(kMarker) + std::string(token);
  }

 private:
  std::unique_ptr<SecretVault> inner_;
};

}  // namespace

bool isUnopenedSecret(std::string_view secret) {
  return secret.substr(0, kMarker.size()) == kMarker;
}

std::unique_ptr<SecretVault> keepingUnopened(std::unique_ptr<SecretVault> inner) {
  return std::make_unique<KeepUnopened>(std::move(inner));
}

}  // namespace ordovan::workspace
