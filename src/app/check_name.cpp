#include "app/check_name.hpp"

#include <algorithm>

#include "analysis/conflicts.hpp"
#include "app/prospect_note.hpp"
#include "records/tables.hpp"
#include "text/join.hpp"
#include "text/number_text.hpp"
#include "text/utf8.hpp"

namespace ordovan::app {
namespace {

constexpr std::size_t kLongestInput = 500;  // bytes; longer than any name, number or address

std::optional<std::string> given(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  std::string t(text::trim(*text));
  if (t.empty()) return std::nullopt;
  return t;
}

}  // namespace

NameCheck checkName(workspace::WorkspaceStore& store, const std::string& nameIn,
                    const std::optional<std::string>& phoneIn,
                    const std::optional<std::string>& emailIn) {
  for (const std::string* t :
       {&nameIn, phoneIn ? &*phoneIn : nullptr, emailIn ? &*emailIn : nullptr})
    if (t && !text::isValidUtf8(*t)) throw NameCheckError("The text to check is not valid UTF-8.");
  const std::string name(text::trim(nameIn));
  const std::optional<std::string> phone = given(phoneIn);
  const std::optional<std::string> email = given(emailIn);
  if (name.empty() && !phone && !email)
    throw NameCheckError("Enter a name, a phone number or an e-mail address to check.");
  for (const std::string* t : {&name, phone ? &*phone : nullptr, email ? &*email : nullptr})
    if (t && t->size() > kLongestInput)
      throw NameCheckError("That is too long to be a name, a phone number or an e-mail address.");

  // The name as the firm's client would be compared: once as a person, once as a business, so
  // that whichever it is, the check's own rules decide.
  std::vector<Party> probes(2);
  for (std::size_t i = 0; i < probes.size(); ++i) {
    probes[i].name = name;
    probes[i].role = "client";
    probes[i].kind = i == 0 ? "person" : "company";
    probes[i].phone = phone;
    probes[i].email = email;
    probes[i].id = "check-p" + std::to_string(i + 1);
  }
  NameCheck out;
  std::vector<ConflictFlag> flags;
  // Reads only: no write lock is taken, so a check never waits for a writer or holds one up.
  out.matters = store.matterCount();
  const std::optional<Firm> firm = store.loadFirmProfile();
  const analysis::FirmNames sameNames =
      analysis::firmNames(firm && firm->sameNames ? *firm->sameNames : std::vector<std::string>{});
  flags =
      analysis::checkConflicts(probes, "", workspace::StoredConflictSource(store, {}), sameNames);
  std::stable_sort(flags.begin(), flags.end(),
                   [](const ConflictFlag& a, const ConflictFlag& b) { return a.score > b.score; });
  const std::string firmZone = firm ? firm->timezone : defaultFirmProfile().timezone;
  for (const ConflictFlag& f : flags) {
    NameCheckHit h;
    h.matterId = f.matterId;
    h.matterNo = f.matterNo;
    h.title = f.matterTitle;
    if (auto s = store.summary(f.matterId)) {
      h.status = s->status;
      h.prospect =
          formerProspectNote(*s, store.decisionOf(f.matterId).value_or(std::string()), firmZone);
    }
    h.party = f.matchedName;
    h.role = f.matchedRole;
    h.side = isClientSideRole(f.matchedRole) ? "client side" : "adverse";
    h.basis = f.basis;
    h.score = f.score;
    h.reason = f.reason;
    out.hits.push_back(std::move(h));
  }
  return out;
}

Json toJson(const NameCheck& check) {
  Json hits = Json::array();
  for (const NameCheckHit& h : check.hits) {
    hits.push_back(Json{{"matterId", h.matterId},
                        {"matterNo", h.matterNo},
                        {"title", h.title},
                        {"status", h.status},
                        {"party", h.party},
                        {"role", h.role},
                        {"side", h.side},
                        {"basis", h.basis},
                        {"score", h.score},
                        {"reason", h.reason},
                        {"prospect", h.prospect ? Json(*h.prospect) : Json(nullptr)}});
  }
  Json out{{"matters", check.matters}, {"hits", hits}};
  if (auto line = noMatchLine(check)) out["message"] = *line;
  return out;
}

std::optional<std::string> noMatchLine(const NameCheck& check) {
  if (!check.hits.empty()) return std::nullopt;
  return "No matches against " + text::groupedCount(check.matters) + " " +
         std::string(text::pluralNoun(check.matters, "matter", "matters")) + ".";
}

}  // namespace ordovan::app
