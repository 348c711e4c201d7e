/*
 * Turns workspace and intake-line data into the JSON the page draws, keeping no state between
 * calls. The views stand apart from one another, except that lastCheckView lets lineFailed pick
 * its wording. settingsView judges the connection by the stored profile alone; how the last check
 * ended plays no part in it.
 */
#include "app/settings_view.hpp"

#include "workspace/inbox_request.hpp"
#include "workspace/secret_vault.hpp"

namespace ordovan::app {

bool lineFailed(const std::optional<LastPull>& last) {
  // Any other kind of failure gives false, so lastCheckView then speaks of a failed check and not
  // of a lost connection.
  return last && (last->failure == workspace::PullFailure::refused ||
                  last->failure == workspace::PullFailure::network);
}

Json lastCheckView(const std::optional<LastPull>& last) {
  if (!last) return nullptr;
  if (last->failure == workspace::PullFailure::none)
    return Json{{"ok", true},
                {"text", "Connected: the last check for new calls reached the intake line."}};
  std::string text = lineFailed(last) ? "Not connected: " : "The last check for new calls failed: ";
  // A failure recorded without a toast still gets a sentence, the unreachable one.
  text += last->toast.value_or(workspace::kPullUnreachable);
  return Json{{"ok", false}, {"text", text}};
}

Json setAsideView(const std::vector<workspace::SetAsideCall>& calls) {
  // Starting from an array makes an empty list come out as [] and not as null.
  Json out = Json::array();
  for (const workspace::SetAsideCall& c : calls)
    out.push_back(Json{{"id", c.intakeId},
                       {"startedAt", c.startedAt},
                       {"reason", c.reason},
                       {"kind", c.kind == workspace::SetAsideKind::store ? "store" : "input"}});
  return out;
}

Json storeShownView(bool shared, const std::string& location) {
  if (!shared)
    return Json{
        {"kind", "computer"},
        {"label", "Kept on this computer"},
        {"text", "The firm workspace open now is kept on this computer, in " + location + "."}};
  std::string bare = location;
  if (const auto scheme = bare.find("://"); scheme != std::string::npos) bare.erase(0, scheme + 3);
  return Json{{"kind", "postgresql"},
              {"label", "Kept in PostgreSQL: " + bare},
              {"text", "The firm workspace open now is kept in the shared PostgreSQL database " +
                           location + "."}};
}

Json settingsView(workspace::Workspace ws, const Firm& firm, const std::string& serviceUrl,
                  Busy busy) {
  const bool sample = ws == workspace::Workspace::sample;
  // A secret that could not be opened is not empty, so without this test it would count as
  // connected.
  const bool unopened = firm.intakeLine && workspace::isUnopenedSecret(firm.intakeLine->secret);
  Json j{{"sample", sample},
         {"connected", !sample && firm.intakeLine && !firm.intakeLine->secret.empty() && !unopened},
         {"pulling", busy == Busy::pull}};
  if (!sample && unopened) j["secretProblem"] = workspace::kSecretUnreadable;
  // The sample's answer ends here and carries neither postCallPrefix nor postCallAddress.
  if (sample) {
    j["note"] = kSampleLineNote;
    return j;
  }
  // The page shows the address of the key being typed: the prefix followed by the key encoded
  // as a URI component (what encodeURIComponent gives), and the stored key's address as is.
  const std::string firmKey = firm.intakeLine ? firm.intakeLine->firmKey : std::string();
  j["postCallPrefix"] = workspace::postCallAddress(serviceUrl, "");
  // Without an intake line the key is empty, and this equals postCallPrefix.
  j["postCallAddress"] = workspace::postCallAddress(serviceUrl, firmKey);
  return j;
}

}  // namespace ordovan::app
