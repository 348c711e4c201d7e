#include "line/line_store.hpp"

#include <cerrno>
#include <cstring>

#include "records/instant.hpp"
#include "records/json.hpp"
#include "text/file_calls.hpp"
#include "text/utf8_path.hpp"
#include "workspace/sql.hpp"

namespace ordovan::line {

namespace sql = workspace::sql;

namespace {

constexpr const char* kSchema = R"SQL(
CREATE TABLE IF NOT EXISTS intakes (
  seq INTEGER PRIMARY KEY AUTOINCREMENT,
  firm TEXT NOT NULL,
  id TEXT NOT NULL UNIQUE,
  received_at TEXT NOT NULL,
  record TEXT NOT NULL);
CREATE INDEX IF NOT EXISTS intakes_by_firm ON intakes(firm, received_at);
CREATE TABLE IF NOT EXISTS line_state (
  name TEXT PRIMARY KEY NOT NULL,
  value INTEGER NOT NULL);
)SQL";

[[noreturn]] void fail(const std::string& what, const std::filesystem::path& path) {
  throw workspace::StoreError("Cannot keep the intake store at " + text::utf8FromPath(path) + ": " +
                              what + ": " + std::strerror(errno));
}

// Every caller's words are in this file: it is made (or brought back to) the owner's alone,
// whatever the umask, before SQLite opens it, and SQLite gives its journal files the same mode.
// A folder that is missing is made private too.
void makePrivate(const std::filesystem::path& file) {
  const std::filesystem::path folder = file.parent_path();
  if (!folder.empty() && !std::filesystem::exists(folder)) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
      errno = ec.value();
      fail("cannot make the folder", folder);
    }
    if (const int error = text::file_calls::restrictToOwner(text::utf8FromPath(folder), true)) {
      errno = error;
      fail("cannot make the folder private", folder);
    }
  }
  if (const int error = text::file_calls::makePrivateFile(text::utf8FromPath(file))) {
    errno = error;
    fail("cannot open the file", file);
  }
  for (const char* suffix : {"-wal", "-shm"}) {
    const std::string side = text::utf8FromPath(file) + suffix;
    std::error_code ec;
    if (!std::filesystem::exists(text::pathFromUtf8(side), ec)) continue;
    if (const int error = text::file_calls::restrictToOwner(side, false)) {
      errno = error;
      fail("cannot make the file private", text::pathFromUtf8(side));
    }
  }
}

}  // namespace

LineStore::LineStore(const std::filesystem::path& file) {
  makePrivate(file);
  db_ = sql::openSqlite(file, 5000, "the intake store");
  sql::exec(db_.get(), "PRAGMA journal_mode=WAL");
  // A call is answered 201 only once its row would survive the machine going down.
  sql::exec(db_.get(), "PRAGMA synchronous=FULL");
  sql::exec(db_.get(), kSchema);
  // A database written before the floor was kept starts it at its latest stamp.
  sql::Statement latest(db_.get(), "SELECT MAX(received_at) FROM intakes");
  if (latest.step() && !latest.isNull(0))
    if (const auto ms = parseInstantMs(latest.text(0))) raiseFloor(*ms);
}

LineStore::~LineStore() = default;

std::int64_t LineStore::floorMs() const {
  const std::lock_guard lock(mutex_);
  sql::Statement query(db_.get(), "SELECT value FROM line_state WHERE name = 'floor'");
  return query.step() ? query.integer(0) : 0;
}

namespace {

void writeFloor(sql::Connection* db, std::int64_t ms) {
  sql::Statement up(db,
                    "INSERT INTO line_state(name, value) VALUES('floor', ?1) "
                    "ON CONFLICT(name) DO UPDATE SET value = MAX(value, excluded.value)");
  up.bind(1, ms);
  up.step();
}

}  // namespace

void LineStore::raiseFloor(std::int64_t ms) {
  const std::lock_guard lock(mutex_);
  writeFloor(db_.get(), ms);
}

void LineStore::add(const std::string& firmKey, const Intake& intake, std::int64_t stampMs) {
  const std::lock_guard lock(mutex_);
  const std::string record = dumpJson(toJson(intake));
  db_->beginWrite();
  try {
    sql::Statement insert(db_.get(),
                          "INSERT INTO intakes(firm, id, received_at, record) VALUES(?1,?2,?3,?4)");
    insert.bind(1, std::string_view(firmKey))
        .bind(2, std::string_view(intake.id))
        .bind(3, std::string_view(intake.receivedAt))
        .bind(4, std::string_view(record));
    insert.step();
    writeFloor(db_.get(), stampMs);
    db_->commit();
  } catch (...) {
    db_->rollback();
    throw;
  }
}

InboxPage LineStore::receivedBetween(const std::string& firmKey, const std::string& since,
                                     const std::string& until, std::size_t maxCalls,
                                     std::size_t maxBytes) const {
  const std::lock_guard lock(mutex_);
  InboxPage page;
  std::size_t bytes = 0;
  std::int64_t lastSeq = 0;
  {
    // One row past the page says whether more wait.
    sql::Statement query(db_.get(),
                         "SELECT record, received_at, seq FROM intakes WHERE firm = ?1 AND "
                         "received_at > ?2 AND received_at <= ?3 ORDER BY received_at, seq "
                         "LIMIT ?4");
    query.bind(1, std::string_view(firmKey))
        .bind(2, std::string_view(since))
        .bind(3, std::string_view(until))
        .bind(4, static_cast<std::int64_t>(maxCalls) + 1);
    while (query.step()) {
      const std::string_view record = query.blobView(0);
      if (page.records.size() == maxCalls ||
          (!page.records.empty() && bytes + record.size() > maxBytes)) {
        page.more = true;
        break;
      }
      bytes += record.size();
      page.records.emplace_back(record);
      page.lastStamp = query.text(1);
      lastSeq = query.integer(2);
    }
  }
  if (!page.more) return page;
  // Stamps are unique since the floor has been kept, but a database from before may hold calls
  // received in one millisecond: a page never ends between them.
  sql::Statement same(db_.get(),
                      "SELECT record FROM intakes WHERE firm = ?1 AND received_at = ?2 AND "
                      "seq > ?3 ORDER BY seq");
  same.bind(1, std::string_view(firmKey))
      .bind(2, std::string_view(page.lastStamp))
      .bind(3, lastSeq);
  while (same.step()) page.records.emplace_back(same.blobView(0));
  return page;
}

}  // namespace ordovan::line
