// "Check a name": a person's or business's name, and a phone number or e-mail address, run
// through the conflict check's matching against every party of every matter, before any call is
// built from them. Records nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "records/json.hpp"
#include "workspace/store.hpp"

namespace ordovan::app {

struct NameCheckHit {
  std::string matterId;
  std::string matterNo;
  std::string title;
  std::string status;
  std::string party;  // the stored party's name
  std::string role;
  std::string side;  // "client side" or "adverse"
  std::string basis;
  double score = 0;
  std::string reason;
  // "former prospective client (call of March 3, 2026, declined)" when the matter was a call the
  // firm did not take on (formerProspectNote).
  std::optional<std::string> prospect;
};

struct NameCheck {
  std::int64_t matters = 0;        // how many matters were checked
  std::vector<NameCheckHit> hits;  // best first; at most one per matter
};

// Refused input: nothing to check, or more than a name can be.
struct NameCheckError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

NameCheck checkName(workspace::WorkspaceStore& store, const std::string& name,
                    const std::optional<std::string>& phone,
                    const std::optional<std::string>& email);

Json toJson(const NameCheck& check);
// "No matches against 1,204 matters." or nothing when there are hits.
std::optional<std::string> noMatchLine(const NameCheck& check);

}  // namespace ordovan::app
