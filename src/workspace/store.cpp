#include "workspace/store.hpp"

#include <date/tz.h>
#include <sqlite3.h>

#include <algorithm>
#include <utility>

#include "records/tables.hpp"
#include "workspace/sample.hpp"
#include "workspace/sqlite_handle.hpp"

namespace ordovan::workspace {
namespace {

// The listing columns stand before each record's JSON: SQLite reads a row's columns in order,
// so a listing never walks the overflow pages of a large record.
constexpr const char* kSchema = R"SQL(
CREATE TABLE IF NOT EXISTS matters(
  id TEXT PRIMARY KEY NOT NULL,
  no TEXT NOT NULL,
  title TEXT NOT NULL,
  status TEXT NOT NULL,
  area TEXT NOT NULL,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  open_flags INTEGER NOT NULL,
  urgent INTEGER NOT NULL,
  first_call_start TEXT,
  synthetic INTEGER NOT NULL,
  json TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS blobs(
  key TEXT PRIMARY KEY NOT NULL,
  type TEXT NOT NULL,
  name TEXT,
  size INTEGER,
  bytes BLOB NOT NULL);
CREATE TABLE IF NOT EXISTS meta(
  key TEXT PRIMARY KEY NOT NULL,
  json TEXT NOT NULL);
PRAGMA user_version = 1;
)SQL";

// Upserts, never REPLACE: a replaced row would be deleted and inserted, and nothing here deletes.
constexpr std::int64_t kSchemaVersion = 1;  // the user_version kSchema sets

std::int64_t schemaVersion(sqlite3* db) {
  sql::Statement st(db, "PRAGMA user_version");
  return st.step() ? st.integer(0) : 0;
}

constexpr std::string_view kPutMatter = R"SQL(
INSERT INTO matters(id, no, title, status, area, created_at, updated_at, open_flags, urgent,
                    first_call_start, synthetic, json)
VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)
ON CONFLICT(id) DO UPDATE SET no = excluded.no, title = excluded.title, status = excluded.status,
  area = excluded.area, created_at = excluded.created_at, updated_at = excluded.updated_at,
  open_flags = excluded.open_flags, urgent = excluded.urgent,
  first_call_start = excluded.first_call_start, synthetic = excluded.synthetic, json = excluded.json
)SQL";

constexpr std::string_view kPutMeta = R"SQL(
INSERT INTO meta(key, json) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET json = excluded.json
)SQL";

constexpr std::string_view kPutBlob = R"SQL(
INSERT INTO blobs(key, type, name, size, bytes) VALUES(?1, ?2, ?3, ?4, ?5)
ON CONFLICT(key) DO UPDATE SET type = excluded.type, name = excluded.name, size = excluded.size,
  bytes = excluded.bytes
)SQL";

constexpr std::string_view kFirmKey = "firm";
constexpr int kBusyTimeoutMs = 10000;

// Stored compactly; texts that are not valid UTF-8 are written with U+FFFD rather than refused.
std::string compact(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

void bindMatter(sql::Statement& st, const Matter& m) {
  const MatterSummary s = summaryOf(m);
  st.bind(1, std::string_view(s.id))
      .bind(2, std::string_view(s.no))
      .bind(3, std::string_view(s.title))
      .bind(4, std::string_view(s.status))
      .bind(5, std::string_view(s.area))
      .bind(6, std::string_view(s.createdAt))
      .bind(7, std::string_view(s.updatedAt))
      .bind(8, std::int64_t{s.openFlags})
      .bind(9, std::int64_t{s.urgent ? 1 : 0})
      .bind(10, s.firstCallStart)
      .bind(11, std::int64_t{s.synthetic ? 1 : 0})
      .bind(12, std::string_view(compact(toJson(m))));
}

Matter readMatter(const std::string& json) { return fromJson<Matter>(parseJson(json)); }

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
    // WAL lets a reader (the CLI) and a writer (a running application) work at once.
    sql::exec(db_, "PRAGMA journal_mode = WAL");
    sql::exec(db_, "PRAGMA foreign_keys = OFF");
    // The tables and the version are committed together, so a store at the version has its
    // tables; writing the schema again would cost a commit (and a wait for the disk) per open.
    if (schemaVersion(db_) < kSchemaVersion) {
      sql::WriteTransaction tx(db_);
      sql::exec(db_, kSchema);
      tx.commit();
    }
  } catch (...) {
    sqlite3_close(db_);
    db_ = nullptr;
    throw;
  }
}

WorkspaceStore::~WorkspaceStore() { sqlite3_close(db_); }

WorkspaceStore::WorkspaceStore(WorkspaceStore&& o) noexcept
    : file_(std::move(o.file_)), ws_(o.ws_), vault_(std::move(o.vault_)), db_(std::exchange(o.db_, nullptr)) {}

WorkspaceStore& WorkspaceStore::operator=(WorkspaceStore&& o) noexcept {
  if (this != &o) {
    sqlite3_close(db_);
    file_ = std::move(o.file_);
    ws_ = o.ws_;
    vault_ = std::move(o.vault_);
    db_ = std::exchange(o.db_, nullptr);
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
  sql::Statement st(db_,
                    "SELECT id, no, title, status, area, created_at, updated_at, open_flags, urgent, "
                    "first_call_start, synthetic FROM matters ORDER BY id");
  std::vector<MatterSummary> out;
  while (st.step()) {
    MatterSummary s;
    s.id = st.text(0);
    s.no = st.text(1);
    s.title = st.text(2);
    s.status = st.text(3);
    s.area = st.text(4);
    s.createdAt = st.text(5);
    s.updatedAt = st.text(6);
    s.openFlags = static_cast<int>(st.integer(7));
    s.urgent = st.integer(8) != 0;
    s.firstCallStart = st.optionalText(9);
    s.synthetic = st.integer(10) != 0;
    out.push_back(std::move(s));
  }
  return out;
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

void WorkspaceStore::putMatter(const Matter& m) { putMatters({m}); }

void WorkspaceStore::putMatters(const std::vector<Matter>& list) {
  sql::WriteTransaction tx(db_);
  sql::Statement st(db_, kPutMatter);
  for (const Matter& m : list) {
    bindMatter(st, m);
    st.step();
    st.reset();
  }
  tx.commit();
}

bool WorkspaceStore::putMattersOnce(std::string_view flagKey, const std::vector<Matter>& list) {
  sql::WriteTransaction tx(db_);
  if (auto flag = readMeta(flagKey); flag && *flag == Json(true)) return false;
  sql::Statement st(db_, kPutMatter);
  for (const Matter& m : list) {
    bindMatter(st, m);
    st.step();
    st.reset();
  }
  writeMeta(flagKey, Json(true));
  tx.commit();
  return true;
}

std::optional<Matter> WorkspaceStore::updateMatter(std::string_view id,
                                                   const std::function<Matter(Matter)>& change) {
  sql::WriteTransaction tx(db_);
  std::optional<Matter> current;
  {
    sql::Statement st(db_, "SELECT json FROM matters WHERE id = ?1");
    st.bind(1, id);
    if (st.step()) current = readMatter(st.text(0));
  }
  if (!current) return std::nullopt;
  Matter next = change(std::move(*current));
  sql::Statement st(db_, kPutMatter);
  bindMatter(st, next);
  st.step();
  tx.commit();
  return next;
}

std::optional<Blob> WorkspaceStore::getBlob(std::string_view key) const {
  sql::Statement st(db_, "SELECT type, name, size, bytes FROM blobs WHERE key = ?1");
  st.bind(1, key);
  if (!st.step()) return std::nullopt;
  Blob b;
  b.type = st.text(0);
  b.name = st.optionalText(1);
  if (!st.isNull(2)) b.size = st.integer(2);
  b.bytes = st.blob(3);
  return b;
}

void WorkspaceStore::putBlob(std::string_view key, const Blob& blob) {
  sql::WriteTransaction tx(db_);
  sql::Statement st(db_, kPutBlob);
  st.bind(1, key).bind(2, std::string_view(blob.type)).bind(3, blob.name);
  if (blob.size) st.bind(4, *blob.size);
  st.bindBlob(5, blob.bytes);
  st.step();
  tx.commit();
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
  sql::WriteTransaction tx(db_);
  writeMeta(key, value);
  tx.commit();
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

void WorkspaceStore::saveFirmProfile(const Firm& firm) {
  if (!isKnownTimeZone(firm.timezone)) throw ProfileError("Unknown time zone: " + firm.timezone);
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
  sql::WriteTransaction tx(db_);
  writeMeta(kFirmKey, toJson(stored));
  tx.commit();
}

Firm prepareWorkspace(WorkspaceStore& store) {
  std::optional<Firm> firm = store.loadFirmProfile();
  if (!firm) {
    firm = store.workspace() == Workspace::sample ? sampleFirm() : defaultFirmProfile();
    store.saveFirmProfile(*firm);
  }
  if (store.workspace() == Workspace::sample) store.putMattersOnce("seeded", sampleMatters());
  return *firm;
}

OpenedWorkspace openWorkspace(WorkspaceStore& store) {
  Firm firm = prepareWorkspace(store);
  return OpenedWorkspace{std::move(firm), store.matters()};
}

}  // namespace ordovan::workspace
