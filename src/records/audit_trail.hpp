// The audit trail's entries: one per change to a matter, each naming who made it, from which
// desk, what changed, the SHA-256 of the matter's stored record before and after, and the
// SHA-256 of the entry before it. That last link makes the entries one chain: an entry edited,
// removed or put out of order no longer matches the entry after it. The same form is stored in
// each workspace and carried in a bundle as `audit.jsonl`, one entry a line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ordovan {

struct AuditEntry {
  std::int64_t seq = 0;  // 1 for the first entry of a workspace, one more for each after it
  std::string at;        // the instant of the change
  std::string person;    // who made it ("Intake line" for the intake line's calls)
  std::string desk;      // the computer it was made on
  std::string matter;    // the matter's id (empty for a change to the whole workspace)
  std::string change;    // add, pull, status, flag, attach, complete, export, letter, restore, undo
  std::string what;      // the titles of the timeline entries the change added
  std::string before;    // SHA-256 of the stored record before (empty for a new matter)
  std::string after;     // SHA-256 of the stored record after
  std::string prev;      // the hash of the entry before (empty for the first)
  std::string matterPrev;  // the hash of the matter's entry before (empty for its first)
  std::string hash;        // SHA-256 of this entry's other fields (auditBody)
  bool operator==(const AuditEntry&) const = default;
};

// Lower-case hex SHA-256 of the bytes.
std::string auditDigest(std::string_view bytes);

// The text an entry's hash is taken over: every field but the hash, as compact JSON in a fixed
// order.
std::string auditBody(const AuditEntry& e);
// The entry with its hash set from its body.
AuditEntry sealedAuditEntry(AuditEntry e);

// One line of `audit.jsonl` (no line feed), and its reading back; nothing for a line that is not
// an entry.
std::string auditLine(const AuditEntry& e);
std::optional<AuditEntry> parseAuditLine(std::string_view line);

// The first entry that breaks the chain, and how: its hash does not match its fields (edited),
// its number does not follow the one before (one removed before it, or the order changed), or it
// does not name the hash of the entry before it (removed or put out of order). Nothing when the
// chain holds. Each matter's entries are a chain of their own too (matterPrev), so the entries of
// one matter, as a matter's bundle carries them, are checked without the others: `whole` says
// the entries are a workspace's every one, from the first, and the workspace's chain is checked
// as well.
struct AuditBreak {
  std::int64_t seq = 0;
  std::string reason;
};
std::optional<AuditBreak> firstAuditBreak(const std::vector<AuditEntry>& entries, bool whole);

// "Entry <seq> <reason>."
std::string describeAuditBreak(const AuditBreak& b);

}  // namespace ordovan
