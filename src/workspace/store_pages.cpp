// The store's paged listing. Every query is plain SQL over the listing columns; the order is the
// index `matters_newest`, so a page costs its offset in index steps, not a read of every row.
#include "workspace/store_pages.hpp"

#include <algorithm>
#include <string_view>
#include <vector>

#include "workspace/matter_rows.hpp"
#include "workspace/sql.hpp"

namespace ordovan::workspace {
namespace {

// The filter's conditions as SQL text with `?` for each value, and the values in that order.
// Only these fixed fragments ever become SQL; what the user chose is bound.
struct Where {
  std::string sql;
  std::vector<std::string> values;
};

Where whereOf(const ListFilter& f) {
  Where w;
  auto add = [&](std::string_view condition) {
    w.sql += (w.sql.empty() ? " WHERE " : " AND ") + std::string(condition);
  };
  if (f.status) {
    add("status = ?");
    w.values.push_back(*f.status);
  }
  if (f.area) {
    add("area = ?");
    w.values.push_back(*f.area);
  }
  if (f.flagged) add("open_flags > 0");
  if (f.urgent) add("urgent <> 0");
  return w;
}

int bindAll(sql::Statement& st, const Where& w) {
  int at = 0;
  for (const std::string& v : w.values) st.bind(++at, std::string_view(v));
  return at;
}

std::string summarySelect() {
  return "SELECT " + std::string(rows::kSummaryColumns) + " FROM matters AS m";
}

}  // namespace

bool ListFilter::admits(const MatterSummary& s) const {
  return (!status || s.status == *status) && (!area || s.area == *area) &&
         (!flagged || s.openFlags > 0) && (!urgent || s.urgent);
}

bool newerFirst(const MatterSummary& a, const MatterSummary& b) {
  if (a.createdAt != b.createdAt) return a.createdAt > b.createdAt;
  return a.id < b.id;
}

std::int64_t WorkspaceStore::countSummaries(const ListFilter& filter) const {
  const Where w = whereOf(filter);
  sql::Statement st(db_.get(), "SELECT COUNT(*) FROM matters" + w.sql);
  bindAll(st, w);
  return st.step() ? st.integer(0) : 0;
}

std::vector<MatterSummary> WorkspaceStore::summaryPage(const ListFilter& filter,
                                                       std::int64_t offset,
                                                       std::int64_t limit) const {
  std::vector<MatterSummary> out;
  if (limit <= 0 || offset < 0) return out;
  // The ids are picked from the index alone (the skipped rows are never read), then only the
  // page's own rows are.
  const Where w = whereOf(filter);
  sql::Statement st(
      db_.get(),
      summarySelect() + " WHERE m.id IN (SELECT id FROM matters" + w.sql +
          " ORDER BY created_at DESC, id LIMIT ? OFFSET ?) ORDER BY m.created_at DESC, m.id");
  int at = bindAll(st, w);
  st.bind(++at, limit);
  st.bind(++at, offset);
  out.reserve(static_cast<std::size_t>(limit));
  while (st.step()) out.push_back(rows::readSummary(st));
  return out;
}

std::int64_t WorkspaceStore::summariesBefore(const ListFilter& filter,
                                             const MatterSummary& s) const {
  Where w = whereOf(filter);
  w.sql += (w.sql.empty() ? " WHERE " : " AND ");
  w.sql += "(created_at > ? OR (created_at = ? AND id < ?))";
  w.values.insert(w.values.end(), {s.createdAt, s.createdAt, s.id});
  sql::Statement st(db_.get(), "SELECT COUNT(*) FROM matters" + w.sql);
  bindAll(st, w);
  return st.step() ? st.integer(0) : 0;
}

std::vector<MatterSummary> WorkspaceStore::summariesOf(const std::vector<std::string>& ids) const {
  std::vector<MatterSummary> out;
  sql::Statement st(db_.get(), summarySelect() + " WHERE m.id = ?");
  for (const std::string& id : ids) {
    st.reset();
    st.bind(1, std::string_view(id));
    if (st.step()) out.push_back(rows::readSummary(st));
  }
  return out;
}

std::vector<std::string> WorkspaceStore::idsCreatedAfter(std::string_view instant) const {
  // Read from the index by time, then put in order here: ordered by id, the query would read
  // every matter's row to test its time.
  sql::Statement st(db_.get(), "SELECT id FROM matters WHERE created_at > ?");
  st.bind(1, instant);
  std::vector<std::string> out;
  while (st.step()) out.push_back(st.text(0));
  std::sort(out.begin(), out.end());
  return out;
}

std::optional<std::pair<std::string, std::string>> WorkspaceStore::oldestKeyAfter(
    std::string_view instant) const {
  sql::Statement st(db_.get(),
                    "SELECT id, created_at FROM matters WHERE created_at > ? ORDER BY created_at, "
                    "id DESC LIMIT 1");
  st.bind(1, instant);
  if (!st.step()) return std::nullopt;
  return std::make_pair(st.text(0), st.text(1));
}

std::vector<std::string> WorkspaceStore::newestIds() const {
  sql::Statement st(db_.get(),
                    "SELECT id FROM matters WHERE created_at = (SELECT MAX(created_at) FROM "
                    "matters) ORDER BY id");
  std::vector<std::string> out;
  while (st.step()) out.push_back(st.text(0));
  return out;
}

std::vector<std::pair<std::string, std::string>> WorkspaceStore::newestKeys(
    const std::optional<std::pair<std::string, std::string>>& after, std::int64_t limit) const {
  // A key set, not an offset: walking the whole list in steps costs each row once.
  // The bound on created_at alone lets the index start at the key; the OR alone would not.
  sql::Statement st(
      db_.get(), after ? "SELECT id, created_at FROM matters WHERE created_at <= ? AND (created_at "
                         "< ? OR id > ?) "
                         "ORDER BY created_at DESC, id LIMIT ?"
                       : "SELECT id, created_at FROM matters ORDER BY created_at DESC, id LIMIT ?");
  int at = 0;
  if (after) {
    st.bind(++at, std::string_view(after->second));
    st.bind(++at, std::string_view(after->second));
    st.bind(++at, std::string_view(after->first));
  }
  st.bind(++at, limit);
  std::vector<std::pair<std::string, std::string>> out;
  while (st.step()) out.emplace_back(st.text(0), st.text(1));
  return out;
}

std::vector<std::string> WorkspaceStore::areasInUse() const {
  // One lookup in the area index per distinct area, instead of a pass over every matter: the
  // next area is the least one after the last found.
  sql::Statement st(db_.get(), R"SQL(
WITH RECURSIVE found(area) AS (
  SELECT MIN(area) FROM matters
  UNION ALL
  SELECT (SELECT MIN(area) FROM matters WHERE area > found.area) FROM found
  WHERE found.area IS NOT NULL)
SELECT area FROM found WHERE area IS NOT NULL)SQL");
  std::vector<std::string> out;
  while (st.step()) out.push_back(st.text(0));
  return out;
}

}  // namespace ordovan::workspace
