#include "app/controller.hpp"

#include <algorithm>
#include <string_view>
#include <utility>

#include "app/audit.hpp"
#include "app/docket.hpp"
#include "app/export.hpp"
#include "app/identity.hpp"
#include "app/letters.hpp"
#include "app/matter_changes.hpp"
#include "app/person.hpp"
#include "app/store_settings.hpp"
#include "records/tables.hpp"
#include "workspace/numbering.hpp"
#include "workspace/pull.hpp"
#include "workspace/settings_store.hpp"
#include "workspace/store_choice.hpp"

namespace ordovan::app {

using workspace::Workspace;
using workspace::WorkspaceStore;

using service::plainNamed;

namespace {

constexpr const char* kLastOpenedKey = "lastOpened";

// Runs its action when the scope ends, however it ends: a busy marker is cleared after a failed
// operation too.
template <typename F>
struct AtScopeEnd {
  F action;
  ~AtScopeEnd() { action(); }
};
// Spelled out for compilers without class template argument deduction for aggregates (clang 14,
// which the fuzz build uses).
template <typename F>
AtScopeEnd(F) -> AtScopeEnd<F>;

// Where the workspace is kept and the calls its pulls kept aside, for the header and Settings.
void describeStore(const WorkspaceStore& store, WorkspaceState& state) {
  state.sharedStore = store.shared();
  state.storeLocation = store.location();
  state.setAside = workspace::setAsideCalls(store);
}

[[noreturn]] void noMatter(const std::string& id) {
  throw OperationError(OperationError::Kind::notFound, "No matter with the id " + id + ".");
}

}  // namespace

struct Controller::Handle {
  // One store operation at a time: the workspace's write lock. Taken before Controller::mu_
  // (see its declaration), never while holding it.
  std::mutex lock;
  std::optional<WorkspaceStore> store;
  // The firm store chosen when `store` was opened: an opening after Settings chose another one
  // opens that one instead.
  std::optional<std::string> address;

  // What only reads goes through a store of its own on its own connection, behind a lock of its
  // own: a write waiting for another process or workstation never holds up the list, a search or
  // a matter's page, which read what is committed. Taken alone, or after `lock`, never before it.
  std::mutex readLock;
  std::optional<WorkspaceStore> reader;
  // Set when `store` is opened: the reads go to the store the writes go to.
  bool opened = false;
  std::optional<std::string> readAddress;

  // Closes both stores, `lock` held: the next access opens them anew.
  void close() {
    store.reset();
    std::lock_guard<std::mutex> r(readLock);
    reader.reset();
    opened = false;
  }
};

Controller::Controller(workspace::Locations where, Environment env)
    : where_(std::move(where)), firm_(defaultFirmProfile()), env_(std::move(env)) {
  if (env_.person.empty()) env_.person = savedPerson(where_).value_or(std::string());
}

std::string Controller::person() const {
  std::lock_guard<std::mutex> g(mu_);
  return env_.person;
}

std::string Controller::suggestedPerson() const {
  return accountName();
}

std::string Controller::onSavePerson(const std::string& name) {
  const std::string clean = cleanPersonName(name);
  if (clean.empty()) throw OperationError(OperationError::Kind::invalid, "Your name is needed.");
  savePerson(where_, clean);
  std::lock_guard<std::mutex> g(mu_);
  env_.person = clean;
  return clean;
}

std::vector<AuditEntry> Controller::history(const std::string& matterId) const {
  return service::auditTrail(accessTo(currentWorkspace()), matterId);
}

Environment Controller::environment() const {
  std::lock_guard<std::mutex> g(mu_);
  return env_;
}

Controller::~Controller() = default;

std::shared_ptr<Controller::Handle> Controller::handle(Workspace ws) const {
  std::lock_guard<std::mutex> g(mu_);
  auto& h = handles_[ws];
  if (!h) h = std::make_shared<Handle>();
  return h;
}

template <typename F>
auto Controller::withStore(Workspace ws, F&& fn) const {
  const std::shared_ptr<Handle> h = handle(ws);
  std::lock_guard<std::mutex> g(h->lock);
  if (!h->store) {
    h->address = ws == Workspace::firm ? workspace::chosenFirmStore(where_).address : std::nullopt;
    h->store.emplace(WorkspaceStore::open(where_, ws, env_.vault));
    std::lock_guard<std::mutex> r(h->readLock);
    h->reader.reset();
    h->opened = true;
    h->readAddress = h->address;
  }
  return fn(*h->store);
}

template <typename F>
auto Controller::withReader(Workspace ws, F&& fn) const {
  const std::shared_ptr<Handle> h = handle(ws);
  bool opened = false;
  {
    std::lock_guard<std::mutex> r(h->readLock);
    opened = h->opened;
  }
  // The first access opens (and brings up to date) the store through the write lock.
  if (!opened) withStore(ws, [](WorkspaceStore&) {});
  std::lock_guard<std::mutex> r(h->readLock);
  if (!h->reader) {
    if (h->readAddress) {
      workspace::Locations at = where_;
      at.firmStore = h->readAddress;
      h->reader.emplace(WorkspaceStore::open(at, ws, env_.vault));
    } else {
      h->reader.emplace(WorkspaceStore::openLocal(where_, ws, env_.vault));
    }
  }
  return fn(*h->reader);
}

StoreAccess Controller::readAccessTo(Workspace ws) const {
  return [this, ws](const std::function<void(WorkspaceStore&)>& body) {
    withReader(ws, [&](WorkspaceStore& store) { body(store); });
  };
}

StoreAccess Controller::accessTo(Workspace ws) const {
  return [this, ws](const std::function<void(WorkspaceStore&)>& body) {
    withStore(ws, [&](WorkspaceStore& store) { body(store); });
  };
}

Workspace Controller::chooseAtStart(bool sampleFragment) const {
  if (sampleFragment) return Workspace::sample;
  return service::rememberedWorkspace(where_);
}

std::optional<WorkspaceState> Controller::open(Workspace ws,
                                               const std::optional<std::string>& selected) {
  std::uint64_t generation = 0;
  {
    std::lock_guard<std::mutex> g(mu_);
    generation = ++generation_;
  }
  // A failure to remember the choice is ignored. An unchanged choice is not written again: the
  // rewrite waits for the disk on every opening.
  const workspace::SettingsStore settings(where_.settings());
  const std::string_view name = workspace::workspaceName(ws);
  if (settings.get(workspace::kWorkspaceSettingKey) != name)
    settings.set(workspace::kWorkspaceSettingKey, name);

  // A firm store chosen in Settings since the last opening takes effect now, at an opening the
  // user asked for, never under a screen that is in use.
  if (ws == Workspace::firm) {
    const std::shared_ptr<Handle> h = handle(ws);
    std::lock_guard<std::mutex> g(h->lock);
    if (h->store && h->address != workspace::chosenFirmStore(where_).address) h->close();
  }

  // Only the first rows, the selected one and the counts are read: the rail asks for the rest
  // of the list as it scrolls.
  WorkspaceState state;
  state.ws = ws;
  withStore(ws, [&](WorkspaceStore& store) {
    state.firm = workspace::prepareWorkspace(store);
    describeStore(store, state);
    state.lineUrl = lineAddressOf(store).url;
    std::optional<std::string> lastOpened;
    if (auto meta = store.getMeta(kLastOpenedKey); meta && meta->is_string())
      lastOpened = meta->get<std::string>();
    state.newMarks = NewMarks::atOpening(store, lastOpened);
    const MarkLayout marks = markLayout(store, {}, state.newMarks);
    ListPage first = app::listPage(store, {}, marks, 0, kFirstRows);
    state.count = first.count;
    state.firstRows = std::move(first.rows);
    state.areas = store.areasInUse();
    std::optional<workspace::MatterSummary> chosen;
    if (selected) chosen = store.summary(*selected);
    if (!chosen) {
      // The newest by createdAt, whether or not it is marked New; among equal times the first
      // in list order.
      const std::vector<std::string> newest = store.newestIds();
      const auto marked = std::find_if(newest.begin(), newest.end(), [&](const std::string& id) {
        return state.newMarks.has(id);
      });
      if (marked != newest.end())
        chosen = store.summary(*marked);
      else if (!newest.empty())
        chosen = store.summary(newest.front());
    }
    if (!chosen) return;
    state.selected = chosen->id;
    const bool shown = std::any_of(state.firstRows.begin(), state.firstRows.end(),
                                   [&](const auto& s) { return s.id == chosen->id; });
    if (!shown)
      if (auto index = listIndex(store, {}, marks, *chosen))
        state.selectedRow = PlacedRow{*index, *chosen};
  });
  if (afterLoad_) afterLoad_(ws);

  const bool kept = withStore(ws, [&](WorkspaceStore& store) {
    {
      std::lock_guard<std::mutex> g(mu_);
      if (generation != generation_) return false;
    }
    std::optional<std::string> before;
    if (auto last = store.getMeta(kLastOpenedKey); last && last->is_string())
      before = last->get<std::string>();
    // A workspace that cannot be written (a full disk) still opens: the next opening marks New
    // against the last stamp that was written.
    try {
      store.setMeta(kLastOpenedKey, Json(env_.nowInstant()));
    } catch (const workspace::StoreError&) {
    }
    std::lock_guard<std::mutex> g(mu_);
    if (generation != generation_) return false;
    openedAfter_ = before;
    open_ = ws;
    firm_ = state.firm;
    newMarks_ = state.newMarks;
    since_.reset();
    lastPull_.reset();
    ready_ = true;
    state.pullDue = workspace::pullConfigured(ws, state.firm);
    state.backupProblem = service::backupProblemLine(env_, service::backupRecord(where_, ws));
    state.busy = busy_ == Busy::none && state.pullDue ? Busy::pull : busy_;
    return true;
  });
  if (!kept) return std::nullopt;
  return state;
}

Workspace Controller::currentWorkspace() const {
  std::lock_guard<std::mutex> g(mu_);
  if (!open_) throw OperationError(OperationError::Kind::conflict, "No workspace is open yet.");
  return *open_;
}

bool Controller::ready() const {
  std::lock_guard<std::mutex> g(mu_);
  return ready_;
}

Firm Controller::firm() const {
  currentWorkspace();
  std::lock_guard<std::mutex> g(mu_);
  return firm_;
}

Busy Controller::busy() const {
  std::lock_guard<std::mutex> g(mu_);
  return busy_;
}

bool Controller::markedNew(const std::string& id) const {
  std::lock_guard<std::mutex> g(mu_);
  return newMarks_.has(id);
}

WorkspaceState Controller::current() const {
  const Workspace ws = currentWorkspace();
  WorkspaceState state;
  {
    std::lock_guard<std::mutex> g(mu_);
    state.ws = ws;
    state.firm = firm_;
    state.newMarks = newMarks_;
    state.busy = busy_;
    state.since = since_;
    state.lastPull = lastPull_;
  }
  withReader(ws, [&](WorkspaceStore& store) {
    describeStore(store, state);
    ListPage first = app::listPage(store, {}, state.newMarks, 0, kFirstRows);
    state.count = first.count;
    state.firstRows = std::move(first.rows);
    state.areas = store.areasInUse();
    state.lineUrl = lineAddressOf(store).url;
  });
  return state;
}

std::optional<Matter> Controller::matter(const std::string& id) const {
  return service::findMatter(readAccessTo(currentWorkspace()), id, service::MatterName::id);
}

std::optional<workspace::Blob> Controller::blob(const std::string& key) const {
  return withReader(currentWorkspace(), [&](WorkspaceStore& store) { return store.getBlob(key); });
}

std::optional<Controller::BlobReading> Controller::readBlob(const std::string& key) const {
  const Workspace ws = currentWorkspace();
  auto info = withReader(ws, [&](WorkspaceStore& store) { return store.blobInfo(key); });
  if (!info) return std::nullopt;
  BlobReading reading;
  reading.info = std::move(*info);
  reading.read = [this, ws, key](std::int64_t from, std::optional<std::int64_t> count,
                                 const workspace::BlobSink& sink) {
    withReader(ws, [&](WorkspaceStore& store) { store.readBlob(key, from, count, sink); });
  };
  return reading;
}

std::optional<std::string> Controller::recordingSource(const Matter& m) const {
  const auto doc = std::find_if(m.documents.begin(), m.documents.end(),
                                [](const MatterDocument& d) { return d.kind == "recording"; });
  if (doc == m.documents.end()) return std::nullopt;
  const Workspace ws = currentWorkspace();
  if (!withReader(ws, [&](WorkspaceStore& store) { return store.blobInfo(doc->blobKey); }))
    return std::nullopt;
  return doc->blobKey;
}

std::string Controller::nextMatterNumber() const {
  const int year = env_.localYear();
  auto numbers = withReader(currentWorkspace(),
                            [&](WorkspaceStore& store) { return store.matterNumbersOfYear(year); });
  return workspace::nextMatterNo(numbers, year);
}

std::string Controller::changeMark() const {
  return std::to_string(
      withStore(currentWorkspace(), [](WorkspaceStore& store) { return store.changeMark(); }));
}

Controller::SearchView Controller::search(const workspace::SearchQuery& query) const {
  SearchView view;
  view.result = service::search(readAccessTo(currentWorkspace()), query);
  std::lock_guard<std::mutex> g(mu_);
  view.newMarks = newMarks_;
  view.firm = firm_;
  return view;
}

Controller::PageView Controller::listPage(const workspace::ListFilter& filter, std::int64_t offset,
                                          std::int64_t limit) const {
  const Workspace ws = currentWorkspace();
  PageView view;
  {
    std::lock_guard<std::mutex> g(mu_);
    view.newMarks = newMarks_;
    view.firm = firm_;
  }
  view.page = withReader(ws, [&](WorkspaceStore& store) {
    return app::listPage(store, filter, view.newMarks, offset, limit);
  });
  return view;
}

service::IntakeReport Controller::report(const service::ReportPeriod& period) const {
  const Workspace ws = currentWorkspace();
  return service::report(environment(), accessTo(ws), firm(), period);
}

Controller::ReportListView Controller::reportMatters(const service::ReportPeriod& period,
                                                     const std::string& chart,
                                                     const std::string& key) const {
  const Workspace ws = currentWorkspace();
  ReportListView view;
  view.firm = firm();
  view.list = service::reportMatters(environment(), accessTo(ws), view.firm, period, chart, key,
                                     service::kReportListRows);
  std::lock_guard<std::mutex> g(mu_);
  view.newMarks = newMarks_;
  return view;
}

NameCheck Controller::checkName(const std::string& name, const std::optional<std::string>& phone,
                                const std::optional<std::string>& email) const {
  return withReader(currentWorkspace(), [&](WorkspaceStore& store) {
    return app::checkName(store, name, phone, email);
  });
}

BuiltCall Controller::addCall(HandAddedCall call, std::optional<FileUpload> upload) {
  const std::optional<FileUpload> recording = plainNamed(std::move(upload));
  const Workspace ws = currentWorkspace();
  Firm firm;
  std::vector<std::string> marks;
  {
    std::lock_guard<std::mutex> g(mu_);
    firm = firm_;
    marks = newMarks_.ids();
  }
  // The call is read before the workspace is taken: requests for other matters do not wait
  // behind the analysis, only behind the few decisions that need the stored matters.
  BuiltCall built =
      service::addCall(environment(), accessTo(ws), std::move(call), firm, marks, recording);
  changed(ws);
  std::lock_guard<std::mutex> g(mu_);
  if (open_ == ws) newMarks_.add(built.matter.id);
  return built;
}

Matter Controller::onBuilt(Matter m, std::optional<FileUpload> upload) {
  const std::optional<FileUpload> recording = plainNamed(std::move(upload));
  const Workspace ws = currentWorkspace();
  Matter stored = withStore(ws, [&](WorkspaceStore& store) {
    const Environment env = environment();
    workspace::AuditScope audited(store, env.auditNote("add"));
    for (TimelineEntry& entry : m.timeline) entry.by = env.namedPerson();
    return storeBuiltMatter(store, std::move(m), recording, env.nowInstant());
  });
  changed(ws);
  std::lock_guard<std::mutex> g(mu_);
  if (open_ == ws) newMarks_.add(stored.id);
  return stored;
}

Outcome Controller::onAttach(const std::string& matterId, FileUpload upload) {
  const FileUpload file = plainNamed(std::move(upload));
  const Workspace ws = currentWorkspace();
  Matter m = service::attachDocument(environment(), accessTo(ws), matterId, file);
  changed(ws);
  return Outcome{std::move(m), "Attached " + file.name, std::nullopt};
}

Outcome Controller::onResolve(const std::string& matterId, const std::string& flagId,
                              const std::string& state, const std::string& note) {
  const Workspace ws = currentWorkspace();
  Matter m = service::resolveFlag(environment(), accessTo(ws), matterId, flagId, state, note);
  changed(ws);
  UndoToken undo{m.timeline.back().id, std::nullopt};
  return Outcome{std::move(m), state == "cleared" ? "Flag cleared" : "Conflict confirmed",
                 std::move(undo)};
}

Outcome Controller::onComplete(const std::string& matterId) {
  const Workspace ws = currentWorkspace();
  {
    std::lock_guard<std::mutex> g(mu_);
    busy_ = Busy::complete;
  }
  const AtScopeEnd clearBusy{[this] {
    std::lock_guard<std::mutex> g(mu_);
    busy_ = Busy::none;
  }};
  Matter m = service::completeIntake(environment(), accessTo(ws), ws, matterId);
  changed(ws);
  return Outcome{std::move(m), "Intake complete", std::nullopt};
}

Outcome Controller::onStatus(const std::string& matterId, const std::string& status) {
  const Workspace ws = currentWorkspace();
  const StoreAccess access = accessTo(ws);
  // The status it replaces is read just before; a change made in between by another desk only
  // makes the undo refuse, since the entry it names is then no longer the last.
  const auto before =
      service::inStore(access, [&](WorkspaceStore& store) { return store.summary(matterId); });
  Matter m = service::changeStatus(environment(), access, matterId, status);
  changed(ws);
  UndoToken undo{m.timeline.back().id, before ? std::optional(before->status) : std::nullopt};
  std::string toast = "Status: ";
  toast.append(statusLabel(m.status));
  return Outcome{std::move(m), std::move(toast), std::move(undo)};
}

Outcome Controller::onUndo(const std::string& matterId, const UndoToken& token) {
  const Workspace ws = currentWorkspace();
  Matter m = service::undoChange(environment(), accessTo(ws), matterId, token.entryId,
                                 token.previousStatus);
  changed(ws);
  return Outcome{std::move(m), "Undone", std::nullopt};
}

Firm Controller::onSave(Firm firm, bool keepSecret) {
  const Workspace ws = currentWorkspace();
  Firm fallback;
  {
    std::lock_guard<std::mutex> g(mu_);
    fallback = firm_;
  }
  Firm saved = service::updateFirmProfile(accessTo(ws), fallback, [&](const Firm& stored) {
    Firm next = firm;
    // The id ties every matter to its firm: a profile sent with another id would leave the
    // workspace's matters out of its own all-matters bundle.
    next.id = stored.id;
    if (keepSecret && next.intakeLine && next.intakeLine->secret.empty() && stored.intakeLine)
      next.intakeLine->secret = stored.intakeLine->secret;
    return next;
  });
  changed(ws);
  std::lock_guard<std::mutex> g(mu_);
  if (open_ == ws) firm_ = saved;
  return saved;
}

Json Controller::onUpgradeStore() {
  const std::shared_ptr<Handle> h = handle(Workspace::firm);
  std::lock_guard<std::mutex> g(h->lock);
  Json done = upgradeFirmStore(where_, env_.vault);
  h->close();
  return done;
}

PullOutcome Controller::pull() {
  const Workspace ws = currentWorkspace();
  Firm firm;
  bool start = false;
  {
    std::lock_guard<std::mutex> g(mu_);
    firm = firm_;
    start = workspace::pullConfigured(ws, firm) && !pulling_;
    if (start) {
      pulling_ = true;
      busy_ = Busy::pull;
    }
  }
  // Nothing to ask (not connected), or a pull already out, whose marker the answer shows.
  if (!start) return PullOutcome{current(), std::nullopt, std::nullopt};
  // Waits for the service without holding the workspace (see service::pull).
  const workspace::PullResult result = service::pull(environment(), accessTo(ws), ws, firm);
  if (!result.added.empty()) changed(ws);
  PullOutcome out;
  {
    std::lock_guard<std::mutex> g(mu_);
    pulling_ = false;
    busy_ = Busy::none;
    // A pull that finishes after a switch to the other workspace leaves its matters stored there
    // and the marks and message of the workspace now open alone.
    if (open_ == ws) lastPull_ = LastPull{result.failure, result.toast};
    if (!result.added.empty() && open_ == ws) {
      for (const Matter& m : result.added) newMarks_.add(m.id);
      since_ = result.sinceMessage;
      out.selected = result.added.back().id;
    }
  }
  out.toast = result.toast;
  out.state = current();
  return out;
}

PullOutcome Controller::retrySetAside() {
  const Workspace ws = currentWorkspace();
  Firm firm;
  {
    std::lock_guard<std::mutex> g(mu_);
    firm = firm_;
  }
  const workspace::PullResult result = service::retrySetAside(env_, accessTo(ws), firm);
  PullOutcome out;
  {
    std::lock_guard<std::mutex> g(mu_);
    if (!result.added.empty() && open_ == ws) {
      for (const Matter& m : result.added) newMarks_.add(m.id);
      out.selected = result.added.back().id;
    }
  }
  out.toast = result.toast ? *result.toast : workspace::retriedMessage(result);
  out.state = current();
  return out;
}

std::optional<CopyOffer> Controller::copyOffer() const {
  {
    const std::shared_ptr<Handle> h = handle(Workspace::firm);
    std::lock_guard<std::mutex> g(h->lock);
    const std::optional<std::string> chosen = workspace::chosenFirmStore(where_).address;
    if (!chosen || (h->store && h->address == chosen)) return std::nullopt;
  }
  return copyOfferFor(where_, env_.vault);
}

Controller::StoreCopied Controller::copyToStore() {
  {
    std::lock_guard<std::mutex> g(mu_);
    if (copying_.running)
      throw OperationError(OperationError::Kind::conflict, "A copy is running already.");
    copying_ = CopyProgress{true, 0, 0};
  }
  const AtScopeEnd done{[this] {
    std::lock_guard<std::mutex> g(mu_);
    copying_.running = false;
  }};
  // The firm workspace's handle is held throughout: nothing opens the shared store half-copied,
  // and the next opening opens the copy.
  const std::shared_ptr<Handle> h = handle(Workspace::firm);
  std::lock_guard<std::mutex> g(h->lock);
  const CopiedToStore copied =
      copyToChosenStore(env_, where_, [this](std::int64_t doneNow, std::int64_t total) {
        std::lock_guard<std::mutex> progress(mu_);
        copying_.done = doneNow;
        copying_.total = total;
      });
  h->store.reset();
  return StoreCopied{copied.matters, copied.message};
}

Controller::CopyProgress Controller::copyProgress() const {
  std::lock_guard<std::mutex> g(mu_);
  return copying_;
}

void Controller::setSaveServices(deliverables::SaveServices services) {
  std::lock_guard<std::mutex> g(mu_);
  env_.save = std::move(services);
}

ExportOutcome Controller::onExport(const std::string& matterId) {
  const Workspace ws = currentWorkspace();
  Firm firm;
  Environment env;
  {
    std::lock_guard<std::mutex> g(mu_);
    busy_ = Busy::exportBundle;
    firm = firm_;
    env = env_;
  }
  const AtScopeEnd clearBusy{[this] {
    std::lock_guard<std::mutex> g(mu_);
    busy_ = Busy::none;
  }};
  auto saved = service::exportMatter(env, accessTo(ws), matterId, service::MatterName::id, firm);
  if (!saved || !saved->matter) noMatter(matterId);
  changed(ws);
  return ExportOutcome{std::move(saved->matter), saved->path, savedToast(saved->path)};
}

LineAddress Controller::lineAddress() const {
  return service::lineAddress(accessTo(currentWorkspace()));
}

LineAddress Controller::onSaveLineAddress(std::string_view url) {
  const Workspace ws = currentWorkspace();
  return service::saveLineAddress(accessTo(ws), ws, url);
}

deliverables::LetterSettings Controller::letterSettings() const {
  return service::letterSettings(readAccessTo(currentWorkspace()));
}

deliverables::LetterSettings Controller::onSaveLetterSettings(
    const std::function<deliverables::LetterSettings(deliverables::LetterSettings)>& change) {
  const Workspace ws = currentWorkspace();
  deliverables::LetterSettings saved = service::updateLetterSettings(accessTo(ws), change);
  changed(ws);
  return saved;
}

ExportOutcome Controller::onWriteLetter(const std::string& matterId, deliverables::LetterKind kind,
                                        const std::string& by) {
  Firm firm;
  Environment env;
  {
    std::lock_guard<std::mutex> g(mu_);
    firm = firm_;
    env = env_;
  }
  const Workspace ws = currentWorkspace();
  auto written =
      service::writeLetter(env, accessTo(ws), matterId, service::MatterName::id, firm, kind, by);
  if (!written) noMatter(matterId);
  changed(ws);
  return ExportOutcome{std::move(written->matter), written->path, savedToast(written->path)};
}

ExportOutcome Controller::onExportAll() {
  const Workspace ws = currentWorkspace();
  Firm firm;
  Environment env;
  {
    std::lock_guard<std::mutex> g(mu_);
    firm = firm_;
    env = env_;
  }
  // One matter is read at a time, each under the lock, as the bundle reaches it. The bundle
  // holds the firm's own matters; the toast counts what it holds, and a bundle that would hold
  // none of the workspace's matters is a failure, not an empty success.
  const AllMattersSaved saved = service::exportAllMatters(
      env, accessTo(ws), firm, [&](const deliverables::AllMattersWritten& w) {
        if (w.held == 0 && w.seen > 0)
          throw OperationError(
              OperationError::Kind::conflict,
              "None of this workspace's matters belong to the firm profile " + firm.id + ".");
      });
  return ExportOutcome{std::nullopt, saved.path, exportedToast(saved.written.held)};
}

ExportOutcome Controller::onAddToCalendar(const std::string& matterId,
                                          const std::string& deadlineId) {
  Environment env;
  {
    std::lock_guard<std::mutex> g(mu_);
    env = env_;
  }
  const auto saved = service::saveDeadlineCalendar(env, accessTo(currentWorkspace()), matterId,
                                                   service::MatterName::id, deadlineId);
  if (!saved) noMatter(matterId);
  return ExportOutcome{std::nullopt, saved->path, savedToast(saved->path)};
}

ExportOutcome Controller::onExportDocket() {
  Firm firm;
  Environment env;
  {
    std::lock_guard<std::mutex> g(mu_);
    firm = firm_;
    env = env_;
  }
  const auto saved = service::saveDocketCalendar(env, accessTo(currentWorkspace()), firm);
  return ExportOutcome{std::nullopt, saved.path, savedToast(saved.path)};
}

MorningOutcome Controller::morningList() {
  const Workspace ws = currentWorkspace();
  Firm firm;
  Environment env;
  std::optional<std::string> since;
  {
    std::lock_guard<std::mutex> g(mu_);
    firm = firm_;
    env = env_;
    since = openedAfter_;
  }
  MorningOutcome out;
  out.list = service::morningList(env, accessTo(ws), firm, since);
  out.notices = service::takeUrgentNotices(accessTo(ws), out.list);
  if (!out.notices.empty()) changed(ws);
  out.hours = service::firmHours(accessTo(ws));
  return out;
}

FirmHours Controller::firmHours() const {
  return service::firmHours(accessTo(currentWorkspace()));
}

FirmHours Controller::saveFirmHours(const FirmHours& hours) {
  const Workspace ws = currentWorkspace();
  const FirmHours saved = service::saveFirmHours(accessTo(ws), hours);
  changed(ws);
  return saved;
}

DocketSource Controller::docket(const workspace::DocketFilter& filter) const {
  return storeDocket(accessTo(currentWorkspace()), filter);
}

std::vector<std::string> Controller::areasInUse() const {
  std::vector<std::string> out;
  accessTo(currentWorkspace())([&](WorkspaceStore& store) { out = store.areasInUse(); });
  return out;
}

void Controller::changed(Workspace ws) {
  if (automatic_) automatic_->changed(ws);
}

void Controller::keepAutomaticBackups() {
  if (!automatic_) automatic_ = std::make_unique<service::AutomaticBackups>(where_, environment());
}

void Controller::waitForBackups() {
  if (automatic_) automatic_->wait();
}

std::optional<std::string> Controller::takeBackupToast() {
  if (!automatic_) return std::nullopt;
  return automatic_->takeToast();
}

Controller::BackupView Controller::backups() const {
  const Workspace ws = currentWorkspace();
  BackupView view;
  view.folder = service::backupsFolder(where_).string();
  view.record = service::backupRecord(where_, ws);
  view.problem = service::backupProblemLine(env_, view.record);
  return view;
}

service::BackupDone Controller::onBackupNow() {
  const Workspace ws = currentWorkspace();
  return service::backupWorkspace(environment(), where_, ws, std::nullopt);
}

service::RestoreDone Controller::onRestore(const std::string& name) {
  const Workspace ws = currentWorkspace();
  // Only a backup of the folder Settings shows, by its plain name: the page names no path.
  const bool plain = !name.empty() && name.front() != '.' &&
                     name.find_first_of(std::string_view("/\\\0", 3)) == std::string::npos;
  const std::filesystem::path file = service::backupsFolder(where_) / name;
  std::error_code ec;
  if (!plain || !std::filesystem::is_regular_file(file, ec))
    throw OperationError(OperationError::Kind::notFound,
                         "There is no backup named " + name + " in the backups folder.");
  const std::shared_ptr<Handle> h = handle(ws);
  // Held throughout, so that none of this window's requests writes between the copy of the
  // workspace as it was and the restore over it.
  std::lock_guard<std::mutex> g(h->lock);
  if (ws == Workspace::firm && workspace::chosenFirmStore(where_).address)
    throw OperationError(OperationError::Kind::invalid,
                         "The firm workspace is kept in a shared database, which is restored into "
                         "only while it is empty: run ordovan restore with --to there.");
  service::RestoreRequest request;
  request.backup = file;
  request.workspace = ws;
  request.replace = true;
  // The stores are opened anew after: the restore rewrote the tables under their connections.
  h->close();
  return service::restoreWorkspace(environment(), where_, request);
}

bool Controller::tourSeen() const {
  const workspace::SettingsStore settings(where_.settings());
  return settings.get(workspace::kTourSettingKey) == std::optional<std::string>("done");
}

bool Controller::markTourSeen() const {
  return workspace::SettingsStore(where_.settings()).set(workspace::kTourSettingKey, "done");
}

bool Controller::resetTour() const {
  return workspace::SettingsStore(where_.settings()).remove(workspace::kTourSettingKey);
}

}  // namespace ordovan::app
