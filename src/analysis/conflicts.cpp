#include "analysis/conflicts.hpp"

#include <algorithm>
#include <optional>
#include <unordered_set>

#include "analysis/name_matching.hpp"
#include "records/tables.hpp"
#include "text/utf8.hpp"

namespace ordovan::analysis {

namespace {

bool isInsurer(std::string_view role) {
  return role == "insurer (client)" || role == "insurer (opposing)";
}
bool isCompany(const Party& p) {
  return p.kind == "company";
}

// Lower case, every run of white space one "-".
std::string flagId(const std::string& matterId, const std::string& newName,
                   const std::string& matchedName) {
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

std::string roleSentence(const IndexedParty& p, const IndexedParty& q, const IndexedMatter& m,
                         bool adverse) {
  if (adverse && q.clientSide)
    return q.name + " is the firm's " + q.role + " in " + m.no + "; here they are the " + p.role +
           ".";
  if (adverse)
    return p.name + " is the firm's " + p.role + " here; in " + m.no + " they are the " + q.role +
           ".";
  return q.name + " appears as " + q.role + " in " + m.no + ".";
}

ConflictFlag makeFlag(const IndexedParty& p, const IndexedParty& q, const IndexedMatter& m,
                      const NameMatch& match) {
  ConflictFlag f;
  f.adverse = p.clientSide != q.clientSide;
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

std::optional<NameMatch> compare(const IndexedParty& p, const IndexedParty& q) {
  std::optional<NameMatch> match;
  if (p.company && q.company) {
    match = matchCompany(p.name, p.companyName, q.name, q.companyName);
  } else if (!p.company && !q.company) {
    match = matchPerson(p.name, p.personName, q.name, q.personName);
  }
  if (!match && p.phone && q.phone && p.phoneKey.size() >= kShortestMatchedPhone &&
      p.phoneKey == q.phoneKey)
    match =
        NameMatch{"phone", 0.95, "Same phone number " + *q.phone + " (listed for " + q.name + ")"};
  if (!match && p.email && q.email && p.emailKey == q.emailKey)
    match =
        NameMatch{"email", 0.97, "Same email address " + *q.email + " (listed for " + q.name + ")"};
  return match;
}

}  // namespace

namespace {

IndexedParty indexParty(const Party& p,
                        std::unordered_map<std::string, PreparedCompany>* companyKeys) {
  IndexedParty ip;
  ip.name = p.name;
  ip.role = p.role;
  ip.phone = p.phone;
  ip.email = p.email;
  ip.insurer = isInsurer(p.role);
  ip.company = isCompany(p);
  ip.clientSide = isClientSideRole(p.role);
  // An insurer is compared as a company whatever its kind says.
  if (ip.company || ip.insurer) {
    if (companyKeys) {
      auto it = companyKeys->find(p.name);
      if (it == companyKeys->end()) it = companyKeys->emplace(p.name, prepareCompany(p.name)).first;
      ip.companyName = it->second;
    } else {
      ip.companyName = prepareCompany(p.name);
    }
  }
  if (!ip.company) ip.personName = preparePerson(p.name);
  ip.phoneKey = phoneKey(p.phone);
  ip.emailKey = emailKey(p.email);
  return ip;
}

}  // namespace

IndexedParty indexParty(const Party& p) {
  return indexParty(p, nullptr);
}

PartyKeys keysOf(const IndexedParty& p) {
  return PartyKeys{joinedTokens(p.personName), p.personName.canonicalFirst, p.companyName.key,
                   p.phoneKey, p.emailKey};
}

IndexedParty indexParty(const Party& p, const PartyKeys& keys) {
  IndexedParty ip;
  ip.name = p.name;
  ip.role = p.role;
  ip.phone = p.phone;
  ip.email = p.email;
  ip.insurer = isInsurer(p.role);
  ip.company = isCompany(p);
  ip.clientSide = isClientSideRole(p.role);
  if (ip.company || ip.insurer) ip.companyName = preparedCompany(keys.companyKey);
  if (!ip.company) ip.personName = preparedPerson(p.name, keys.personTokens, keys.canonicalFirst);
  ip.phoneKey = keys.phoneKey;
  ip.emailKey = keys.emailKey;
  return ip;
}

ConflictIndex::ConflictIndex(const std::vector<Matter>& existing) {
  matters_.reserve(existing.size());
  for (const Matter& m : existing) add(m);
}

void ConflictIndex::add(const Matter& m) {
  IndexedMatter im{m.id, m.no, m.title, {}};
  im.parties.reserve(m.parties.size());
  for (const Party& q : m.parties) im.parties.push_back(indexParty(q, &companyKeys_));
  matters_.push_back(std::move(im));
}

ConflictIndex prepareConflictIndex(const std::vector<Matter>& existing) {
  return ConflictIndex(existing);
}

std::vector<ConflictFlag> checkConflicts(const std::vector<Party>& parties,
                                         const std::string& matterId,
                                         const std::vector<Matter>& existing,
                                         const FirmNames& firm) {
  return checkConflicts(parties, matterId, prepareConflictIndex(existing), firm);
}

std::vector<ConflictFlag> checkConflicts(const std::vector<Party>& parties,
                                         const std::string& matterId,
                                         const ConflictSource& existing, const FirmNames& firm) {
  std::vector<IndexedParty> fresh;
  fresh.reserve(parties.size());
  // The firm's own names ride on the new call's parties: a stored party is compared with them,
  // so every comparison and every lookup of the store sees the firm's list.
  for (const Party& p : parties) {
    fresh.push_back(indexParty(p));
    if (!fresh.back().company) addFirmForms(fresh.back().personName, firm);
  }

  std::vector<ConflictFlag> candidates;
  existing.forEachCandidate(fresh, [&](const IndexedMatter& m) {
    if (m.id == matterId) return;
    for (const IndexedParty& p : fresh) {
      if (p.insurer) {
        // An insurer of this call matters only where that company is the firm's client.
        for (const IndexedParty& q : m.parties) {
          if (q.role != "client" || !q.company) continue;
          if (auto match = matchCompany(p.name, p.companyName, q.name, q.companyName)) {
            match->basis = "company";
            candidates.push_back(makeFlag(p, q, m, *match));
          }
        }
        continue;
      }
      for (const IndexedParty& q : m.parties) {
        if (q.insurer) continue;
        if (const auto match = compare(p, q)) candidates.push_back(makeFlag(p, q, m, *match));
      }
    }
  });

  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const ConflictFlag& a, const ConflictFlag& b) {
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
