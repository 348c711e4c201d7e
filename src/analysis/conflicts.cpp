#include "analysis/conflicts.hpp"

#include <algorithm>
#include <optional>
#include <unordered_set>

#include "analysis/name_matching.hpp"
#include "records/tables.hpp"
#include "text/utf8.hpp"

namespace ordovan::analysis {

namespace {

bool isInsurer(std::string_view role) { return role == "insurer (client)" || role == "insurer (opposing)"; }
bool isCompany(const Party& p) { return p.kind == "company"; }

// Lower case, every run of white space one "-".
std::string flagId(const std::string& matterId, const std::string& newName, const std::string& matchedName) {
  const std::string lower = text::toLower(matterId + ":" + newName + ":" + matchedName);
  std::string out;
  out.reserve(lower.size());
  bool inSpace = false;
  for (std::size_t i = 0; i < lower.size();) {
    const std::size_t start = i;
    const char32_t c = text::decodeAt(lower, i);
    if (text::isEcmaSpace(c)) {
      if (!inSpace) out.push_back('-');
      inSpace = true;
    } else {
      out.append(lower, start, i - start);
      inSpace = false;
    }
  }
  return out;
}

std::string roleSentence(const Party& p, const Party& q, const Matter& m, bool adverse) {
  if (adverse && isClientSideRole(q.role))
    return q.name + " is the firm's " + q.role + " in " + m.no + "; here they are the " + p.role + ".";
  if (adverse)
    return p.name + " is the firm's " + p.role + " here; in " + m.no + " they are the " + q.role + ".";
  return q.name + " appears as " + q.role + " in " + m.no + ".";
}

ConflictFlag makeFlag(const Party& p, const Party& q, const Matter& m, const NameMatch& match) {
  ConflictFlag f;
  f.adverse = isClientSideRole(p.role) != isClientSideRole(q.role);
  f.id = flagId(m.id, p.name, q.name);
  f.newParty = p.name;
  f.newRole = p.role;
  f.matchedName = q.name;
  f.matchedRole = q.role;
  f.matterId = m.id;
  f.matterNo = m.no;
  f.matterTitle = m.title;
  f.reason = match.why + ". " + roleSentence(p, q, m, f.adverse);
  f.basis = match.basis;
  f.score = match.score;
  return f;
}

std::optional<NameMatch> compare(const Party& p, const Party& q) {
  std::optional<NameMatch> match;
  if (isCompany(p) && isCompany(q)) {
    match = matchCompany(p.name, q.name);
  } else if (!isCompany(p) && !isCompany(q)) {
    match = matchPerson(p.name, q.name);
  }
  if (!match && p.phone && q.phone) {
    const std::string key = phoneKey(*p.phone);
    if (key.size() >= 10 && key == phoneKey(*q.phone))
      match = NameMatch{"phone", 0.95, "Same phone number " + *q.phone + " (listed for " + q.name + ")"};
  }
  if (!match && p.email && q.email && emailKey(*p.email) == emailKey(*q.email))
    match = NameMatch{"email", 0.97, "Same email address " + *q.email + " (listed for " + q.name + ")"};
  return match;
}

}  // namespace

std::vector<ConflictFlag> checkConflicts(const std::vector<Party>& parties, const std::string& matterId,
                                         const std::vector<Matter>& existing) {
  std::vector<ConflictFlag> candidates;
  for (const Matter& m : existing) {
    if (m.id == matterId) continue;
    for (const Party& p : parties) {
      if (isInsurer(p.role)) {
        // An insurer of this call matters only where that company is the firm's client.
        for (const Party& q : m.parties) {
          if (q.role != "client" || !isCompany(q)) continue;
          if (auto match = matchCompany(p.name, q.name)) {
            match->basis = "company";
            candidates.push_back(makeFlag(p, q, m, *match));
          }
        }
        continue;
      }
      for (const Party& q : m.parties) {
        if (isInsurer(q.role)) continue;
        if (const auto match = compare(p, q)) candidates.push_back(makeFlag(p, q, m, *match));
      }
    }
  }

  std::stable_sort(candidates.begin(), candidates.end(), [](const ConflictFlag& a, const ConflictFlag& b) {
    if (a.adverse != b.adverse) return a.adverse;
    return a.score > b.score;
  });

  std::vector<ConflictFlag> kept;
  std::unordered_set<std::string> seen;
  for (ConflictFlag& f : candidates) {
    if (seen.insert(f.newParty + "|" + f.matterId).second) kept.push_back(std::move(f));
  }
  return kept;
}

}  // namespace ordovan::analysis
