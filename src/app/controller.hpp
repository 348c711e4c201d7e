// The application controller of one running service: which workspace is open, the opening
// sequence (new marks, selection, "lastOpened"), the list order, the busy marker and the toasts.
// It routes every change to a matter to its app-service operation (matter_changes.hpp), run under
// the workspace's write lock, so overlapping operations from several requests never lose one
// another's change.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/add_call.hpp"
#include "app/backup.hpp"
#include "app/backup_record.hpp"
#include "app/busy.hpp"
#include "app/check_name.hpp"
#include "app/docket_view.hpp"
#include "app/environment.hpp"
#include "app/firm_hours.hpp"
#include "app/hand_added_call.hpp"
#include "app/line_address.hpp"
#include "app/list_order.hpp"
#include "app/list_pages.hpp"
#include "app/morning_list.hpp"
#include "app/new_marks.hpp"
#include "app/reports.hpp"
#include "app/rolling_backups.hpp"
#include "app/settings_view.hpp"
#include "app/store_copy_offer.hpp"
#include "app/workspace_service.hpp"
#include "deliverables/letters.hpp"
#include "deliverables/save.hpp"
#include "records/audit_trail.hpp"
#include "records/records.hpp"
#include "workspace/data_dir.hpp"
#include "workspace/search_index.hpp"
#include "workspace/store.hpp"

namespace ordovan::app {

// The answer of an operation that changed a matter: the matter as stored and the toast raised.
// What a change can be undone by while its toast shows: the timeline entry it added, and for a
// status change the status it replaced.
struct UndoToken {
  std::string entryId;
  std::optional<std::string> previousStatus;
};

struct Outcome {
  Matter matter;
  std::optional<std::string> toast;
  std::optional<UndoToken> undo;
};

// What an export saved: the file's path and the toast; for a matter bundle also the matter as
// stored with the export recorded.
struct ExportOutcome {
  std::optional<Matter> matter;
  std::string path;
  std::string toast;
};

// The window's morning list after the opening pull.
struct MorningOutcome {
  service::MorningList list;
  std::vector<service::MorningNotice> notices;
  FirmHours hours;
};

// A matter's row and its place in list order.
struct PlacedRow {
  std::int64_t index = 0;
  workspace::MatterSummary row;
};

// The opened workspace as the screens need it: its first rows in list order, not all of them.
struct WorkspaceState {
  workspace::Workspace ws = workspace::Workspace::firm;
  Firm firm;
  std::int64_t count = 0;                           // matters in the workspace
  std::vector<workspace::MatterSummary> firstRows;  // the start of list order (kFirstRows)
  std::optional<PlacedRow> selectedRow;             // the selected matter's, when past firstRows
  std::vector<std::string> areas;                   // the practice areas the matters carry
  NewMarks newMarks;
  std::optional<std::string> selected;  // set by an opening sequence only
  Busy busy = Busy::none;
  std::optional<std::string> since;  // "Since you last looked: …" after a pull built matters
  // Set by an opening sequence whose workspace is connected to the intake line: the page runs
  // the pull next, and `busy` already reads pull so the rail shows it from the start.
  bool pullDue = false;
  // Where the workspace is kept: a shared database (its address, no password) or the file.
  bool sharedStore = false;
  std::string storeLocation;
  std::vector<workspace::SetAsideCall> setAside;  // the calls the pull kept aside
  std::optional<LastPull> lastPull;               // none until a pull of this opening ends
  // While the last automatic backup failed: the line the opening shows.
  std::optional<std::string> backupProblem;
  std::string lineUrl;  // the intake line's address for this workspace (app/line_address.hpp)
};

// The answer of a pull: the workspace as it stands afterwards, the matter to select (the last
// one that arrived; none keeps the selection) and the failure toast.
struct PullOutcome {
  WorkspaceState state;
  std::optional<std::string> selected;
  std::optional<std::string> toast;
};

class Controller {
 public:
  // Every clock reading, local time and saved file of the controller goes through `env`.
  Controller(workspace::Locations where, Environment env);
  ~Controller();
  Controller(const Controller&) = delete;
  Controller& operator=(const Controller&) = delete;

  const workspace::Locations& locations() const { return where_; }
  // The environment the controller runs in, with the save services set now.
  Environment environment() const;

  // The workspace at start: "sample" when the page was opened at #sample, else the remembered
  // choice, else "firm".
  workspace::Workspace chooseAtStart(bool sampleFragment) const;

  // The opening sequence. `selected` is the interface's current selection (none after a switch by
  // the selector). Nothing when a later opening overtook this one before it finished: its result
  // is dropped and nothing of it is kept or written.
  std::optional<WorkspaceState> open(workspace::Workspace ws,
                                     const std::optional<std::string>& selected);
  // Throws OperationError(conflict) until a workspace has been opened.
  WorkspaceState current() const;
  bool ready() const;
  // The open workspace's profile and busy marker, without reading its list.
  Firm firm() const;
  Busy busy() const;
  // Whether the open workspace shows the matter marked New, without reading its list.
  bool markedNew(const std::string& id) const;

  std::optional<Matter> matter(const std::string& id) const;
  std::optional<workspace::Blob> blob(const std::string& key) const;
  // A stored blob read a piece at a time: what it is, and a reader of byte ranges of it (see
  // WorkspaceStore::readBlob) that keeps to the workspace open now, whatever is opened later.
  struct BlobReading {
    workspace::BlobInfo info;
    std::function<void(std::int64_t from, std::optional<std::int64_t> count,
                       const workspace::BlobSink& sink)>
        read;
  };
  std::optional<BlobReading> readBlob(const std::string& key) const;
  // The blob key of the matter's first recording document when its blob is stored.
  std::optional<std::string> recordingSource(const Matter& m) const;
  // The next matter number for the present calendar year in the computer's zone.
  std::string nextMatterNumber() const;
  // The open workspace's change mark (WorkspaceStore::changeMark: others' writes only), as text:
  // the interface asks for it now and then and reloads what it shows when it moves.
  std::string changeMark() const;
  // The current workspace searched, with the marks and firm its rail rows are drawn with.
  struct SearchView {
    workspace::SearchResult result;
    NewMarks newMarks;
    Firm firm;
  };
  SearchView search(const workspace::SearchQuery& query) const;
  // Rows of the current workspace's list order among the matters `filter` admits, with the marks
  // and firm they are drawn with.
  struct PageView {
    ListPage page;
    NewMarks newMarks;
    Firm firm;
  };
  PageView listPage(const workspace::ListFilter& filter, std::int64_t offset,
                    std::int64_t limit) const;
  // The current workspace's intake report for a period (service::report), and the matters behind
  // one bar of it with the marks and firm their rail rows are drawn with.
  service::IntakeReport report(const service::ReportPeriod& period) const;
  struct ReportListView {
    service::ReportList list;
    NewMarks newMarks;
    Firm firm;
  };
  ReportListView reportMatters(const service::ReportPeriod& period, const std::string& chart,
                               const std::string& key) const;

  // "Check a name" against the current workspace (records nothing).
  NameCheck checkName(const std::string& name, const std::optional<std::string>& phone,
                      const std::optional<std::string>& email) const;

  // Builds the hand-added call against the workspace's matters and stores it (onBuilt) in one
  // step, so that two calls added at once never share a number or an id.
  // The upload is taken by value: moved in, its bytes are never copied.
  BuiltCall addCall(HandAddedCall call, std::optional<FileUpload> recording);
  // Stores a matter built elsewhere, marks it New.
  Matter onBuilt(Matter m, std::optional<FileUpload> recording);
  Outcome onAttach(const std::string& matterId, FileUpload file);
  Outcome onResolve(const std::string& matterId, const std::string& flagId,
                    const std::string& state, const std::string& note);
  Outcome onComplete(const std::string& matterId);
  Outcome onStatus(const std::string& matterId, const std::string& status);
  // service::undoChange; toast "Undone".
  Outcome onUndo(const std::string& matterId, const UndoToken& token);
  // The audit trail of one matter of the open workspace, oldest first.
  std::vector<AuditEntry> history(const std::string& matterId) const;

  // The person at this desk (empty until named), and the account's full name offered first.
  std::string person() const;
  std::string suggestedPerson() const;
  // Saves the name on this computer and records the changes that follow under it. Throws
  // OperationError(invalid) for a name with nothing in it.
  std::string onSavePerson(const std::string& name);
  // Writes the profile; with keepSecret, an empty signing secret keeps the stored one.
  Firm onSave(Firm firm, bool keepSecret);
  // Upgrades the shared firm store in effect, which the window offers when opening refused an
  // older one (app::upgradeFirmStore); the next opening uses the upgraded store.
  Json onUpgradeStore();
  // The intake-line pull for the open workspace with its current profile (after an opening, or
  // from Settings after a save). Waits for the service without holding the write lock, then
  // builds against the matters as stored at that moment. While one pull runs, another returns
  // at once with busy pull and starts nothing.
  PullOutcome pull();
  // Tries again every call the pull kept aside (the line is not asked); those stored are marked
  // New and the last one selected, as a pull's. The toast says how it went.
  PullOutcome retrySetAside();

  // Before an opening of the firm workspace: the offer to copy this computer's matters into the
  // chosen shared store when that is an empty database (store_copy_offer.hpp); none when the
  // firm workspace is open from that store already.
  std::optional<CopyOffer> copyOffer() const;
  // Makes the copy the offer proposes; the next opening of the firm workspace opens the copy.
  // Answers how many matters were copied and the message (copiedMessage). Throws StoreError
  // (nothing kept in the shared store). One copy at a time: a second while one runs is refused
  // with OperationError (conflict).
  struct StoreCopied {
    std::int64_t matters = 0;
    std::string message;
  };
  StoreCopied copyToStore();
  // How far the copy running now has come: {running, done, total} matters.
  struct CopyProgress {
    bool running = false;
    std::int64_t done = 0;
    std::int64_t total = 0;
  };
  CopyProgress copyProgress() const;

  // Where exports are saved and how a saved file is shown, in place of the environment's (the
  // desktop shell plugs its reveal in).
  void setSaveServices(deliverables::SaveServices services);
  // Saves the matter's bundle (built from the matter as stored when the export starts) into the
  // deliverables folder, then records the export on the matter as stored at that moment. A
  // failure to build or save throws and records nothing.
  ExportOutcome onExport(const std::string& matterId);
  // Writes the matter's letter of `kind` signed by `by` (blank: the workspace's signer), saved
  // into the deliverables folder, attached and recorded (service::writeLetter); the toast reads
  // "Saved <file name>".
  // The open workspace's letter settings, and an edit of them (service::updateLetterSettings).
  deliverables::LetterSettings letterSettings() const;
  deliverables::LetterSettings onSaveLetterSettings(
      const std::function<deliverables::LetterSettings(deliverables::LetterSettings)>& change);
  ExportOutcome onWriteLetter(const std::string& matterId, deliverables::LetterKind kind,
                              const std::string& by);
  // The open workspace's intake-line address, and a change of it (service::saveLineAddress).
  LineAddress lineAddress() const;
  LineAddress onSaveLineAddress(std::string_view url);
  // Saves the all-matters bundle of the open workspace; no busy marker, no timeline entry.
  ExportOutcome onExportAll();
  // "Add to calendar" on one deadline, and "Export the docket" of the open workspace's open
  // matters (service::saveDeadlineCalendar, saveDocketCalendar); the toast reads "Saved <file>".
  ExportOutcome onAddToCalendar(const std::string& matterId, const std::string& deadlineId);
  ExportOutcome onExportDocket();
  // The open workspace's docket rows that `filter` admits (app/docket_view), and the practice
  // areas its matters carry.
  DocketSource docket(const workspace::DocketFilter& filter) const;
  // The morning list since the opening before this one (service::morningList), the urgent
  // matters not announced before (given now, once) and the firm's hours it marks calls by.
  MorningOutcome morningList();
  FirmHours firmHours() const;
  FirmHours saveFirmHours(const FirmHours& hours);
  std::vector<std::string> areasInUse() const;

  bool tourSeen() const;
  bool markTourSeen() const;
  // Forgets that the tour was seen, so that it shows again.
  bool resetTour() const;

  // From now on, the day's first change to a workspace starts its automatic backup (the window
  // and browser mode; see rolling_backups.hpp).
  void keepAutomaticBackups();
  // Until the automatic backups asked for have finished (tests, closing).
  void waitForBackups();
  // A failed automatic backup's toast not yet shown, once.
  std::optional<std::string> takeBackupToast();
  // Where backups go, the last one taken and the failure since, for Settings.
  struct BackupView {
    std::string folder;
    service::BackupRecord record;
    std::optional<std::string> problem;  // the line an opening shows
  };
  BackupView backups() const;
  // "Back up now": a backup of the open workspace into the backups folder, remembered.
  service::BackupDone onBackupNow();
  // "Restore…": the backup `name` of the backups folder restored over the open workspace, whose
  // file is kept beside it first; the workspace is opened again by the page after it.
  service::RestoreDone onRestore(const std::string& name);

  // Runs after an opening sequence has loaded and before it looks at the choice again. Lets a
  // test switch the workspace at exactly that moment.
  void setAfterLoadHook(std::function<void(workspace::Workspace)> hook) {
    afterLoad_ = std::move(hook);
  }

 private:
  struct Handle;
  std::shared_ptr<Handle> handle(workspace::Workspace ws) const;
  workspace::Workspace currentWorkspace() const;
  template <typename F>
  auto withStore(workspace::Workspace ws, F&& fn) const;
  // withStore for the app service: each access takes the workspace's write lock on its own.
  StoreAccess accessTo(workspace::Workspace ws) const;
  // After a change to `ws` was stored.
  void changed(workspace::Workspace ws);
  // What only reads: the workspace's reading store (see Handle), never behind a waiting write.
  template <typename F>
  auto withReader(workspace::Workspace ws, F&& fn) const;
  StoreAccess readAccessTo(workspace::Workspace ws) const;

  workspace::Locations where_;
  // Lock order: a workspace's write lock (Handle::lock, taken by withStore) before mu_, never
  // the other way round, and one workspace's write lock at a time. mu_ guards the members below
  // and is held only for short reads and writes of them, never across a store operation's wait;
  // handle() takes it alone, before the write lock it hands out.
  mutable std::mutex mu_;
  mutable std::map<workspace::Workspace, std::shared_ptr<Handle>> handles_;
  std::uint64_t generation_ = 0;
  bool ready_ = false;
  std::optional<workspace::Workspace> open_;
  Firm firm_;
  NewMarks newMarks_;
  Busy busy_ = Busy::none;
  std::optional<std::string> since_;
  // What `lastOpened` said before this opening stamped it: where the morning list starts.
  std::optional<std::string> openedAfter_;
  std::optional<LastPull> lastPull_;
  CopyProgress copying_;
  bool pulling_ = false;
  std::function<void(workspace::Workspace)> afterLoad_;
  Environment env_;  // its save services guarded by mu_
  // Last, so that it stops (letting a running backup finish) before the rest goes.
  std::unique_ptr<service::AutomaticBackups> automatic_;
};

}  // namespace ordovan::app
