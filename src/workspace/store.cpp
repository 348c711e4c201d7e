#include "workspace/store.hpp"

#include <date/tz.h>
#include <sqlite3.h>

#include <algorithm>
#include <utility>

#include "records/tables.hpp"
#include "workspace/blob_chunks.hpp"
#include "workspace/matter_rows.hpp"
#include "workspace/sample.hpp"
#include "workspace/sqlite_handle.hpp"
#include "workspace/store_schema.hpp"

namespace ordovan::workspace {
namespace {

constexpr std::string_view kPutMeta = R"SQL(
INSERT INTO meta(key, json) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET json = excluded.json
)SQL";

constexpr std::string_view kFirmKey = "firm";
// How long one attempt waits for another process's write to end, and how many attempts a write
// makes before it fails: a write waits up to a minute behind the others.
constexpr int kBusyTimeoutMs = 10000;
constexpr int kWriteAttempts = 6;

bool busy(int rc) { return (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED; }

// Runs a statement that must not fail for lack of a lock, trying again while another process
// holds it.
void execWaiting(sqlite3* db, const char* sqlText) {
  for (int attempt = 1;; ++attempt) {
    const int rc = sqlite3_exec(db, sqlText, nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) return;
    if (!busy(rc) || attempt >= kWriteAttempts) sql::fail(db, "Store operation failed");
  }
}

using rows::compact;
using rows::readMatter;

std::string vaultScope(Workspace ws) { return "ordovan-" + std::string(workspaceName(ws)); }

}  // namespace

std::string_view workspaceName(Workspace ws) { return ws == Workspace::sample ? "sample" : "firm"; }

std::optional<Workspace> parseWorkspace(std::string_view name) {
  if (name == "firm") return Workspace::firm;
  if (name == "sample") return Workspace::sample;
  return std::nullopt;
}

std::string databaseFileName(Workspace ws) { return vaultScope(ws) + ".sqlite3"; }

MatterSummary summaryOf(const Matter& m) {
  MatterSummary s;
  s.id = m.id;
  s.no = m.no;
  s.title = m.title;
  s.status = m.status;
  s.area = m.area;
  s.createdAt = m.createdAt;
  s.updatedAt = m.updatedAt;
  s.openFlags = static_cast<int>(std::count_if(m.conflicts.begin(), m.conflicts.end(),
                                               [](const ConflictFlag& f) { return !f.resolution; }));
  s.urgent = std::any_of(m.escalations.begin(), m.escalations.end(),
                         [](const Escalation& e) { return e.level == "urgent"; });
  if (!m.intakes.empty()) s.firstCallStart = m.intakes.front().startedAt;
  s.synthetic = m.synthetic;
  return s;
}

void sortNewestFirst(std::vector<MatterSummary>& list) {
  std::stable_sort(list.begin(), list.end(),
                   [](const MatterSummary& a, const MatterSummary& b) { return a.createdAt > b.createdAt; });
}

void sortNewestFirst(std::vector<Matter>& list) {
  std::stable_sort(list.begin(), list.end(),
                   [](const Matter& a, const Matter& b) { return a.createdAt > b.createdAt; });
}

bool isKnownTimeZone(std::string_view name) {
  if (name.empty()) return false;
  try {
    return date::locate_zone(name) != nullptr;
  } catch (const std::exception&) {
    return false;
  }
}

WorkspaceStore::WorkspaceStore(std::filesystem::path dbFile, Workspace ws, std::shared_ptr<SecretVault> vault)
    : file_(std::move(dbFile)), ws_(ws), vault_(std::move(vault)) {
  const int rc = sqlite3_open_v2(file_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) {
    const std::string msg = db_ != nullptr ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close(db_);
    db_ = nullptr;
    throw StoreError("Cannot open the workspace store " + file_.string() + ": " + msg);
  }
  try {
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    sqlite3_extended_result_codes(db_, 1);
    // Read before anything is written: a newer workspace, another application's database or a
    // damaged file is refused as it is.
    bool current = false;
    try {
      current = schema::isCurrent(db_);
    } catch (const ForeignStoreError&) {
      throw;
    } catch (const StoreError&) {
      // A damaged file, or not a database at all: SQLite cannot read its first page.
      throw StoreError("Cannot open the workspace store " + file_.string() + ": " + sqlite3_errmsg(db_));
    }
    // WAL lets readers (the rail, `list`) go on while another process writes.
    execWaiting(db_, "PRAGMA journal_mode = WAL");
    sql::exec(db_, "PRAGMA foreign_keys = OFF");
    // An unchanged store is not written again: that would cost a commit per open.
    if (!current) transact([&] { schema::bringUpToDate(db_); });
  } catch (...) {
    sqlite3_close(db_);
    db_ = nullptr;
    throw;
  }
}

WorkspaceStore::Transaction::Transaction(WorkspaceStore& store) : store_(store) {
  if (store_.depth_ == 0) {
    execWaiting(store_.db_, "BEGIN IMMEDIATE");
    outer_ = true;
  }
  ++store_.depth_;
  open_ = true;
}

WorkspaceStore::Transaction::~Transaction() {
  if (!open_) return;
  --store_.depth_;
  if (outer_) sqlite3_exec(store_.db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

void WorkspaceStore::Transaction::commit() {
  if (outer_) sql::exec(store_.db_, "COMMIT");
  --store_.depth_;
  open_ = false;
}

WorkspaceStore::~WorkspaceStore() { sqlite3_close(db_); }

WorkspaceStore::WorkspaceStore(WorkspaceStore&& o) noexcept
    : file_(std::move(o.file_)),
      ws_(o.ws_),
      vault_(std::move(o.vault_)),
      db_(std::exchange(o.db_, nullptr)),
      depth_(std::exchange(o.depth_, 0)) {}

WorkspaceStore& WorkspaceStore::operator=(WorkspaceStore&& o) noexcept {
  if (this != &o) {
    sqlite3_close(db_);
    file_ = std::move(o.file_);
    ws_ = o.ws_;
    vault_ = std::move(o.vault_);
    db_ = std::exchange(o.db_, nullptr);
    depth_ = std::exchange(o.depth_, 0);
  }
  return *this;
}

WorkspaceStore WorkspaceStore::open(const Locations& where, Workspace ws) {
  try {
    ensurePrivateDir(where.dataDir);
  } catch (const std::runtime_error& e) {
    throw StoreError(e.what());
  }
  std::shared_ptr<SecretVault> vault = makePlatformVault(where.configDir);
  return WorkspaceStore(where.dataDir / databaseFileName(ws), ws, std::move(vault));
}

std::vector<Matter> WorkspaceStore::matters() const {
  sql::Statement st(db_, "SELECT json FROM matters ORDER BY id");
  std::vector<Matter> out;
  while (st.step()) out.push_back(readMatter(st.text(0)));
  return out;
}

std::vector<MatterSummary> WorkspaceStore::summaries() const {
  sql::Statement st(db_, "SELECT " + std::string(rows::kSummaryColumns) + " FROM matters AS m ORDER BY m.id");
  std::vector<MatterSummary> out;
  while (st.step()) out.push_back(rows::readSummary(st));
  return out;
}

std::optional<MatterSummary> WorkspaceStore::summary(std::string_view id) const {
  sql::Statement st(db_, "SELECT " + std::string(rows::kSummaryColumns) + " FROM matters AS m WHERE m.id = ?1");
  st.bind(1, id);
  if (st.step()) return rows::readSummary(st);
  return std::nullopt;
}

std::optional<Matter> WorkspaceStore::findMatter(std::string_view idOrNo) const {
  {
    sql::Statement st(db_, "SELECT json FROM matters WHERE id = ?1");
    st.bind(1, idOrNo);
    if (st.step()) return readMatter(st.text(0));
  }
  sql::Statement st(db_, "SELECT json FROM matters WHERE no = ?1 ORDER BY id LIMIT 1");
  st.bind(1, idOrNo);
  if (st.step()) return readMatter(st.text(0));
  return std::nullopt;
}

std::vector<std::string> WorkspaceStore::matterIdsAfter(const std::string& after, std::size_t limit) const {
  sql::Statement st(db_, "SELECT id FROM matters WHERE id > ?1 ORDER BY id LIMIT ?2");
  st.bind(1, std::string_view(after)).bind(2, static_cast<std::int64_t>(limit));
  std::vector<std::string> out;
  while (st.step()) out.push_back(st.text(0));
  return out;
}

std::vector<std::string> WorkspaceStore::matterNumbers() const {
  sql::Statement st(db_, "SELECT no FROM matters");
  std::vector<std::string> out;
  while (st.step()) out.push_back(st.text(0));
  return out;
}

bool WorkspaceStore::holdsIntake(std::string_view intakeId) const {
  sql::Statement st(db_, "SELECT 1 FROM matter_intakes WHERE intake_id = ?1");
  st.bind(1, intakeId);
  return st.step();
}

bool WorkspaceStore::holdsMatter(std::string_view id) const {
  sql::Statement st(db_, "SELECT 1 FROM matters WHERE id = ?1");
  st.bind(1, id);
  return st.step();
}

void WorkspaceStore::insertMatter(const Matter& m) {
  transact([&] { rows::writeMatter(db_, m, true); });
}

void WorkspaceStore::putMatter(const Matter& m) { putMatters({m}); }

void WorkspaceStore::putMatters(const std::vector<Matter>& list) {
  transact([&] {
    for (const Matter& m : list) rows::writeMatter(db_, m, false);
  });
}

bool WorkspaceStore::putMattersOnce(std::string_view flagKey, const std::vector<Matter>& list) {
  auto seeded = [&] {
    const auto flag = readMeta(flagKey);
    return flag && *flag == Json(true);
  };
  if (seeded()) return false;  // the common case, read without taking the write lock
  return transact([&] {
    if (seeded()) return false;
    for (const Matter& m : list) rows::writeMatter(db_, m, false);
    writeMeta(flagKey, Json(true));
    return true;
  });
}

std::optional<Matter> WorkspaceStore::updateMatter(std::string_view id,
                                                   const std::function<Matter(Matter)>& change) {
  return transact([&]() -> std::optional<Matter> {
    std::optional<Matter> current;
    {
      sql::Statement st(db_, "SELECT json FROM matters WHERE id = ?1");
      st.bind(1, id);
      if (st.step()) current = readMatter(st.text(0));
    }
    if (!current) return std::nullopt;
    Matter next = change(std::move(*current));
    rows::writeMatter(db_, next, false);
    return next;
  });
}

std::optional<Blob> WorkspaceStore::getBlob(std::string_view key) const {
  std::optional<Blob> out;
  std::optional<BlobInfo> meta;
  // One read transaction, so the bytes belong to the row they are described by.
  sql::exec(db_, depth_ == 0 ? "BEGIN" : "SAVEPOINT blob_read");
  try {
    meta = chunks::info(db_, key);
    if (meta) {
      out.emplace();
      out->bytes.reserve(static_cast<std::size_t>(meta->length));
      chunks::read(db_, key, 0, std::nullopt, [&](std::string_view piece) { out->bytes.append(piece); });
    }
  } catch (...) {
    sqlite3_exec(db_, depth_ == 0 ? "ROLLBACK" : "RELEASE blob_read", nullptr, nullptr, nullptr);
    throw;
  }
  sql::exec(db_, depth_ == 0 ? "COMMIT" : "RELEASE blob_read");
  if (!out) return std::nullopt;
  out->type = meta->type;
  out->name = meta->name;
  out->size = meta->size;
  return out;
}

std::optional<BlobInfo> WorkspaceStore::blobInfo(std::string_view key) const { return chunks::info(db_, key); }

bool WorkspaceStore::readBlob(std::string_view key, std::int64_t from, std::optional<std::int64_t> count,
                              const BlobSink& sink) const {
  return chunks::read(db_, key, from, count, sink);
}

void WorkspaceStore::putBlob(std::string_view key, const Blob& blob) {
  putBlob(key, BlobInfo{blob.type, blob.name, blob.size, 0}, std::string_view(blob.bytes));
}

void WorkspaceStore::putBlob(std::string_view key, const BlobInfo& info, std::string_view bytes) {
  putBlob(key, info, [&bytes](char* into, std::size_t room) {
    const std::size_t n = std::min(room, bytes.size());
    std::copy_n(bytes.data(), n, into);
    bytes.remove_prefix(n);
    return n;
  });
}

std::int64_t WorkspaceStore::putBlob(std::string_view key, const BlobInfo& info, const BlobPieces& pieces) {
  return transact([&] { return chunks::write(db_, key, info, pieces); });
}

std::optional<Json> WorkspaceStore::readMeta(std::string_view key) const {
  sql::Statement st(db_, "SELECT json FROM meta WHERE key = ?1");
  st.bind(1, key);
  if (!st.step()) return std::nullopt;
  return parseJson(st.text(0));
}

void WorkspaceStore::writeMeta(std::string_view key, const Json& value) {
  sql::Statement st(db_, kPutMeta);
  st.bind(1, key).bind(2, std::string_view(compact(value)));
  st.step();
}

std::optional<Json> WorkspaceStore::getMeta(std::string_view key) const {
  if (key == kFirmKey) {
    auto firm = loadFirmProfile();
    if (!firm) return std::nullopt;
    return toJson(*firm);
  }
  return readMeta(key);
}

void WorkspaceStore::setMeta(std::string_view key, const Json& value) {
  if (key == kFirmKey) {
    saveFirmProfile(fromJson<Firm>(value));
    return;
  }
  transact([&] { writeMeta(key, value); });
}

std::optional<Firm> WorkspaceStore::loadFirmProfile() const {
  auto stored = readMeta(kFirmKey);
  if (!stored) return std::nullopt;
  Firm firm = fromJson<Firm>(*stored);
  if (firm.intakeLine && !firm.intakeLine->secret.empty()) {
    firm.intakeLine->secret = vault_->unseal(vaultScope(ws_), firm.intakeLine->secret).value_or("");
  }
  return firm;
}

Firm WorkspaceStore::loadOrSaveFirmProfile(const Firm& fallback) {
  return transact([&] {
    if (std::optional<Firm> stored = loadFirmProfile()) return *stored;
    saveFirmProfile(fallback);
    return fallback;
  });
}

Firm WorkspaceStore::updateFirmProfile(const Firm& fallback, const std::function<Firm(Firm)>& change) {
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

void WorkspaceStore::writeFirmProfile(const Firm& firm) {
  Firm stored = firm;
  if (stored.intakeLine && !stored.intakeLine->secret.empty()) {
    const std::string& secret = firm.intakeLine->secret;
    // An unchanged secret keeps its token, so saving the other fields adds nothing to a keyring.
    std::optional<std::string> token;
    if (const auto before = readMeta(kFirmKey); before && before->is_object()) {
      const auto line = before->find("intakeLine");
      if (line != before->end() && line->is_object()) {
        const auto old = line->find("secret");
        if (old != line->end() && old->is_string() && !old->get<std::string>().empty() &&
            vault_->unseal(vaultScope(ws_), old->get<std::string>()) == secret) {
          token = old->get<std::string>();
        }
      }
    }
    if (!token) {
      try {
        token = vault_->seal(vaultScope(ws_), secret);
      } catch (const std::runtime_error& e) {
        throw StoreError(std::string("Cannot protect the signing secret: ") + e.what());
      }
    }
    stored.intakeLine->secret = *token;
  }
  writeMeta(kFirmKey, toJson(stored));
}

Firm prepareWorkspace(WorkspaceStore& store) {
  // Read first: an opened workspace is not written again, and the write below, when needed,
  // decides again inside its transaction.
  std::optional<Firm> firm = store.loadFirmProfile();
  if (!firm) firm = store.loadOrSaveFirmProfile(store.workspace() == Workspace::sample ? sampleFirm() : defaultFirmProfile());
  if (store.workspace() == Workspace::sample) store.putMattersOnce("seeded", sampleMatters());
  return *firm;
}

OpenedWorkspace openWorkspace(WorkspaceStore& store) {
  Firm firm = prepareWorkspace(store);
  return OpenedWorkspace{std::move(firm), store.matters()};
}

}  // namespace ordovan::workspace
