// What the app service reads of the world around it, handed in by each front end as a database
// is opened with its Env: the clock, the computer's own time zone, where exports are saved and
// how a saved file is shown, and the vault that seals the secrets of the stores it opens. The
// window and browser mode run on the real ones, a command on its --now, a test on fixed ones;
// nothing under app/ reads a process-wide clock or zone.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "deliverables/save.hpp"
#include "workspace/secret_vault.hpp"
#include "workspace/store.hpp"

namespace ordovan::app {

struct Environment {
  // Milliseconds since the Unix epoch.
  std::function<std::int64_t()> clock;
  // The computer's IANA zone: the matter-number year, the add-a-call dialog's times, the local
  // time a bundle's entries are dated with.
  std::string localZone;
  // Without a folder: the user's deliverables folder and no file manager.
  deliverables::SaveServices save;
  // The vault that seals the intake line's secret in the stores the service opens.
  workspace::VaultMaker vault = workspace::makePlatformVault;
  // Who is making the changes (Settings' "Your name", --as, ORDOVAN_USER): named in the timeline
  // entries they add, in a flag's resolution and in the audit trail. Empty: nobody is named, and
  // the records read as they did before changes named anyone.
  std::string person;
  // This computer's host name: the desk the audit trail says a change was made on.
  std::string desk;

  std::int64_t nowMs() const { return clock(); }
  // nowMs() as "2026-01-05T14:03:22.518Z".
  std::string nowInstant() const;
  // The calendar year of nowMs() in localZone.
  int localYear() const;
  // "YYYY-MM-DDTHH:MM" (seconds allowed) read in localZone, as an instant "…Z". Nothing for any
  // other text or a date its month lacks. A wall time skipped by a clock change is read as the
  // earlier offset, as browsers read it.
  std::optional<std::string> localDateTimeToInstant(std::string_view text) const;
  // "YYYY-MM-DDTHH:MM" of an instant in localZone.
  std::string localMinute(const std::string& instant) const;
  // The person, when one is named: what a timeline entry's `by` holds.
  std::optional<std::string> namedPerson() const {
    return person.empty() ? std::nullopt : std::optional<std::string>(person);
  }
  // The audit note of a change of this kind made now, by `person` on `desk`.
  workspace::AuditNote auditNote(std::string_view change) const;
};

// This machine's: the system clock, the zone of TZ or the system's setting, the deliverables
// folder.
Environment systemEnvironment();

// `base` with its clock stopped at `ms` (tests, --now).
Environment fixedAt(std::int64_t ms, Environment base = systemEnvironment());

}  // namespace ordovan::app
