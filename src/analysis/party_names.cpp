/*
 * Answers name lookups with two structures per kind: a suffix automaton finds earlier names that
 * contain the new one, and maps grouped by name length find those contained in it. A third map,
 * across all kinds, finds equal names. add() feeds all of them and firstMatch() takes the smallest
 * position they give. Because positions arrive in increasing order, keeping the first one stored
 * for a name or state is enough to keep the lowest.
 */
#include "analysis/party_names.hpp"

#include <algorithm>

namespace ordovan::analysis {

namespace {

void keepFirst(std::optional<std::size_t>& best, std::size_t at) {
  if (!best || at < *best) best = at;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Suffix automaton over several names (each added from the root), with first positions

PartyNameIndex::Substrings::Substrings() {
  // State 0 is the root, the empty string; its edges live in rootTargets_ rather than in the edge
  // list, so target() and setTarget() treat it apart.
  states_.push_back(State{});
  rootTargets_.fill(-1);
}

std::int32_t PartyNameIndex::Substrings::target(std::int32_t state, unsigned char byte) const {
  if (state == 0) return rootTargets_[byte];
  for (std::int32_t e = states_[state].firstEdge; e != -1; e = edges_[e].next)
    if (edges_[e].byte == byte) return edges_[e].to;
  return -1;
}

void PartyNameIndex::Substrings::setTarget(std::int32_t state, unsigned char byte,
                                           std::int32_t to) {
  if (state == 0) {
    rootTargets_[byte] = to;
    return;
  }
  for (std::int32_t e = states_[state].firstEdge; e != -1; e = edges_[e].next) {
    if (edges_[e].byte == byte) {
      edges_[e].to = to;
      return;
    }
  }
  // New edges go to the head of the state's chain. Chains are held as indices into edges_, so they
  // survive the vector growing, even while cloneOf walks one.
  edges_.push_back(Edge{byte, to, states_[state].firstEdge});
  states_[state].firstEdge = static_cast<std::int32_t>(edges_.size() - 1);
}

// A copy of q for its suffixes of at most `length` bytes. They occurred wherever q's substrings
// did, so the first position is q's.
std::int32_t PartyNameIndex::Substrings::cloneOf(std::int32_t q, std::uint32_t length) {
  State c;
  c.length = length;
  c.link = states_[q].link;
  c.first = states_[q].first;
  states_.push_back(c);
  const auto clone = static_cast<std::int32_t>(states_.size() - 1);
  for (std::int32_t e = states_[q].firstEdge; e != -1; e = edges_[e].next)
    setTarget(clone, edges_[e].byte, edges_[e].to);
  states_[q].link = clone;
  return clone;
}

std::int32_t PartyNameIndex::Substrings::extend(std::int32_t last, unsigned char byte,
                                                std::size_t at) {
  if (const std::int32_t q = target(last, byte); q != -1) {
    // The substring is known already (from an earlier name).
    if (states_[last].length + 1 == states_[q].length) return q;
    // q also holds longer strings than the one read so far, so the shorter ones need a state of
    // their own. After "ab", adding "b" finds the state of length 2 from the root and splits off a
    // clone of length 1.
    const std::int32_t clone = cloneOf(q, states_[last].length + 1);
    for (std::int32_t p = last; p != -1 && target(p, byte) == q; p = states_[p].link)
      setTarget(p, byte, clone);
    return clone;
  }
  State s;
  s.length = states_[last].length + 1;
  s.first = at;
  states_.push_back(s);
  const auto cur = static_cast<std::int32_t>(states_.size() - 1);
  std::int32_t p = last;
  // Gives each suffix of the text read so far that lacks this byte an edge to the new state; the
  // first one that has it ends the walk, as shorter suffixes have it too.
  while (p != -1 && target(p, byte) == -1) {
    setTarget(p, byte, cur);
    p = states_[p].link;
  }
  if (p == -1) {
    states_[cur].link = 0;
  } else {
    const std::int32_t q = target(p, byte);
    if (states_[p].length + 1 == states_[q].length) {
      states_[cur].link = q;
    } else {
      const std::int32_t clone = cloneOf(q, states_[p].length + 1);
      for (; p != -1 && target(p, byte) == q; p = states_[p].link) setTarget(p, byte, clone);
      states_[cur].link = clone;
    }
  }
  return cur;
}

void PartyNameIndex::Substrings::add(std::string_view name, std::size_t at) {
  if (empty_) states_[0].first = at;  // the empty text is in every name
  empty_ = false;
  // Starting from the root keeps substrings from running across two names.
  std::int32_t last = 0;
  for (char c : name) last = extend(last, static_cast<unsigned char>(c), at);
}

std::optional<std::size_t> PartyNameIndex::Substrings::firstContaining(
    std::string_view text) const {
  if (empty_) return std::nullopt;
  std::int32_t s = 0;
  for (char c : text) {
    s = target(s, static_cast<unsigned char>(c));
    if (s == -1) return std::nullopt;
  }
  return states_[s].first;
}

// ---------------------------------------------------------------------------------------------

void PartyNameIndex::add(std::string_view lowerName, std::string_view kind, std::size_t at) {
  firstByName_.try_emplace(std::string(lowerName), at);
  auto it = kinds_.find(kind);
  if (it == kinds_.end()) it = kinds_.emplace(std::string(kind), OfKind{}).first;
  OfKind& k = it->second;
  k.substrings.add(lowerName, at);
  k.byLength[lowerName.size()].try_emplace(std::string(lowerName), at);
}

std::optional<std::size_t> PartyNameIndex::firstMatch(std::string_view lowerName,
                                                      std::string_view kind) const {
  std::optional<std::size_t> best;
  if (auto it = firstByName_.find(lowerName); it != firstByName_.end()) keepFirst(best, it->second);
  const auto k = kinds_.find(kind);
  if (k == kinds_.end()) return best;
  // Names of this kind that contain the new one...
  if (auto at = k->second.substrings.firstContaining(lowerName)) keepFirst(best, *at);
  // ...and names of this kind that it contains: every stretch of it as long as some such name.
  for (const auto& [length, names] : k->second.byLength) {
    // Lengths come in ascending order, so no later one can fit either.
    if (length > lowerName.size()) break;
    for (std::size_t from = 0; from + length <= lowerName.size(); ++from) {
      if (auto it = names.find(lowerName.substr(from, length)); it != names.end())
        keepFirst(best, it->second);
      // An empty name fits anywhere, and one probe settles it.
      if (length == 0) break;
    }
  }
  return best;
}

}  // namespace ordovan::analysis
