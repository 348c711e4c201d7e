// The intake-line secret on a store several workstations share. A sealed token opens only in the
// vault that made it (this user's keyring or key file), so each workstation keeps its own token
// for the one secret, beside a salted, stretched digest of the secret that tells which tokens
// still hold the current one: a secret entered again on a second workstation joins the first,
// a different one replaces the secret for every workstation.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "records/json.hpp"

namespace ordovan::workspace {

// The meta key the tokens are kept under, beside the firm profile.
inline constexpr std::string_view kSharedSecretKey = "firm.secretTokens";

struct SharedSecretTokens {
  std::string fingerprint;                    // "pbkdf2-sha256:<rounds>:<salt hex>:<digest hex>"
  std::map<std::string, std::string> tokens;  // workstation → sealed token
};

// A fingerprint of `secret` under a new random salt. Throws std::runtime_error without random
// bytes.
std::string fingerprintSecret(std::string_view secret);
// Whether `secret` is the one `fingerprint` was made from; false for a malformed fingerprint.
bool fingerprintMatches(std::string_view fingerprint, std::string_view secret);

// The kept tokens as stored (nothing stored, or a value of another shape, reads as none).
SharedSecretTokens readSharedSecretTokens(const std::optional<Json>& stored);
Json sharedSecretJson(const SharedSecretTokens& kept);

}  // namespace ordovan::workspace
