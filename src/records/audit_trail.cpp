/*
 * Builds, hashes, writes, reads back and checks audit entries. An entry's fields go through
 * bodyJson in one fixed order; the digest of that compact text becomes its hash, and auditLine
 * writes the same fields with the hash added last. firstAuditBreak recomputes the digests and
 * compares the links, so it needs the entries in ascending order of seq. Key names, their order
 * and the JSON formatting all feed the hash, so altering them makes entries sealed earlier read as
 * edited.
 */
#include "records/audit_trail.hpp"

#include <openssl/evp.h>

#include <nlohmann/json.hpp>
#include <span>
#include <stdexcept>
#include <unordered_map>

#include "text/hex.hpp"

namespace ordovan {

namespace {

using OrderedJson = nlohmann::ordered_json;

OrderedJson bodyJson(const AuditEntry& e) {
  OrderedJson j;
  j["seq"] = e.seq;
  j["at"] = e.at;
  j["person"] = e.person;
  j["desk"] = e.desk;
  j["matter"] = e.matter;
  j["change"] = e.change;
  j["what"] = e.what;
  j["before"] = e.before;
  j["after"] = e.after;
  j["prev"] = e.prev;
  j["matterPrev"] = e.matterPrev;
  return j;
}

std::string compactText(const OrderedJson& j) {
  // Text that is not UTF-8 (a desk name, a person typed at a terminal) is written repaired, not
  // refused: an entry must always be writable.
  return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

std::string auditDigest(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1)
    throw std::runtime_error("SHA-256 failed");
  return text::hexEncode(std::span<const unsigned char>(digest, length));
}

// The digest covers the repaired text, so an entry read back from its line gives the same digest.
std::string auditBody(const AuditEntry& e) {
  return compactText(bodyJson(e));
}

// Both links, prev and matterPrev, must be set before this, as the hash covers them.
AuditEntry sealedAuditEntry(AuditEntry e) {
  e.hash = auditDigest(auditBody(e));
  return e;
}

std::string auditLine(const AuditEntry& e) {
  OrderedJson j = bodyJson(e);
  j["hash"] = e.hash;
  return compactText(j);
}

std::optional<AuditEntry> parseAuditLine(std::string_view line) {
  // With exceptions off, malformed text gives a discarded value, which fails the object test.
  const OrderedJson j = OrderedJson::parse(line, nullptr, false);
  if (!j.is_object()) return std::nullopt;
  AuditEntry e;
  auto text = [&](const char* key, std::string& into) {
    const auto it = j.find(key);
    if (it == j.end() || !it->is_string()) return false;
    into = it->get<std::string>();
    return true;
  };
  const auto seq = j.find("seq");
  if (seq == j.end() || !seq->is_number_integer()) return std::nullopt;
  e.seq = seq->get<std::int64_t>();
  if (!text("at", e.at) || !text("person", e.person) || !text("desk", e.desk) ||
      !text("matter", e.matter) || !text("change", e.change) || !text("what", e.what) ||
      !text("before", e.before) || !text("after", e.after) || !text("prev", e.prev) ||
      !text("matterPrev", e.matterPrev) || !text("hash", e.hash))
    return std::nullopt;
  return e;
}

std::optional<AuditBreak> firstAuditBreak(const std::vector<AuditEntry>& entries, bool whole) {
  const AuditEntry* last = nullptr;
  std::unordered_map<std::string, std::string> lastOfMatter;
  for (const AuditEntry& e : entries) {
    if (auditDigest(auditBody(e)) != e.hash) return AuditBreak{e.seq, "was edited"};
    if (last != nullptr && e.seq <= last->seq) return AuditBreak{e.seq, "is out of order"};
    if (whole) {
      // After seq 4 an entry numbered 6 breaks a whole trail; otherwise the gap may be other
      // matters' entries.
      const std::int64_t expected = last == nullptr ? 1 : last->seq + 1;
      if (e.seq != expected) return AuditBreak{e.seq, "follows a removed entry"};
      if (e.prev != (last == nullptr ? std::string() : last->hash))
        return AuditBreak{e.seq, "does not follow the entry before it"};
    }
    // A matter seen for the first time gets an empty text here, so its first entry must have an
    // empty matterPrev.
    std::string& matterLast = lastOfMatter[e.matter];
    if (e.matterPrev != matterLast)
      return AuditBreak{e.seq, "does not follow its matter's entry before it"};
    matterLast = e.hash;
    last = &e;
  }
  return std::nullopt;
}

std::string describeAuditBreak(const AuditBreak& b) {
  std::string out = "Entry ";
  out.append(std::to_string(b.seq)).append(" ").append(b.reason).append(".");
  return out;
}

}  // namespace ordovan
