// The workspace store: one database per workspace holding its matters (whole, as JSON, with a
// few listing columns beside each), its binary attachments and its metadata. Nothing is ever
// deleted. A workspace is an SQLite file on this computer, or, for a firm whose workstations
// share one, a PostgreSQL database: the same statements, transactions and rules on both.
// Several processes write one workspace (the window, the command line, a pull, another
// workstation): every decision taken from stored state is read and written inside one write
// transaction taken up front, and unique indexes on the matter number and the intake id make a
// wrong decision impossible to store. Readers never wait for a writer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "analysis/conflicts.hpp"
#include "records/audit_trail.hpp"
#include "records/json.hpp"
#include "records/records.hpp"
#include "workspace/data_dir.hpp"
#include "workspace/secret_vault.hpp"

namespace ordovan::workspace {

namespace sql {
class Connection;
}

enum class Workspace { firm, sample };

std::string_view workspaceName(Workspace ws);                    // "firm" or "sample"
std::optional<Workspace> parseWorkspace(std::string_view name);  // exact names only
// "ordovan-firm.sqlite3" or "ordovan-sample.sqlite3".
std::string databaseFileName(Workspace ws);

// A failed open, write or read of the store, with the database's message.
struct StoreError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A file this build must not open as a workspace: one saved by a newer version, or one that is
// not an Ordovan workspace. Nothing was written to it.
struct ForeignStoreError : StoreError {
  using StoreError::StoreError;
};

// A shared store of an older version, which opening does not bring up to date: the workstations
// still on that version could no longer open it. `ordovan store upgrade`, or the window once the
// user agreed, upgrades it (SharedUpgrade::allow). Nothing was written.
struct OlderSharedStoreError : StoreError {
  using StoreError::StoreError;
};

// Whether an opening may bring an older shared store up to date. A file on this computer, or an
// empty database, is always made this version's.
enum class SharedUpgrade { refuse, allow };

inline constexpr const char* kNewerWorkspace =
    "This workspace was saved by a newer version of Ordovan.";
inline constexpr const char* kNotAWorkspace = "This file is not an Ordovan workspace: ";

// A profile the store refuses to save ("Unknown time zone: <name>").
struct ProfileError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// One stored binary object: its bytes and MIME type, and for a file the user picked its name
// and size.
struct Blob {
  std::string bytes;
  std::string type;
  std::optional<std::string> name;
  std::optional<std::int64_t> size;
  bool operator==(const Blob&) const = default;
};

// What is stored of a blob besides its bytes: as Blob, and how many bytes it holds.
struct BlobInfo {
  std::string type;
  std::optional<std::string> name;
  std::optional<std::int64_t> size;
  std::int64_t length = 0;
  bool operator==(const BlobInfo&) const = default;
};

// Blobs are stored in pieces of this many bytes (the last one shorter), so that a recording is
// written and read a piece at a time and never held whole.
inline constexpr std::size_t kBlobChunkBytes = std::size_t{1} << 20;

// Where a blob's bytes come from when it is stored: fills `into` with up to `room` bytes and
// returns how many it gave, 0 once all are given. It may throw; the blob is then not stored.
using BlobPieces = std::function<std::size_t(char* into, std::size_t room)>;
// Receives a blob's bytes piece by piece, in order.
using BlobSink = std::function<void(std::string_view)>;

// What a matter list shows, kept beside each matter's record and rewritten with it.
struct MatterSummary {
  std::string id;
  std::string no;
  std::string title;
  std::string status;
  std::string area;
  std::string createdAt;
  std::string updatedAt;
  int openFlags = 0;                          // conflict flags without a resolution
  bool urgent = false;                        // any escalation at level "urgent"
  std::optional<std::string> firstCallStart;  // the first intake's startedAt
  bool synthetic = false;
  bool operator==(const MatterSummary&) const = default;
};

MatterSummary summaryOf(const Matter& m);

// List order: newest `createdAt` first (text comparison); equal times keep their given order.
void sortNewestFirst(std::vector<MatterSummary>& list);
void sortNewestFirst(std::vector<Matter>& list);

// Who is writing and why, for the audit trail (audit_log.cpp): the instant, the person, the desk
// and the kind of change.
struct AuditNote {
  std::string at;
  std::string person;
  std::string desk;
  std::string change;
};

class WorkspaceStore;
struct ListFilter;    // workspace/store_pages.hpp
struct DocketFilter;  // workspace/store_docket.hpp
struct DocketRow;
struct SearchQuery;
struct SearchResult;
// workspace/search_index.hpp
SearchResult searchMatters(const WorkspaceStore& store, const SearchQuery& query);
struct ReportRange;  // workspace/store_reports.hpp
struct ReportCounts;
struct ReportQuery;
struct ReportMatter;
ReportCounts reportCounts(const WorkspaceStore& store, ReportRange range);
std::vector<ReportMatter> reportMatters(const WorkspaceStore& store, const ReportQuery& query);

class WorkspaceStore {
 public:
  // Opens the database file, creating it and its tables when missing and bringing an older
  // workspace up to date. A newer or foreign file is refused (ForeignStoreError) before anything
  // is written to it. The vault protects the intake-line secret of the stored firm profile.
  // Throws StoreError.
  WorkspaceStore(std::filesystem::path dbFile, Workspace ws, std::shared_ptr<SecretVault> vault);
  // The same over an open connection (a PostgreSQL database, see postgres_address.hpp).
  WorkspaceStore(std::unique_ptr<sql::Connection> db, Workspace ws,
                 std::shared_ptr<SecretVault> vault, SharedUpgrade upgrade = SharedUpgrade::refuse);
  ~WorkspaceStore();
  WorkspaceStore(WorkspaceStore&&) noexcept;
  WorkspaceStore& operator=(WorkspaceStore&&) noexcept;
  WorkspaceStore(const WorkspaceStore&) = delete;
  WorkspaceStore& operator=(const WorkspaceStore&) = delete;

  // The store of `ws` under the data directory (made private on the way), with the vault `vault`
  // makes keyed in the configuration directory; the firm workspace in the shared database of
  // the firm store chosen for `where` (chosenFirmStore: --store, $ORDOVAN_STORE, Settings) when
  // there is one.
  static WorkspaceStore open(const Locations& where, Workspace ws,
                             const VaultMaker& vault = makePlatformVault,
                             SharedUpgrade upgrade = SharedUpgrade::refuse);
  // The file of `ws` on this computer, whichever firm store is chosen.
  static WorkspaceStore openLocal(const Locations& where, Workspace ws,
                                  const VaultMaker& vault = makePlatformVault);

  Workspace workspace() const { return ws_; }
  // The database file, or the shared database's address (without its password).
  std::string location() const;
  // Whether the workspace lives in a shared PostgreSQL database.
  bool shared() const;
  // A number that moves whenever another handle (another process, another workstation) commits
  // a change to the store, and not with this handle's own writes: a window compares it now and
  // then to notice others' work without reopening.
  std::int64_t changeMark() const;

  // Every matter, ascending by id. Throws StoreError, or JsonError for a record that cannot be
  // read back.
  std::vector<Matter> matters() const;
  // The listing columns of every matter, ascending by id; no matter record is parsed.
  std::vector<MatterSummary> summaries() const;
  // The listing columns of one matter by id.
  std::optional<MatterSummary> summary(std::string_view id) const;
  // The qualification decision of the stored matter ("in", "refer" or "out"), from a table of
  // its own: no record is read.
  std::optional<std::string> decisionOf(std::string_view id) const;
  // One matter by id, or by number when no id matches (the first by id among equal numbers).
  std::optional<Matter> findMatter(std::string_view idOrNo) const;
  // The listing a page at a time (store_pages.cpp), newest first among the matters `filter`
  // admits: how many, rows [offset, offset + limit), how many come before `s`; the summaries of
  // the ids given that are stored; the ids created after an instant and those of the newest
  // time, ascending; the practice areas the matters carry; up to `limit` (id, createdAt) pairs of
  // every matter from the index alone, newest first, after the one given (from the newest); the
  // (id, createdAt) of the oldest matter created after an instant.
  std::int64_t countSummaries(const ListFilter& filter) const;
  std::vector<std::pair<std::string, std::string>> newestKeys(
      const std::optional<std::pair<std::string, std::string>>& after, std::int64_t limit) const;
  std::vector<MatterSummary> summaryPage(const ListFilter& filter, std::int64_t offset,
                                         std::int64_t limit) const;
  std::int64_t summariesBefore(const ListFilter& filter, const MatterSummary& s) const;
  std::vector<MatterSummary> summariesOf(const std::vector<std::string>& ids) const;
  std::vector<std::string> idsCreatedAfter(std::string_view instant) const;
  std::optional<std::pair<std::string, std::string>> oldestKeyAfter(std::string_view instant) const;
  std::vector<std::string> newestIds() const;
  std::vector<std::string> areasInUse() const;
  // The docket (store_docket.cpp), among the rows of matters on it that `filter` admits: how many
  // fall before each of `bounds` (ascending dates) and how many in all, then rows
  // [offset, offset + limit) in docket order.
  std::vector<std::int64_t> docketCounts(const DocketFilter& filter,
                                         const std::vector<std::string>& bounds) const;
  std::vector<DocketRow> docketPage(const DocketFilter& filter, std::int64_t offset,
                                    std::int64_t limit) const;

  // Runs `body` inside one write transaction, taken up front (BEGIN IMMEDIATE, waiting out the
  // other processes' writes), committed when it returns and rolled back when it throws. Every
  // write of the store called from `body` joins it, so whatever `body` reads is still true when
  // its result is written.
  template <typename F>
  decltype(auto) transact(F&& body) {
    Transaction tx(*this);
    if constexpr (std::is_void_v<decltype(body())>) {
      body();
      tx.commit();
    } else {
      decltype(auto) result = body();
      tx.commit();
      return result;
    }
  }

  // Up to `limit` matter ids greater than `after`, ascending (from the first when it is empty).
  std::vector<std::string> matterIdsAfter(const std::string& after, std::size_t limit) const;
  // The numbers of every stored matter.
  std::vector<std::string> matterNumbers() const;
  // What adding a call decides from, read from the store's own indexed tables, never from the
  // matter records: how many matters there are, the numbers issued in a year (every number
  // starting "OV-<year>-"), and each matter's parties with the keys the conflict check compares.
  std::int64_t matterCount() const;
  std::vector<std::string> matterNumbersOfYear(int year) const;
  // Visits each stored matter that has parties, one at a time. In list order: the matters whose
  // ids are in `newMarks` first, then the others; each part newest `createdAt` first, equal
  // times by id. Or ascending by id. Or ascending by id except the ids in `newMarks`, which
  // follow in the order given (the matters a pull has built so far, after those it found).
  enum class PartyOrder { list, byId, byIdThenMarks };
  void forEachIndexedMatter(PartyOrder order, const std::vector<std::string>& newMarks,
                            const std::function<void(const analysis::IndexedMatter&)>& visit) const;
  // forEachIndexedMatter, but only the matters that may hold a party matching one of `fresh` by
  // the conflict check's rules (analysis/conflict_lookup.hpp), looked up through the parties'
  // key indexes: the cost follows the matches, not the size of the workspace.
  void forEachCandidateMatter(
      PartyOrder order, const std::vector<std::string>& newMarks,
      const std::vector<analysis::IndexedParty>& fresh,
      const std::function<void(const analysis::IndexedMatter&)>& visit) const;
  // The two halves of forEachCandidateMatter: the ids of the matters it visits, in its order, and
  // the visit of the stored matters among `ids` that have parties, in the order given.
  std::vector<std::string> candidateMatterIds(
      PartyOrder order, const std::vector<std::string>& newMarks,
      const std::vector<analysis::IndexedParty>& fresh) const;
  void forEachIndexedMatterOf(
      const std::vector<std::string>& ids,
      const std::function<void(const analysis::IndexedMatter&)>& visit) const;
  // Whether an intake with this id is held by a stored matter.
  bool holdsIntake(std::string_view intakeId) const;
  // Whether a matter with this id is stored.
  bool holdsMatter(std::string_view id) const;

  // Adds a new matter: fails (StoreError) when its id, its number or one of its intake ids is
  // already stored, so nothing stored is ever replaced by a new call.
  void insertMatter(const Matter& m);
  // Adds the matter or replaces the one with the same id.
  void putMatter(const Matter& m);
  // All in one transaction, in list order: either every record is written or none is.
  void putMatters(const std::vector<Matter>& list);
  // putMatters and setMeta(flagKey, true) in one transaction, unless the flag is already true.
  // Returns whether it wrote. Two processes opening a fresh workspace at once seed it once.
  bool putMattersOnce(std::string_view flagKey, const std::vector<Matter>& list);
  // Reads the stored matter, applies `change` and writes the result, all in one write
  // transaction, so that a change never overwrites another made in between. Returns the written
  // matter, or nothing (and writes nothing) when no matter has that id.
  std::optional<Matter> updateMatter(std::string_view id,
                                     const std::function<Matter(Matter)>& change);

  // A blob whole: for small ones (and tests). Large ones are read with readBlob.
  std::optional<Blob> getBlob(std::string_view key) const;
  // Everything but the bytes: a lookup that reads none of them.
  std::optional<BlobInfo> blobInfo(std::string_view key) const;
  // Hands `count` bytes of the blob from byte `from` to `sink`, reading only the pieces that
  // hold them (all of it when count is absent). False, and nothing handed, when no blob is
  // stored under `key`. The range is clipped to the blob.
  bool readBlob(std::string_view key, std::int64_t from, std::optional<std::int64_t> count,
                const BlobSink& sink) const;
  // Stores a blob (replacing one under the same key) in one write transaction.
  void putBlob(std::string_view key, const Blob& blob);
  void putBlob(std::string_view key, const BlobInfo& info, std::string_view bytes);
  // The same with the bytes taken from `pieces` a chunk at a time inside the write, so that only
  // one chunk is held. `info.length` is ignored: the length is what `pieces` gave, returned. A
  // throw from `pieces` (or anything else) leaves no part of the blob stored.
  std::int64_t putBlob(std::string_view key, const BlobInfo& info, const BlobPieces& pieces);

  // While a note is set (AuditScope), every matter written (insertMatter, putMatters,
  // updateMatter) appends one entry to the workspace's audit trail in the same transaction:
  // appends follow one another as the writes do, so the trail stays one chain however many
  // processes and workstations write. Writes without a note (the sample matters seeded, a
  // migration) add none.
  void noteChanges(std::optional<AuditNote> note) { note_ = std::move(note); }
  const std::optional<AuditNote>& changeNote() const { return note_; }
  // The trail, ascending, every entry or those of one matter.
  std::vector<AuditEntry> auditEntries(std::optional<std::string_view> matter = std::nullopt) const;
  // Appends an entry with its number and links set from the stored ones, in one write
  // transaction (joining the caller's). Returns it as stored.
  AuditEntry appendAudit(AuditEntry e);
  // Adds entries exactly as given (a restore, a copy between stores): their chain is theirs.
  void putAuditEntries(const std::vector<AuditEntry>& entries);
  // Each stored matter's id and the SHA-256 of its stored record, ascending by id.
  void forEachRecordDigest(
      const std::function<void(const std::string& id, const std::string& digest)>& visit) const;

  // The meta key "firm" goes through the profile functions below, so its secret is sealed on
  // the way in and opened on the way out.
  std::optional<Json> getMeta(std::string_view key) const;
  void setMeta(std::string_view key, const Json& value);

  // The stored profile with its secret opened in memory. A secret the platform vault cannot open
  // (its key lost or damaged) loads as a stand-in that carries the sealed token, so the profile
  // still loads, the loss is reported, and a save that leaves the secret alone keeps it.
  std::optional<Firm> loadFirmProfile() const;
  // The stored profile, or `fallback` written as the profile when none is stored yet, decided
  // inside one write transaction so that a profile saved meanwhile by another process is kept.
  Firm loadOrSaveFirmProfile(const Firm& fallback);
  // Applies `change` to the stored profile (or to `fallback` when none is stored) and saves the
  // result, in one write transaction, so that two edits made at once both land. Returns it.
  Firm updateFirmProfile(const Firm& fallback, const std::function<Firm(Firm)>& change);
  // Refuses (ProfileError) a profile whose time zone is not in the time-zone database; seals a
  // non-empty secret; keeps every other field as given.
  void saveFirmProfile(const Firm& firm);

 private:
  // The write transaction of `transact`; nested ones join the outermost.
  class Transaction {
   public:
    explicit Transaction(WorkspaceStore& store);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();

   private:
    WorkspaceStore& store_;
    bool outer_ = false;
    bool open_ = false;
  };

  friend SearchResult searchMatters(const WorkspaceStore& store, const SearchQuery& query);
  friend ReportCounts reportCounts(const WorkspaceStore& store, ReportRange range);
  friend std::vector<ReportMatter> reportMatters(const WorkspaceStore& store,
                                                 const ReportQuery& query);
  friend struct BackupAccess;  // workspace/backup.cpp: the snapshot's own transaction
  friend struct CopyReport describeContents(const WorkspaceStore& store);
  friend struct CopyReport copyWorkspace(
      const WorkspaceStore& from, WorkspaceStore& to,
      const std::function<void(std::int64_t, std::int64_t)>& progress,
      const std::function<void(WorkspaceStore&)>& beforeCheck);

  std::optional<Json> readMeta(std::string_view key) const;
  void writeFirmProfile(const Firm& firm);
  // The token to store in the profile for `secret` on a shared store, keeping this
  // workstation's own token beside the others' (shared_secret.hpp).
  std::string keepSharedSecret(std::string_view secret, const std::optional<std::string>& before);
  // This workstation's opened secret on a shared store, when it keeps the current one.
  std::optional<std::string> sharedSecret() const;
  void writeMeta(std::string_view key, const Json& value);

  void prepare(SharedUpgrade upgrade);
  // The audit entry of one matter written under the note: the stored texts before (none for a
  // new matter) and after, and the ids of the timeline entries it held before.
  void auditWrite(const std::optional<std::string>& beforeText,
                  const std::vector<std::string>& timelineBefore, const Matter& after,
                  const std::string& afterText);

  Workspace ws_ = Workspace::firm;
  std::shared_ptr<SecretVault> vault_;
  // On a shared store, the workstation whose vault made the tokens this handle reads and writes;
  // empty where one workstation holds the store alone.
  std::string workstation_;
  std::unique_ptr<sql::Connection> db_;
  int depth_ = 0;  // open transactions of `transact`, the outermost holding the database's
  std::optional<AuditNote> note_;
};

// Sets the store's audit note for as long as it lives, then restores the one before.
class AuditScope {
 public:
  AuditScope(WorkspaceStore& store, AuditNote note) : store_(store), saved_(store.changeNote()) {
    store_.noteChanges(std::move(note));
  }
  ~AuditScope() { store_.noteChanges(std::move(saved_)); }
  AuditScope(const AuditScope&) = delete;
  AuditScope& operator=(const AuditScope&) = delete;

 private:
  WorkspaceStore& store_;
  std::optional<AuditNote> saved_;
};

// What `ordovan audit verify` finds: how many entries, and the first failure's entry number and
// text ("Entry 4 was edited.", "Matter m_x no longer matches entry 9.").
struct AuditCheck {
  std::int64_t entries = 0;
  std::optional<std::int64_t> failedSeq;
  std::string failure;
};
// The chain checked, then each matter's stored record against its last entry's after-hash.
AuditCheck verifyAudit(const WorkspaceStore& store);

// The conflict check's view of a store, read matter by matter as the check goes, and only the
// matters that may match: memory stays flat and the time follows the matches, however many
// matters the workspace holds. The marked matters are the exception: each is read once and kept
// for the life of the source, which is one write transaction (nothing else changes them there). A
// pull marks the matters it builds, and every later call of the pull may match them again.
class StoredConflictSource : public analysis::ConflictSource {
 public:
  StoredConflictSource(const WorkspaceStore& store, std::vector<std::string> newMarks,
                       WorkspaceStore::PartyOrder order = WorkspaceStore::PartyOrder::list);
  void forEach(const std::function<void(const analysis::IndexedMatter&)>& visit) const override {
    store_.forEachIndexedMatter(order_, newMarks_, visit);
  }
  void forEachCandidate(
      const std::vector<analysis::IndexedParty>& fresh,
      const std::function<void(const analysis::IndexedMatter&)>& visit) const override;
  // A matter stored since (the pull's own, marked to come last in PartyOrder::byIdThenMarks).
  void mark(std::string id);

 private:
  const WorkspaceStore& store_;
  std::vector<std::string> newMarks_;
  std::unordered_set<std::string> marked_;
  WorkspaceStore::PartyOrder order_;
  mutable std::unordered_map<std::string, analysis::IndexedMatter>
      kept_;  // marked matters read so far
};

struct OpenedWorkspace {
  Firm firm;
  std::vector<Matter> matters;  // ascending by id
};

// The first part of opening: the stored profile, or the default one (the sample firm in the
// sample workspace) written on first use, and the sample matters seeded once.
Firm prepareWorkspace(WorkspaceStore& store);
// prepareWorkspace, then every matter.
OpenedWorkspace openWorkspace(WorkspaceStore& store);

// The tz-database check that saveFirmProfile applies.
bool isKnownTimeZone(std::string_view name);

}  // namespace ordovan::workspace
