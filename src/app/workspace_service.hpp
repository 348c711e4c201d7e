// The operations every front end runs on a workspace: choosing and opening it, adding a call,
// pulling the intake line, exporting, editing the firm profile. They keep no state: each is
// handed the store through a StoreAccess, so the controller runs them under its workspace lock
// and the command line on the store it opened, and both get the same steps in the same order;
// and each that reads the clock or the computer's zone is handed them in an Environment.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "app/add_call.hpp"
#include "app/environment.hpp"
#include "app/export.hpp"
#include "app/file_upload.hpp"
#include "deliverables/save.hpp"
#include "records/records.hpp"
#include "workspace/data_dir.hpp"
#include "workspace/pull.hpp"
#include "workspace/search_index.hpp"
#include "workspace/store.hpp"

namespace ordovan::app {

// An operation refused for what it was asked, with a text for the user.
struct OperationError : std::runtime_error {
  enum class Kind { invalid, notFound, conflict };
  OperationError(Kind k, const std::string& what) : std::runtime_error(what), kind(k) {}
  Kind kind;
};

namespace service {

// The value `fn` returns, run with the store through `access`.
template <typename F>
auto inStore(const StoreAccess& access, F&& fn) {
  std::optional<decltype(fn(std::declval<workspace::WorkspaceStore&>()))> out;
  access([&](workspace::WorkspaceStore& store) { out.emplace(fn(store)); });
  return std::move(*out);
}

// A StoreAccess for a store the caller alone uses.
inline StoreAccess directAccess(workspace::WorkspaceStore& store) {
  return [&store](const std::function<void(workspace::WorkspaceStore&)>& body) { body(store); };
}

// The remembered choice ("ordovan.ws"), else firm; a remembered value that names neither
// workspace counts as none.
workspace::Workspace rememberedWorkspace(const workspace::Locations& where);

// Opens the store and runs the first part of the opening sequence: the profile written on first
// use, the sample matters seeded once.
struct OpenedWorkspace {
  workspace::WorkspaceStore store;
  Firm firm;
};
OpenedWorkspace openWorkspace(const workspace::Locations& where, workspace::Workspace ws,
                              const Environment& env);

// The file name of an upload checked and repaired before anything is stored: it becomes part of
// a blob key and, on export, of a path inside a bundle, so it must be a plain name. Throws
// OperationError(invalid) for an empty name or a path.
FileUpload plainNamed(FileUpload file);
std::optional<FileUpload> plainNamed(std::optional<FileUpload> file);

// Adds a hand-added call: read (the long part) while nothing of the workspace is held, then
// built and stored in one access. `newMarks` are the matters shown as New, which the conflict
// check compares first. The call is received at the environment's present at the moment of
// storing, and numbered in the calendar year of that moment in the computer's zone.
BuiltCall addCall(const Environment& env, const StoreAccess& access, HandAddedCall call,
                  const Firm& firm, const std::vector<std::string>& newMarks,
                  const std::optional<FileUpload>& recording);

// The intake-line pull: the cursor read, the service asked while nothing of the workspace is
// held, the answer analysed asking the store only whether it holds each intake, then built
// against the matters as stored at that moment in one access. A store that fails any step fails
// the pull like an unreachable service. Not connected: an empty result. Each pulled call is
// numbered in the year its own call started, in the computer's zone.
workspace::PullResult pull(const Environment& env, const StoreAccess& access,
                           workspace::Workspace ws, const Firm& firm);

// The calls the pull kept aside, and the retry of every one of them (the line is not asked):
// those now stored leave the list, the others stay with this try's reason.
std::vector<workspace::SetAsideCall> setAsideCalls(const StoreAccess& access);
workspace::PullResult retrySetAside(const Environment& env, const StoreAccess& access,
                                    const Firm& firm);

// How an export names its matter: by id alone (the interface), or by id or number (the CLI).
enum class MatterName { id, idOrNumber };

// The matter `wanted` names; nothing when none does.
std::optional<Matter> findMatter(const StoreAccess& access, const std::string& wanted,
                                 MatterName name);

// The workspace searched; a query the index refuses throws workspace::SearchError.
workspace::SearchResult search(const StoreAccess& access, const workspace::SearchQuery& query);

// Every matter's row, newest first (the list order of a workspace opened without new marks).
std::vector<workspace::MatterSummary> newestFirst(const StoreAccess& access);

// The matter-file PDF of the matter `wanted` names, or its transcript PDF, dated at the
// environment's present; nothing when no matter has that name. The builders' errors are thrown.
enum class MatterPdf { matterFile, transcript };
std::optional<std::string> matterPdf(const Environment& env, const StoreAccess& access,
                                     const std::string& wanted, MatterName name, const Firm& firm,
                                     MatterPdf which);

// A matter bundle saved: the file's path and the matter as stored with the export recorded
// (nothing when the matter was removed while the bundle was written).
struct MatterExport {
  std::string path;
  std::optional<Matter> matter;
};

// Saves the bundle of the matter `wanted` names, built from the matter as read when the export
// starts, each blob read under its own access; then records the export on the matter as stored
// at that moment. Nothing when no matter has that name. Saved with the environment's services
// (without a folder, the user's deliverables folder), dated at its present. A failure to build
// or save throws and records nothing.
std::optional<MatterExport> exportMatter(const Environment& env, const StoreAccess& access,
                                         const std::string& wanted, MatterName name,
                                         const Firm& firm);

// Saves the all-matters bundle, one matter and one blob piece per access. `accept` as for
// saveAllMattersBundle.
AllMattersSaved exportAllMatters(
    const Environment& env, const StoreAccess& access, const Firm& firm,
    const std::function<void(const deliverables::AllMattersWritten&)>& accept = {});

// Writes the profile `change` makes of the profile as stored at the moment of writing (so that
// another edit made at the same time is kept); `fallback` when none is stored. A profile the
// store refuses throws OperationError(invalid).
Firm updateFirmProfile(const StoreAccess& access, const Firm& fallback,
                       const std::function<Firm(Firm)>& change);

// The profile with its intake line edited as a whole record: the service's address (`endpoint`,
// the workspace's intake-line address), the edited field(s), the other field as it was (empty
// when there was none).
Firm withIntakeLine(Firm firm, const std::string& endpoint,
                    const std::optional<std::string>& firmKey,
                    const std::optional<std::string>& secret);

}  // namespace service
}  // namespace ordovan::app
