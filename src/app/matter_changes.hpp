// The changes an attorney makes to a matter (a document attached, a conflict flag resolved,
// intake marked complete, the status set), each one operation of the app service that every
// front end calls: applied to the matter as stored at that moment, inside one store access, dated
// at the environment's present, and answered with the matter as stored afterwards. Refusals
// throw OperationError with the text the user sees; a matter that is not there is notFound.
#pragma once

#include <optional>
#include <string>

#include "app/environment.hpp"
#include "app/file_upload.hpp"
#include "app/workspace_service.hpp"
#include "records/records.hpp"
#include "workspace/data_dir.hpp"

namespace ordovan::app::service {

// The file stored under "<id>/doc/<ms>-<name>" (a key of its own even for the same file twice in
// one millisecond) and listed among the matter's documents, kind "recording" for audio, with a
// timeline note. `file` has a plain name (plainNamed).
Matter attachDocument(const Environment& env, const StoreAccess& access,
                      const std::string& matterId, const FileUpload& file);
// The same with the timeline entry of the caller's choosing (a letter the firm wrote is recorded
// as written, by whom, rather than as a document added).
struct TimelineNote {
  std::string kind;
  std::string title;
  std::string change;  // what the audit trail calls it ("attach", "letter")
};
Matter attachDocument(const Environment& env, const StoreAccess& access,
                      const std::string& matterId, const FileUpload& file,
                      const TimelineNote& note);

// The flag answered once, "cleared" or "confirmed", with a note that is not blank.
Matter resolveFlag(const Environment& env, const StoreAccess& access, const std::string& matterId,
                   const std::string& flagId, const std::string& state, const std::string& note);

// A new matter whose intake holds everything completion asks for becomes "intake-complete".
Matter completeIntake(const Environment& env, const StoreAccess& access, workspace::Workspace ws,
                      const std::string& matterId);

// Any status of the table but "intake-complete", which only completeIntake reaches.
Matter changeStatus(const Environment& env, const StoreAccess& access, const std::string& matterId,
                    const std::string& status);

// Undoes the matter's last change when it is the status change or flag decision whose timeline
// entry is `entryId` and nothing has been added to the timeline since: a status goes back to
// `previousStatus` (the status the change replaced, which the front end kept), a flag is open
// again. Recorded as its own timeline entry, "Undone: " and the undone entry's title. Throws
// OperationError(conflict) once the matter has moved on, or when the entry is no such change.
Matter undoChange(const Environment& env, const StoreAccess& access, const std::string& matterId,
                  const std::string& entryId, const std::optional<std::string>& previousStatus);

}  // namespace ordovan::app::service
