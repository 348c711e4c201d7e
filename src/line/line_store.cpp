/*
 * Keeps intakes as JSON texts in one SQLite table and hands them back by firm and span of receipt
 * time. An intake goes in through toJson and dumpJson and comes out through parseJson and
 * fromJson; the columns beside the record are there for filtering, ordering and uniqueness. One
 * mutex guards the shared connection in both directions.
 */
#include "line/line_store.hpp"

#include "records/json.hpp"
#include "workspace/sql.hpp"

namespace ordovan::line {

namespace sql = workspace::sql;

LineStore::LineStore(const std::filesystem::path& file)
    : db_(sql::openSqlite(file, 5000, "the intake store")) {
  sql::exec(db_.get(), "PRAGMA journal_mode=WAL");
  sql::exec(db_.get(),
            "CREATE TABLE IF NOT EXISTS intakes ("
            " seq INTEGER PRIMARY KEY AUTOINCREMENT,"
            " firm TEXT NOT NULL,"
            " id TEXT NOT NULL UNIQUE,"
            " received_at TEXT NOT NULL,"
            " record TEXT NOT NULL)");
  sql::exec(db_.get(), "CREATE INDEX IF NOT EXISTS intakes_by_firm ON intakes(firm, received_at)");
}

LineStore::~LineStore() = default;

void LineStore::add(const std::string& firmKey, const Intake& intake) {
  const std::lock_guard lock(mutex_);
  // The id is unique over the whole table, not per firm, so the same id cannot be stored twice
  // even under different firm keys.
  sql::Statement insert(db_.get(),
                        "INSERT INTO intakes(firm, id, received_at, record) VALUES(?,?,?,?)");
  insert.bind(1, std::string_view(firmKey))
      .bind(2, std::string_view(intake.id))
      .bind(3, std::string_view(intake.receivedAt))
      .bind(4, std::string_view(dumpJson(toJson(intake))));
  insert.step();
}

std::vector<Intake> LineStore::receivedBetween(const std::string& firmKey, const std::string& since,
                                               const std::string& until) const {
  const std::lock_guard lock(mutex_);
  // Rows with equal receipt times fall back to seq, the order of insertion.
  sql::Statement query(db_.get(),
                       "SELECT record FROM intakes WHERE firm = ? AND received_at > ? AND "
                       "received_at <= ? ORDER BY received_at, seq");
  query.bind(1, std::string_view(firmKey))
      .bind(2, std::string_view(since))
      .bind(3, std::string_view(until));
  std::vector<Intake> out;
  while (query.step()) out.push_back(fromJson<Intake>(parseJson(query.text(0))));
  return out;
}

}  // namespace ordovan::line
