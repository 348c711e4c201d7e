/*
 * Makes and checks salted PBKDF2 fingerprints of a secret, and turns the record of fingerprint and
 * tokens into JSON and back. A fingerprint carries its own scheme, rounds and salt, so
 * fingerprintMatches can repeat the derivation from that string and the candidate secret alone.
 * The tokens pass through as plain text and are not opened here.
 */
#include "workspace/shared_secret.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <charconv>
#include <stdexcept>
#include <string>
#include <vector>

#include "text/hex.hpp"

namespace ordovan::workspace {
namespace {

constexpr std::string_view kScheme = "pbkdf2-sha256";
// Stretched so that a short secret read out of the shared database is slow to guess, and cheap
// enough to check at every opening of the profile.
constexpr int kRounds = 20000;
constexpr std::size_t kSaltBytes = 16;
constexpr std::size_t kDigestBytes = 32;

// The salt is taken as raw bytes, so a stored one must be hex-decoded first; passing the hex text
// would give another digest.
std::array<unsigned char, kDigestBytes> stretch(std::string_view secret, std::string_view salt,
                                                int rounds) {
  std::array<unsigned char, kDigestBytes> digest{};
  if (PKCS5_PBKDF2_HMAC(secret.data(), static_cast<int>(secret.size()),
                        reinterpret_cast<const unsigned char*>(salt.data()),
                        static_cast<int>(salt.size()), rounds, EVP_sha256(),
                        static_cast<int>(digest.size()), digest.data()) != 1)
    throw std::runtime_error("Cannot fingerprint the secret");
  return digest;
}

// The colon-separated fields of a fingerprint.
std::vector<std::string_view> fields(std::string_view s) {
  std::vector<std::string_view> out;
  for (std::size_t at = 0;;) {
    const std::size_t colon = s.find(':', at);
    // The views point into `s`, which must outlive them. Empty fields are kept: "a::b" gives "a",
    // "" and "b", and an empty string gives one empty field.
    out.push_back(s.substr(at, colon == std::string_view::npos ? colon : colon - at));
    if (colon == std::string_view::npos) return out;
    at = colon + 1;
  }
}

}  // namespace

std::string fingerprintSecret(std::string_view secret) {
  std::string salt(kSaltBytes, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), static_cast<int>(salt.size())) != 1)
    throw std::runtime_error("No random bytes for the secret's fingerprint");
  return std::string(kScheme) + ":" + std::to_string(kRounds) + ":" + text::hexEncode(salt) + ":" +
         text::hexEncode(stretch(secret, salt, kRounds));
}

bool fingerprintMatches(std::string_view fingerprint, std::string_view secret) {
  const std::vector<std::string_view> f = fields(fingerprint);
  if (f.size() != 4 || f[0] != kScheme) return false;
  int rounds = 0;
  // The number must fill its field and lie from 1 to kRounds: "20000x" and "20001" are refused,
  // "5000" is accepted and used as the count below. Lowering kRounds would therefore reject
  // fingerprints already stored with the higher count.
  const auto [end, ec] = std::from_chars(f[1].data(), f[1].data() + f[1].size(), rounds);
  // A fingerprint asking for more work than this build makes is not one of ours.
  if (ec != std::errc() || end != f[1].data() + f[1].size() || rounds < 1 || rounds > kRounds)
    return false;
  const auto salt = text::hexDecode(f[2]);
  const auto digest = text::hexDecode(f[3]);
  // The length check also keeps the comparison below within the decoded digest.
  if (!salt || !digest || digest->size() != kDigestBytes) return false;
  const auto made = stretch(secret, *salt, rounds);
  // Compares in a time that does not depend on where the bytes first differ.
  return CRYPTO_memcmp(made.data(), digest->data(), kDigestBytes) == 0;
}

SharedSecretTokens readSharedSecretTokens(const std::optional<Json>& stored) {
  SharedSecretTokens kept;
  if (!stored || !stored->is_object()) return kept;
  // A missing fingerprint stays empty, which fingerprintMatches refuses for having one field
  // instead of four.
  if (const auto f = stored->find("fingerprint"); f != stored->end() && f->is_string())
    kept.fingerprint = f->get<std::string>();
  if (const auto t = stored->find("tokens"); t != stored->end() && t->is_object()) {
    for (const auto& [who, token] : t->items())
      if (token.is_string()) kept.tokens[who] = token.get<std::string>();
  }
  return kept;
}

Json sharedSecretJson(const SharedSecretTokens& kept) {
  Json tokens = Json::object();
  for (const auto& [who, token] : kept.tokens) tokens[who] = token;
  return Json{{"fingerprint", kept.fingerprint}, {"tokens", std::move(tokens)}};
}

}  // namespace ordovan::workspace
