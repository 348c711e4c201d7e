// The firm's letters as operations of the app service: the letter settings kept in the
// workspace's meta (beside the firm profile, not in it), a letter's bytes for a file of the
// user's choosing, and a letter written for a matter: saved into the deliverables folder,
// attached to the matter as a document (so the matter's bundle carries it under its manifest)
// and recorded on the timeline with who signed it.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "app/environment.hpp"
#include "app/workspace_service.hpp"
#include "deliverables/letters.hpp"
#include "records/json.hpp"
#include "records/records.hpp"

namespace ordovan::app {

// The meta key the settings are kept under.
inline constexpr const char* kLetterSettingsKey = "letters";

Json letterSettingsJson(const deliverables::LetterSettings& settings);
// Members that are missing or not texts keep their value in `base` (the defaults unless given),
// so a workspace written before a setting existed, or an edit naming some members, keeps the rest.
deliverables::LetterSettings letterSettingsFromJson(
    const Json& j, deliverables::LetterSettings base = deliverables::defaultLetterSettings());

// "Non-engagement letter written · by Dana Vale"
std::string letterWrittenTitle(deliverables::LetterKind kind, const std::string& signer);

// The letter the inspector offers for a matter: the non-engagement letter once the firm has
// declined or referred it, or when the call was qualified "refer" or "out"; the engagement letter
// for a call qualified "in"; none for any other. (The command line writes either for any.)
std::optional<deliverables::LetterKind> offeredLetter(const Matter& matter);

// "Write non-engagement letter", "Write engagement letter".
std::string writeLetterLabel(deliverables::LetterKind kind);

namespace service {

// The stored settings, or the defaults when none are stored.
deliverables::LetterSettings letterSettings(const StoreAccess& access);

// Writes what `change` makes of the settings as stored at the moment of writing, in one
// transaction, and returns it.
deliverables::LetterSettings updateLetterSettings(
    const StoreAccess& access,
    const std::function<deliverables::LetterSettings(deliverables::LetterSettings)>& change);

// The letter of the matter `wanted` names, dated at the environment's present and signed by
// `by` (blank: the settings' signer); nothing when no matter has that name. Records nothing.
std::optional<std::string> letterPdf(const Environment& env, const StoreAccess& access,
                                     const std::string& wanted, MatterName name, const Firm& firm,
                                     deliverables::LetterKind kind, const std::string& by);

struct LetterWritten {
  std::string path;  // where the letter was saved
  Matter matter;     // as stored with the letter attached and recorded
};

// The letter saved as "<no> <title head> — … letter.pdf" in the matter's subfolder of the
// deliverables folder (the environment's, else the user's), then attached to the matter as
// stored at that moment with the timeline entry letterWrittenTitle. Nothing when no matter has
// that name; a failure to build or save throws and records nothing.
std::optional<LetterWritten> writeLetter(const Environment& env, const StoreAccess& access,
                                         const std::string& wanted, MatterName name,
                                         const Firm& firm, deliverables::LetterKind kind,
                                         const std::string& by);

}  // namespace service
}  // namespace ordovan::app
