// The signed request of the intake-line pull: the path and query with their exact
// percent-encoding, the HMAC-SHA-256 signature header, the post-call address a firm gives its
// phone provider, and the rule for which service addresses may be contacted at all.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "text/uri_component.hpp"

namespace ordovan::workspace {

// The cursor a workspace that was never pulled asks from.
inline constexpr std::string_view kInboxEpoch = "1970-01-01T00:00:00.000Z";
inline constexpr std::string_view kSignatureHeader = "X-Ordovan-Signature";
// How far the signed time may stand from the service's clock, either way.
inline constexpr std::int64_t kSignatureWindowSecs = 300;

// Every byte as %XX (upper-case hex) except ASCII letters, digits and - _ . ! ~ * ' ( ),
// as a URI component is encoded.
using text::encodeUriComponent;

// "/api/inbox?firm=<key>&since=<cursor>", both encoded.
std::string inboxPathAndQuery(std::string_view firmKey, std::string_view since);

// HMAC-SHA-256 of `text` keyed with `secret`, as 64 lower-case hex digits.
std::string hmacSha256Hex(std::string_view secret, std::string_view text);

// "t=<seconds>,v1=<hex>" where hex signs "<seconds>.<pathAndQuery>". The first form takes the
// present in milliseconds since the epoch (the caller's clock) and signs its whole seconds; the
// second takes the seconds (the service checks with it).
std::string inboxSignature(std::string_view secret, std::string_view pathAndQuery,
                           std::int64_t nowMs);
std::string inboxSignatureAt(std::string_view secret, std::string_view pathAndQuery,
                             std::int64_t seconds);

// The post-call address: base, "/api/intake?firm=" and the encoded key.
std::string postCallAddress(std::string_view baseUrl, std::string_view firmKey);

// The service's base address: the environment's ORDOVAN_APP_URL when set and not empty, else
// the one fixed at build time; trailing slashes dropped, since the paths are appended to it.
std::string configuredServiceUrl();
// Its two halves: the environment's address (none when unset or empty) and the build's.
std::optional<std::string> environmentServiceUrl();
std::string builtInServiceUrl();
// `url` without its trailing slashes.
std::string withoutTrailingSlashes(std::string url);

// Nothing when the address may be contacted: https anywhere, http only on the loopback
// interface (127.0.0.0/8, ::1, localhost). Otherwise the reason, for the person configuring it.
std::optional<std::string> serviceUrlProblem(std::string_view url);

}  // namespace ordovan::workspace
