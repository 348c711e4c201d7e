#include "line/line_store.hpp"

#include <sqlite3.h>

#include "records/json.hpp"
#include "workspace/sqlite_handle.hpp"

namespace ordovan::line {

namespace sql = workspace::sql;

LineStore::LineStore(const std::filesystem::path& file) {
  if (sqlite3_open_v2(file.string().c_str(), &db_,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                      nullptr) != SQLITE_OK) {
    const std::string message = db_ != nullptr ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close(db_);
    db_ = nullptr;
    throw workspace::StoreError("cannot open " + file.string() + ": " + message);
  }
  sqlite3_busy_timeout(db_, 5000);
  sql::exec(db_, "PRAGMA journal_mode=WAL");
  sql::exec(db_,
            "CREATE TABLE IF NOT EXISTS intakes ("
            " seq INTEGER PRIMARY KEY AUTOINCREMENT,"
            " firm TEXT NOT NULL,"
            " id TEXT NOT NULL UNIQUE,"
            " received_at TEXT NOT NULL,"
            " record TEXT NOT NULL)");
  sql::exec(db_, "CREATE INDEX IF NOT EXISTS intakes_by_firm ON intakes(firm, received_at)");
}

LineStore::~LineStore() { sqlite3_close(db_); }

void LineStore::add(const std::string& firmKey, const Intake& intake) {
  const std::lock_guard lock(mutex_);
  sql::Statement insert(db_, "INSERT INTO intakes(firm, id, received_at, record) VALUES(?,?,?,?)");
  insert.bind(1, std::string_view(firmKey))
      .bind(2, std::string_view(intake.id))
      .bind(3, std::string_view(intake.receivedAt))
      .bind(4, std::string_view(dumpJson(toJson(intake))));
  insert.step();
}

std::vector<Intake> LineStore::receivedBetween(const std::string& firmKey, const std::string& since,
                                               const std::string& until) const {
  const std::lock_guard lock(mutex_);
  sql::Statement query(db_,
                       "SELECT record FROM intakes WHERE firm = ? AND received_at > ? AND "
                       "received_at <= ? ORDER BY received_at, seq");
  query.bind(1, std::string_view(firmKey)).bind(2, std::string_view(since)).bind(3, std::string_view(until));
  std::vector<Intake> out;
  while (query.step()) out.push_back(fromJson<Intake>(parseJson(query.text(0))));
  return out;
}

}  // namespace ordovan::line
