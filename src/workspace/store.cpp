/*
 * Stores one workspace's matters, blobs and keyed JSON values in a database, with the firm profile
 * as one of those values and its signing secret sealed by a vault. Opening picks a local file or
 * the firm's chosen address, then checks the schema before writing. Write transactions nest
 * through the counter depth_, so one writing method can call another and still commit once. When
 * workstation_ is set, the secret is also kept as a sealed token per workstation, and loading
 * tries that token before the profile's own.
 */
#include "workspace/store.hpp"

#include <date/tz.h>

#include <algorithm>
#include <utility>

#include "records/tables.hpp"
#include "text/secret_text.hpp"
#include "workspace/blob_chunks.hpp"
#include "workspace/matter_rows.hpp"
#include "workspace/postgres_address.hpp"
#include "workspace/sample.hpp"
#include "workspace/shared_secret.hpp"
#include "workspace/sql.hpp"
#include "workspace/store_choice.hpp"
#include "workspace/store_schema.hpp"
#include "workspace/workstation_id.hpp"

namespace ordovan::workspace {
namespace {

// The upsert lets writeMeta store a key without asking first whether it exists. ON CONFLICT(key)
// needs key to be unique in meta.
constexpr std::string_view kPutMeta = R"SQL(
INSERT INTO meta(key, json) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET json = excluded.json
)SQL";

// getMeta and setMeta divert this key to the profile methods, which open and seal the secret;
// readMeta and writeMeta handle the value as stored.
constexpr std::string_view kFirmKey = "firm";
// How long one attempt waits for another process's write to end (a write is tried for a minute).
constexpr int kBusyTimeoutMs = 10000;

using rows::compact;
using rows::readMatter;

// Seal and unseal are both given this scope, and databaseFileName builds on it. Changing the text
// would point at another file and ask for stored tokens under a scope they were not sealed with.
std::string vaultScope(Workspace ws) {
  return "ordovan-" + std::string(workspaceName(ws));
}

// The vault's runtime_error becomes a StoreError, so that saving a profile reports a sealing
// failure as a failure of the store.
std::string sealSecret(SecretVault& vault, Workspace ws, std::string_view secret) {
  try {
    return vault.seal(vaultScope(ws), secret);
  } catch (const std::runtime_error& e) {
    throw StoreError(std::string("Cannot protect the signing secret: ") + e.what());
  }
}

}  // namespace

std::string_view workspaceName(Workspace ws) {
  return ws == Workspace::sample ? "sample" : "firm";
}

// The match is exact: "Firm" or an empty name gives nullopt. The accepted names must stay those
// workspaceName returns.
std::optional<Workspace> parseWorkspace(std::string_view name) {
  if (name == "firm") return Workspace::firm;
  if (name == "sample") return Workspace::sample;
  return std::nullopt;
}

// Each workspace has its own file: the sample one is "ordovan-sample.sqlite3".
std::string databaseFileName(Workspace ws) {
  return vaultScope(ws) + ".sqlite3";
}

MatterSummary summaryOf(const Matter& m) {
  MatterSummary s;
  s.id = m.id;
  s.no = m.no;
  s.title = m.title;
  s.status = m.status;
  s.area = m.area;
  s.createdAt = m.createdAt;
  s.updatedAt = m.updatedAt;
  // Counts the conflicts without a resolution: three flags with one resolved give 2.
  s.openFlags = static_cast<int>(std::count_if(
      m.conflicts.begin(), m.conflicts.end(), [](const ConflictFlag& f) { return !f.resolution; }));
  s.urgent = std::any_of(m.escalations.begin(), m.escalations.end(),
                         [](const Escalation& e) { return e.level == "urgent"; });
  // Takes the first intake in list order without comparing times. A matter with no intakes leaves
  // firstCallStart at its default.
  if (!m.intakes.empty()) s.firstCallStart = m.intakes.front().startedAt;
  s.synthetic = m.synthetic;
  return s;
}

// Matters with equal creation times keep the order they came in. The comparison must stay strict,
// since a >= would break the ordering std::stable_sort requires.
void sortNewestFirst(std::vector<MatterSummary>& list) {
  std::stable_sort(list.begin(), list.end(), [](const MatterSummary& a, const MatterSummary& b) {
    return a.createdAt > b.createdAt;
  });
}

void sortNewestFirst(std::vector<Matter>& list) {
  std::stable_sort(list.begin(), list.end(),
                   [](const Matter& a, const Matter& b) { return a.createdAt > b.createdAt; });
}

// locate_zone throws for a name it does not know, which is turned into false here. A time zone
// database that cannot be loaded gives false as well.
bool isKnownTimeZone(std::string_view name) {
  if (name.empty()) return false;
  try {
    return date::locate_zone(name) != nullptr;
  } catch (const std::exception&) {
    return false;
  }
}

// Passing allow means the refusal in prepare cannot happen on this path: an older file is upgraded
// as it is opened.
WorkspaceStore::WorkspaceStore(std::filesystem::path dbFile, Workspace ws,
                               std::shared_ptr<SecretVault> vault)
    : ws_(ws), vault_(std::move(vault)), db_(sql::openSqlite(dbFile, kBusyTimeoutMs)) {
  prepare(SharedUpgrade::allow);
}

// Takes over a connection that is already open, and leaves it to the caller whether an older
// shared store may be upgraded.
WorkspaceStore::WorkspaceStore(std::unique_ptr<sql::Connection> db, Workspace ws,
                               std::shared_ptr<SecretVault> vault, SharedUpgrade upgrade)
    : ws_(ws), vault_(std::move(vault)), db_(std::move(db)) {
  prepare(upgrade);
}

void WorkspaceStore::prepare(SharedUpgrade upgrade) {
  // Read before anything is written: a newer workspace, another application's database or a
  // damaged file is refused as it is.
  bool current = false;
  // The ForeignStoreError clause has to come before the StoreError one, so that the caller
  // receives that type unchanged instead of a reworded StoreError.
  try {
    current = schema::isCurrent(db_.get());
  } catch (const ForeignStoreError&) {
    throw;
  } catch (const StoreError& e) {
    // A damaged file, or not a database at all: SQLite cannot read its first page. The
    // database's own words are what the user is shown.
    std::string said = e.what();
    // Drops the text up to the first ": ", so "step: file is not a database" becomes "file is not
    // a database". A message without that separator is kept whole.
    if (const auto colon = said.find(": "); colon != std::string::npos) said.erase(0, colon + 2);
    throw StoreError("Cannot open the workspace store " + db_->describe() + ": " + said);
  }
  // Other workstations share the store, some perhaps on the version that wrote it: it becomes
  // this version's only when asked, never as a side effect of opening it.
  // Read again: another workstation may have made the store of an empty database meanwhile.
  if (!current && db_->shared() && upgrade == SharedUpgrade::refuse &&
      schema::storedVersion(db_.get()) > 0 && schema::storedVersion(db_.get()) < schema::kVersion)
    throw OlderSharedStoreError(
        "The firm store " + db_->describe() +
        " was saved by an older version of Ordovan. Upgrading it would leave the workstations "
        "still on that version unable to open it: once every workstation runs this version, "
        "upgrade it with `ordovan store upgrade`, or in the window when it asks.");
  // Reached only when the store has been accepted, so a refused one gets neither a session nor a
  // schema write.
  db_->startSession();
  // An unchanged store is not written again: that would cost a commit per open.
  if (!current) transact([&] { schema::bringUpToDate(db_.get()); });
}

std::string WorkspaceStore::location() const {
  return db_->describe();
}

bool WorkspaceStore::shared() const {
  return db_->shared();
}

std::int64_t WorkspaceStore::changeMark() const {
  return db_->othersChanges();
}

// Only the outermost transaction begins a write in the database: at depth 0 it begins and sets the
// depth to 1, and one nested inside sets it to 2 and leaves outer_ alone. If beginWrite throws,
// the depth has not changed yet.
WorkspaceStore::Transaction::Transaction(WorkspaceStore& store) : store_(store) {
  if (store_.depth_ == 0) {
    store_.db_->beginWrite();
    outer_ = true;
  }
  ++store_.depth_;
  open_ = true;
}

// Leaving without a commit rolls back only at the outermost level. A nested transaction just
// lowers the depth, and its writes stand or fall with the outer one, so an error must travel out
// to that level to undo them.
WorkspaceStore::Transaction::~Transaction() {
  if (!open_) return;
  --store_.depth_;
  if (outer_) store_.db_->rollback();
}

// The database commit comes first: if it throws, open_ is still set and the destructor lowers the
// depth and rolls back. A nested commit writes nothing by itself; the outermost one does.
void WorkspaceStore::Transaction::commit() {
  if (outer_) store_.db_->commitWrite();
  --store_.depth_;
  open_ = false;
}

WorkspaceStore::~WorkspaceStore() = default;
// A store must not be moved while a Transaction is open on it, because the Transaction keeps a
// reference to the store it was made from.
WorkspaceStore::WorkspaceStore(WorkspaceStore&&) noexcept = default;
WorkspaceStore& WorkspaceStore::operator=(WorkspaceStore&&) noexcept = default;

// Only the firm workspace can live at a chosen address; the sample workspace, and a firm without
// an address, open as a local file.
WorkspaceStore WorkspaceStore::open(const Locations& where, Workspace ws,
                                    const VaultMaker& makeVault, SharedUpgrade upgrade) {
  if (ws == Workspace::firm) {
    if (const StoreChoice chosen = chosenFirmStore(where); chosen.address) {
      std::shared_ptr<SecretVault> vault = makeVault(where.configDir);
      std::string workstation;
      try {
        workstation = workstationId(where.configDir);
      } catch (const std::runtime_error& e) {
        throw StoreError(e.what());
      }
      // The vault is copied into the constructor, not moved: the same argument list also
      // dereferences it, and arguments have no fixed order of evaluation.
      WorkspaceStore store(connectFirmStore(*chosen.address, where.configDir, *vault), ws, vault,
                           upgrade);
      // Set after construction, so prepare runs without it. From here on the profile methods use
      // the tokens kept per workstation.
      store.workstation_ = std::move(workstation);
      return store;
    }
  }
  return openLocal(where, ws, makeVault);
}

// workstation_ stays empty on this path, so the secret is held by the profile's token alone.
WorkspaceStore WorkspaceStore::openLocal(const Locations& where, Workspace ws,
                                         const VaultMaker& makeVault) {
  // The directory must exist before the store is opened, because SQLite creates a missing file but
  // not the directories above it.
  try {
    ensurePrivateDir(where.dataDir);
  } catch (const std::runtime_error& e) {
    throw StoreError(e.what());
  }
  std::shared_ptr<SecretVault> vault = makeVault(where.configDir);
  return WorkspaceStore(where.dataDir / databaseFileName(ws), ws, std::move(vault));
}

std::vector<Matter> WorkspaceStore::matters() const {
  sql::Statement st(db_.get(), "SELECT json FROM matters ORDER BY id");
  std::vector<Matter> out;
  while (st.step()) out.push_back(readMatter(st.text(0)));
  return out;
}

// readSummary takes its values by column position, so it and kSummaryColumns have to change
// together.
std::vector<MatterSummary> WorkspaceStore::summaries() const {
  sql::Statement st(db_.get(), "SELECT " + std::string(rows::kSummaryColumns) +
                                   " FROM matters AS m ORDER BY m.id");
  std::vector<MatterSummary> out;
  while (st.step()) out.push_back(rows::readSummary(st));
  return out;
}

std::optional<MatterSummary> WorkspaceStore::summary(std::string_view id) const {
  sql::Statement st(db_.get(), "SELECT " + std::string(rows::kSummaryColumns) +
                                   " FROM matters AS m WHERE m.id = ?1");
  st.bind(1, id);
  if (st.step()) return rows::readSummary(st);
  return std::nullopt;
}

// No row gives nullopt, while a matter whose JSON held no decision when the table was filled has a
// row with an empty text. Callers can tell the two apart.
std::optional<std::string> WorkspaceStore::decisionOf(std::string_view id) const {
  sql::Statement st(db_.get(), "SELECT decision FROM matter_decisions WHERE matter_id = ?1");
  st.bind(1, id);
  if (st.step()) return st.text(0);
  return std::nullopt;
}

// An id wins over a number: the second query runs only when no matter has the text as its id.
std::optional<Matter> WorkspaceStore::findMatter(std::string_view idOrNo) const {
  {
    sql::Statement st(db_.get(), "SELECT json FROM matters WHERE id = ?1");
    st.bind(1, idOrNo);
    if (st.step()) return readMatter(st.text(0));
  }
  // More than one matter may carry the same number; ordering by id makes the choice the same on
  // each call.
  sql::Statement st(db_.get(), "SELECT json FROM matters WHERE no = ?1 ORDER BY id LIMIT 1");
  st.bind(1, idOrNo);
  if (st.step()) return readMatter(st.text(0));
  return std::nullopt;
}

// Pages by key instead of by offset: with ids a, b, c and a limit of 2, a call after "" gives a
// and b, and a call after b gives c. Matters added or removed between calls do not shift the later
// pages.
std::vector<std::string> WorkspaceStore::matterIdsAfter(const std::string& after,
                                                        std::size_t limit) const {
  sql::Statement st(db_.get(), "SELECT id FROM matters WHERE id > ?1 ORDER BY id LIMIT ?2");
  st.bind(1, std::string_view(after)).bind(2, static_cast<std::int64_t>(limit));
  std::vector<std::string> out;
  while (st.step()) out.push_back(st.text(0));
  return out;
}

// The numbers come in no set order, and repeated ones are kept.
std::vector<std::string> WorkspaceStore::matterNumbers() const {
  sql::Statement st(db_.get(), "SELECT no FROM matters");
  std::vector<std::string> out;
  while (st.step()) out.push_back(st.text(0));
  return out;
}

bool WorkspaceStore::holdsIntake(std::string_view intakeId) const {
  sql::Statement st(db_.get(), "SELECT 1 FROM matter_intakes WHERE intake_id = ?1");
  st.bind(1, intakeId);
  return st.step();
}

bool WorkspaceStore::holdsMatter(std::string_view id) const {
  sql::Statement st(db_.get(), "SELECT 1 FROM matters WHERE id = ?1");
  st.bind(1, id);
  return st.step();
}

void WorkspaceStore::insertMatter(const Matter& m) {
  transact([&] { rows::writeMatter(db_.get(), m, true); });
}

void WorkspaceStore::putMatter(const Matter& m) {
  putMatters({m});
}

// The whole list goes in as one transaction, so a failure on one matter leaves none of them
// written.
void WorkspaceStore::putMatters(const std::vector<Matter>& list) {
  transact([&] {
    for (const Matter& m : list) rows::writeMatter(db_.get(), m, false);
  });
}

bool WorkspaceStore::putMattersOnce(std::string_view flagKey, const std::vector<Matter>& list) {
  // Only a stored JSON true counts as done; a missing flag or another value does not.
  auto seeded = [&] {
    const auto flag = readMeta(flagKey);
    return flag && *flag == Json(true);
  };
  if (seeded()) return false;  // the common case, read without taking the write lock
  return transact([&] {
    // Asked again under the write lock, since another process may have written the matters after
    // the first look.
    if (seeded()) return false;
    for (const Matter& m : list) rows::writeMatter(db_.get(), m, false);
    // The flag is committed together with the matters: a failure leaves neither, and the next call
    // tries again.
    writeMeta(flagKey, Json(true));
    return true;
  });
}

// The change runs inside the write transaction, so no other writer can come between the read and
// the write, and the lock is held while it works. For an unknown id it is not called and the
// result is nullopt.
std::optional<Matter> WorkspaceStore::updateMatter(std::string_view id,
                                                   const std::function<Matter(Matter)>& change) {
  return transact([&]() -> std::optional<Matter> {
    std::optional<Matter> current;
    {
      sql::Statement st(db_.get(), "SELECT json FROM matters WHERE id = ?1");
      st.bind(1, id);
      if (st.step()) current = readMatter(st.text(0));
    }
    if (!current) return std::nullopt;
    Matter next = change(std::move(*current));
    rows::writeMatter(db_.get(), next, false);
    return next;
  });
}

std::optional<Blob> WorkspaceStore::getBlob(std::string_view key) const {
  std::optional<Blob> out;
  std::optional<BlobInfo> meta;
  // One read transaction, so the bytes belong to the row they are described by.
  if (depth_ == 0)
    db_->beginRead();
  else
    sql::exec(db_.get(), "SAVEPOINT blob_read");
  // A read outside a write has its own transaction; inside one it uses a savepoint, because SQLite
  // does not nest BEGIN.
  try {
    meta = chunks::info(db_.get(), key);
    if (meta) {
      // Made only when the key is found, so a blob of zero bytes comes back as a Blob with empty
      // bytes and an unknown key as nullopt.
      out.emplace();
      out->bytes.reserve(static_cast<std::size_t>(meta->length));
      chunks::read(db_.get(), key, 0, std::nullopt,
                   [&](std::string_view piece) { out->bytes.append(piece); });
    }
  } catch (...) {
    // The read must be ended before the error goes on, or the connection would stay inside it.
    // ROLLBACK TO leaves the savepoint in place, hence the RELEASE after it; an enclosing write
    // goes on untouched.
    if (depth_ == 0)
      db_->rollback();
    else
      sql::exec(db_.get(), "ROLLBACK TO blob_read; RELEASE blob_read");
    throw;
  }
  if (depth_ == 0)
    db_->commit();
  else
    sql::exec(db_.get(), "RELEASE blob_read");
  if (!out) return std::nullopt;
  out->type = meta->type;
  out->name = meta->name;
  out->size = meta->size;
  return out;
}

std::optional<BlobInfo> WorkspaceStore::blobInfo(std::string_view key) const {
  return chunks::info(db_.get(), key);
}

// Opens no transaction here, unlike getBlob: a caller that pairs the bytes with an earlier
// blobInfo has to hold one around both.
bool WorkspaceStore::readBlob(std::string_view key, std::int64_t from,
                              std::optional<std::int64_t> count, const BlobSink& sink) const {
  return chunks::read(db_.get(), key, from, count, sink);
}

void WorkspaceStore::putBlob(std::string_view key, const Blob& blob) {
  putBlob(key, BlobInfo{blob.type, blob.name, blob.size, 0}, std::string_view(blob.bytes));
}

void WorkspaceStore::putBlob(std::string_view key, const BlobInfo& info, std::string_view bytes) {
  // Each call copies what fits and shortens the view, which is why it is captured by reference: 10
  // bytes with room for 4 go out as 4, 4 and 2, and then 0.
  putBlob(key, info, [&bytes](char* into, std::size_t room) {
    const std::size_t n = std::min(room, bytes.size());
    std::copy_n(bytes.data(), n, into);
    bytes.remove_prefix(n);
    return n;
  });
}

// The pieces are asked for inside the write transaction, so a slow source holds the write lock,
// and a source that throws leaves the blob as it was.
std::int64_t WorkspaceStore::putBlob(std::string_view key, const BlobInfo& info,
                                     const BlobPieces& pieces) {
  return transact([&] { return chunks::write(db_.get(), key, info, pieces); });
}

// A missing key gives nullopt, which is not the same as a stored JSON null.
std::optional<Json> WorkspaceStore::readMeta(std::string_view key) const {
  sql::Statement st(db_.get(), "SELECT json FROM meta WHERE key = ?1");
  st.bind(1, key);
  if (!st.step()) return std::nullopt;
  return parseJson(st.text(0));
}

// Starts no transaction of its own; the methods here call it from within transact, so that it
// commits with their other writes.
void WorkspaceStore::writeMeta(std::string_view key, const Json& value) {
  sql::Statement st(db_.get(), kPutMeta);
  st.bind(1, key).bind(2, std::string_view(compact(value)));
  st.step();
}

// The firm profile comes back with its secret opened, not with the token that lies in the table.
std::optional<Json> WorkspaceStore::getMeta(std::string_view key) const {
  if (key == kFirmKey) {
    auto firm = loadFirmProfile();
    if (!firm) return std::nullopt;
    return toJson(*firm);
  }
  return readMeta(key);
}

// The firm profile takes the full path of saveFirmProfile, so an unknown time zone throws
// ProfileError here too.
void WorkspaceStore::setMeta(std::string_view key, const Json& value) {
  if (key == kFirmKey) {
    saveFirmProfile(fromJson<Firm>(value));
    return;
  }
  transact([&] { writeMeta(key, value); });
}

// A profile without an intake line or with an empty secret is returned as stored, without asking
// the vault. If neither token can be unsealed, the secret loads as empty.
std::optional<Firm> WorkspaceStore::loadFirmProfile() const {
  auto stored = readMeta(kFirmKey);
  if (!stored) return std::nullopt;
  Firm firm = fromJson<Firm>(*stored);
  if (firm.intakeLine && !firm.intakeLine->secret.empty()) {
    std::optional<std::string> mine = sharedSecret();
    // Otherwise the profile's own token: the one of the workstation that set the secret last,
    // which any other opens only as a stand-in.
    std::string opened =
        mine ? std::move(*mine)
             : vault_->unseal(vaultScope(ws_), firm.intakeLine->secret).value_or("");
    firm.intakeLine->secret = opened;
    // The profile has its own copy by now; this clears the local plain one.
    text::wipe(opened);
  }
  return firm;
}

// Looks again inside the write: of two processes opening an unused store, the second gets the
// profile the first one saved, not its own fallback.
Firm WorkspaceStore::loadOrSaveFirmProfile(const Firm& fallback) {
  return transact([&] {
    if (std::optional<Firm> stored = loadFirmProfile()) return *stored;
    saveFirmProfile(fallback);
    return fallback;
  });
}

// Reading and saving share one transaction, so changes made by two processes follow one another
// and neither is lost. The change receives the opened secret, or the fallback if nothing is
// stored.
Firm WorkspaceStore::updateFirmProfile(const Firm& fallback,
                                       const std::function<Firm(Firm)>& change) {
  return transact([&] {
    Firm next = change(loadFirmProfile().value_or(fallback));
    saveFirmProfile(next);
    return next;
  });
}

void WorkspaceStore::saveFirmProfile(const Firm& firm) {
  if (!isKnownTimeZone(firm.timezone)) throw ProfileError("Unknown time zone: " + firm.timezone);
  // The token kept for an unchanged secret is read in the same write as the profile it goes in.
  transact([&] { writeFirmProfile(firm); });
}

// Must run inside a write transaction. The copy's secret is replaced by a token before it is
// stored; the caller's profile keeps the opened one.
void WorkspaceStore::writeFirmProfile(const Firm& firm) {
  Firm stored = firm;
  if (stored.intakeLine && !stored.intakeLine->secret.empty()) {
    const std::string_view secret = firm.intakeLine->secret.view();
    std::optional<std::string> before;
    // Looks at the stored JSON directly, because the token itself is wanted, not the opened
    // secret. A missing, mistyped or empty member leaves `before` unset, and the secret then
    // counts as new.
    if (const auto old = readMeta(kFirmKey); old && old->is_object()) {
      const auto line = old->find("intakeLine");
      if (line != old->end() && line->is_object()) {
        const auto token = line->find("secret");
        if (token != line->end() && token->is_string() && !token->get<std::string>().empty())
          before = token->get<std::string>();
      }
    }
    if (!workstation_.empty()) {
      stored.intakeLine->secret = keepSharedSecret(secret, before);
    } else if (before && vault_->unseal(vaultScope(ws_), *before) == secret) {
      // An unchanged secret keeps its token, so saving the other fields adds nothing to a keyring.
      stored.intakeLine->secret = *before;
    } else {
      stored.intakeLine->secret = sealSecret(*vault_, ws_, secret);
    }
  } else if (!workstation_.empty()) {
    // Removing the secret from the profile also empties the shared entry, so that no workstation's
    // token outlives it.
    writeMeta(kSharedSecretKey, sharedSecretJson({}));
  }
  writeMeta(kFirmKey, toJson(stored));
}

// Gives nullopt whenever this workstation has no token that counts, and loadFirmProfile then turns
// to the profile's own.
std::optional<std::string> WorkspaceStore::sharedSecret() const {
  if (workstation_.empty()) return std::nullopt;
  const SharedSecretTokens kept = readSharedSecretTokens(readMeta(kSharedSecretKey));
  const auto token = kept.tokens.find(workstation_);
  if (token == kept.tokens.end()) return std::nullopt;
  std::optional<std::string> secret = vault_->unseal(vaultScope(ws_), token->second);
  // A token of a secret replaced since on another workstation no longer counts.
  if (!secret || isUnopenedSecret(*secret) || !fingerprintMatches(kept.fingerprint, *secret))
    return std::nullopt;
  return secret;
}

// Returns the token to put in the profile and updates the shared entry on the way. It reads that
// entry, changes it and writes it back, so it needs the caller's write transaction, or two
// workstations could drop each other's tokens.
std::string WorkspaceStore::keepSharedSecret(std::string_view secret,
                                             const std::optional<std::string>& before) {
  // A secret this workstation cannot open goes back as the token it came from, untouched.
  if (isUnopenedSecret(secret)) return sealSecret(*vault_, ws_, secret);
  SharedSecretTokens kept = readSharedSecretTokens(readMeta(kSharedSecretKey));
  // An empty fingerprint means no shared secret is recorded yet, which counts as a new one.
  const bool sameSecret = !kept.fingerprint.empty() && fingerprintMatches(kept.fingerprint, secret);
  std::string mine;
  // Tries this workstation's token, then the profile's, and seals anew only when neither opens to
  // the same secret, so repeated saves do not pile up tokens in the vault.
  if (const auto own = kept.tokens.find(workstation_);
      own != kept.tokens.end() && vault_->unseal(vaultScope(ws_), own->second) == secret) {
    mine = own->second;
  } else if (before && vault_->unseal(vaultScope(ws_), *before) == secret) {
    mine = *before;
  } else {
    mine = sealSecret(*vault_, ws_, secret);
  }
  if (sameSecret) {
    // Entered again here, or saved with the other fields: this workstation joins the others.
    kept.tokens[workstation_] = mine;
    writeMeta(kSharedSecretKey, sharedSecretJson(kept));
    // The profile keeps the token it had: when B enters the secret A has set, B's token joins A's
    // in the shared entry and the profile still holds A's.
    return before.value_or(mine);
  }
  // A new secret: every other workstation's token holds the old one.
  try {
    kept.fingerprint = fingerprintSecret(secret);
  } catch (const std::runtime_error& e) {
    throw StoreError(std::string("Cannot protect the signing secret: ") + e.what());
  }
  // Replaces the whole map: if A, B and C hold tokens and B saves a new secret, only B's is left.
  // A and C fall back to the profile's token until the secret is entered there.
  kept.tokens = {{workstation_, mine}};
  writeMeta(kSharedSecretKey, sharedSecretJson(kept));
  return mine;
}

Firm prepareWorkspace(WorkspaceStore& store) {
  // Read first: an opened workspace is not written again, and the write below, when needed,
  // decides again inside its transaction.
  std::optional<Firm> firm = store.loadFirmProfile();
  if (!firm)
    firm = store.loadOrSaveFirmProfile(
        store.workspace() == Workspace::sample ? sampleFirm() : defaultFirmProfile());
  // The flag stays set after the first time, so sample matters that were edited or removed since
  // are not put back on a later opening.
  if (store.workspace() == Workspace::sample) store.putMattersOnce("seeded", sampleMatters());
  return *firm;
}

OpenedWorkspace openWorkspace(WorkspaceStore& store) {
  // Has to come before the matters are read, so that the first opening of a sample workspace
  // already returns the ones just written.
  Firm firm = prepareWorkspace(store);
  return OpenedWorkspace{std::move(firm), store.matters()};
}

}  // namespace ordovan::workspace
