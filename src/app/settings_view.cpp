#include "app/settings_view.hpp"

#include "workspace/inbox_request.hpp"
#include "workspace/secret_vault.hpp"

namespace ordovan::app {

Json settingsView(workspace::Workspace ws, const Firm& firm, const std::string& serviceUrl,
                  Busy busy) {
  const bool sample = ws == workspace::Workspace::sample;
  const bool unopened = firm.intakeLine && workspace::isUnopenedSecret(firm.intakeLine->secret);
  Json j{{"sample", sample},
         {"connected", !sample && firm.intakeLine && !firm.intakeLine->secret.empty() && !unopened},
         {"pulling", busy == Busy::pull}};
  if (!sample && unopened) j["secretProblem"] = workspace::kSecretUnreadable;
  if (sample) {
    j["note"] = kSampleLineNote;
    return j;
  }
  // The page shows the address of the key being typed: the prefix followed by the key encoded
  // as a URI component (what encodeURIComponent gives), and the stored key's address as is.
  const std::string firmKey = firm.intakeLine ? firm.intakeLine->firmKey : std::string();
  j["postCallPrefix"] = workspace::postCallAddress(serviceUrl, "");
  j["postCallAddress"] = workspace::postCallAddress(serviceUrl, firmKey);
  return j;
}

}  // namespace ordovan::app
