// The conflict check: every party of a new call against every party of every other matter of the
// workspace, by name, nickname, similarity, company, phone and e-mail. It only flags; an attorney
// clears or confirms each flag.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "analysis/name_matching.hpp"
#include "records/records.hpp"

namespace ordovan::analysis {

// Phone keys shorter than this (a number without its area code) link no parties.
inline constexpr std::size_t kShortestMatchedPhone = 10;

// A party with the keys the check compares, worked out once.
struct IndexedParty {
  std::string name;
  std::string role;
  std::optional<std::string> phone;
  std::optional<std::string> email;
  bool insurer = false;
  bool company = false;
  bool clientSide = false;
  PreparedPerson personName;    // for a person
  PreparedCompany companyName;  // for a company or an insurer
  std::string phoneKey;         // empty without a phone
  std::string emailKey;         // empty without an e-mail address
};
IndexedParty indexParty(const Party& p);

// What indexParty works out from a party's name, phone and e-mail, in a form a store can keep
// beside the matter so that the check never normalises a stored party again.
struct PartyKeys {
  std::string personTokens;    // the person's tokens joined by single spaces; empty for a company
  std::string canonicalFirst;  // empty for a company
  std::string companyKey;      // empty for a person who is not an insurer
  std::string phoneKey;
  std::string emailKey;
};
PartyKeys keysOf(const IndexedParty& p);
// The party as indexParty would give it, from the keys it worked out before.
IndexedParty indexParty(const Party& p, const PartyKeys& keys);

struct IndexedMatter {
  std::string id;
  std::string no;
  std::string title;
  std::vector<IndexedParty> parties;
};

// The existing matters as the conflict check reads them, in list order: held in memory, or read
// from a store one matter at a time.
class ConflictSource {
 public:
  virtual ~ConflictSource() = default;
  virtual void forEach(const std::function<void(const IndexedMatter&)>& visit) const = 0;
  // The matters that may hold a match for one of `fresh`, in the order of forEach. A source may
  // hand on more than those (this one hands on every matter), never fewer: the check gives the
  // same flags either way, since a matter without a match adds none.
  virtual void forEachCandidate(const std::vector<IndexedParty>& fresh,
                                const std::function<void(const IndexedMatter&)>& visit) const {
    (void)fresh;
    forEach(visit);
  }
};

// The existing matters as the conflict check reads them, in list order. A value: prepare it once
// for a workspace and add each matter built since, and the check no longer re-normalises every
// existing party's name for every new call.
// No default constructor, so that a braced list of matters still picks the overloads that take
// the matters themselves.
class ConflictIndex : public ConflictSource {
 public:
  explicit ConflictIndex(const std::vector<Matter>& existing);
  explicit ConflictIndex(std::vector<IndexedMatter> prepared) : matters_(std::move(prepared)) {}
  // A matter built after the index was prepared (the next call of the same pull is compared
  // with it too).
  void add(const Matter& m);
  const std::vector<IndexedMatter>& matters() const { return matters_; }
  void forEach(const std::function<void(const IndexedMatter&)>& visit) const override {
    for (const IndexedMatter& m : matters_) visit(m);
  }

 private:
  std::vector<IndexedMatter> matters_;
  // Companies and carriers recur across a firm's matters; each name's key is worked out once.
  std::unordered_map<std::string, PreparedCompany> companyKeys_;
};
ConflictIndex prepareConflictIndex(const std::vector<Matter>& existing);

// Flags in order (adverse first, then strongest; ties keep the order found), at most one per new
// party and other matter. parties carry their ids; the new matter itself is skipped in existing.
// `firm` holds the given names the firm treats as one (Firm::sameNames).
std::vector<ConflictFlag> checkConflicts(const std::vector<Party>& parties,
                                         const std::string& matterId,
                                         const ConflictSource& existing,
                                         const FirmNames& firm = FirmNames{});
std::vector<ConflictFlag> checkConflicts(const std::vector<Party>& parties,
                                         const std::string& matterId,
                                         const std::vector<Matter>& existing,
                                         const FirmNames& firm = FirmNames{});

}  // namespace ordovan::analysis
