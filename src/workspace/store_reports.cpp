#include "workspace/store_reports.hpp"

#include <algorithm>
#include <string_view>
#include <vector>

#include "workspace/sql.hpp"

namespace ordovan::workspace {
namespace {

constexpr std::string_view kRange = " WHERE call_ms >= ?1 AND call_ms < ?2";

// Sums are cast: PostgreSQL sums whole numbers as its arbitrary-precision type.
constexpr std::string_view kGroups =
    "SELECT area, decision, status, engaged, count(*), CAST(sum(urgent) AS BIGINT), "
    "CAST(sum(soon) AS BIGINT), CAST(sum(CASE WHEN urgent > 0 THEN 1 ELSE 0 END) AS BIGINT), "
    "CAST(sum(CASE WHEN soon > 0 THEN 1 ELSE 0 END) AS BIGINT), CAST(sum(flags) AS BIGINT), "
    "CAST(sum(cleared) AS BIGINT), CAST(sum(confirmed) AS BIGINT), count(change_secs) FROM "
    "matter_reports";

// The condition each bar adds to the period's, the key (when it takes one) bound as ?3.
struct BucketRow {
  ReportBucket bucket;
  std::string_view condition;
};
constexpr BucketRow kBuckets[] = {
    {ReportBucket::all, ""},
    {ReportBucket::area, " AND area = ?3"},
    {ReportBucket::decision, " AND decision = ?3"},
    {ReportBucket::status, " AND status = ?3"},
    {ReportBucket::engaged, " AND engaged = 1"},
    {ReportBucket::urgent, " AND urgent > 0"},
    {ReportBucket::soon, " AND soon > 0"},
    {ReportBucket::flagged, " AND flags > 0"},
    {ReportBucket::cleared, " AND cleared > 0"},
    {ReportBucket::confirmed, " AND confirmed > 0"},
    {ReportBucket::open, " AND flags > cleared + confirmed"},
};

class ReadTogether {
 public:
  explicit ReadTogether(sql::Connection* db) : db_(db->inTransaction() ? nullptr : db) {
    if (db_ != nullptr) db_->beginRead();
  }
  ~ReadTogether() {
    if (db_ != nullptr) db_->rollback();
  }
  ReadTogether(const ReadTogether&) = delete;
  ReadTogether& operator=(const ReadTogether&) = delete;

 private:
  sql::Connection* db_;
};

// The least time within which `rank` (from 1) of the sorted times came.
std::int64_t atRank(std::vector<std::int64_t>& times, std::size_t rank) {
  const auto at = times.begin() + static_cast<std::ptrdiff_t>(rank - 1);
  std::nth_element(times.begin(), at, times.end());
  return *at;
}

}  // namespace

ReportCounts reportCounts(const WorkspaceStore& store, ReportRange range) {
  sql::Connection* db = store.db_.get();
  ReadTogether together(db);
  ReportCounts out;
  {
    sql::Statement st(db, "SELECT call_ms / 900000, count(*) FROM matter_reports" +
                              std::string(kRange) + " GROUP BY call_ms / 900000 ORDER BY 1");
    st.bind(1, range.fromMs).bind(2, range.toMs);
    while (st.step()) out.quarters.emplace_back(st.integer(0), st.integer(1));
  }
  std::int64_t changed = 0;
  {
    sql::Statement st(db, std::string(kGroups) + sql::indexedBy(db, "matter_reports_by_group") +
                              std::string(kRange).substr(1) +
                              " GROUP BY area, decision, status, engaged");
    st.bind(1, range.fromMs).bind(2, range.toMs);
    while (st.step()) {
      ReportGroup g;
      g.area = st.text(0);
      g.decision = st.text(1);
      g.status = st.text(2);
      g.engaged = st.integer(3) != 0;
      g.matters = st.integer(4);
      g.urgent = st.integer(5);
      g.soon = st.integer(6);
      g.urgentMatters = st.integer(7);
      g.soonMatters = st.integer(8);
      g.flags = st.integer(9);
      g.cleared = st.integer(10);
      g.confirmed = st.integer(11);
      g.changed = st.integer(12);
      changed += g.changed;
      out.groups.push_back(std::move(g));
    }
  }
  if (changed > 0) {
    // Read in call order and ranked here: asking the database for two ranks sorts them twice.
    std::vector<std::int64_t> times;
    times.reserve(static_cast<std::size_t>(changed));
    sql::Statement st(db, "SELECT change_secs FROM matter_reports" + std::string(kRange) +
                              " AND change_secs IS NOT NULL");
    st.bind(1, range.fromMs).bind(2, range.toMs);
    while (st.step()) times.push_back(st.integer(0));
    if (!times.empty()) {
      const std::size_t n = times.size();
      out.medianChangeSecs = atRank(times, (n + 1) / 2);
      out.p90ChangeSecs = atRank(times, (9 * n + 9) / 10);
    }
  }
  {
    sql::Statement st(db, "SELECT rule_id, min(title), count(*) FROM matter_report_deadlines" +
                              sql::indexedBy(db, "matter_report_deadlines_by_rule") +
                              std::string(kRange).substr(1) + " GROUP BY rule_id ORDER BY rule_id");
    st.bind(1, range.fromMs).bind(2, range.toMs);
    while (st.step()) out.rules.push_back({st.text(0), st.text(1), st.integer(2)});
  }
  return out;
}

std::vector<ReportMatter> reportMatters(const WorkspaceStore& store, const ReportQuery& query) {
  sql::Connection* db = store.db_.get();
  std::string statement;
  bool keyed = false;
  if (query.bucket == ReportBucket::rule) {
    statement = "SELECT DISTINCT matter_id, call_ms FROM matter_report_deadlines" +
                std::string(kRange) + " AND rule_id = ?3";
    keyed = true;
  } else {
    for (const BucketRow& row : kBuckets) {
      if (row.bucket != query.bucket) continue;
      statement = "SELECT matter_id, call_ms FROM matter_reports" + std::string(kRange) +
                  std::string(row.condition);
      keyed = row.condition.find("?3") != std::string_view::npos;
    }
  }
  statement += " ORDER BY call_ms DESC, matter_id";
  sql::Statement st(db, statement);
  st.bind(1, query.range.fromMs).bind(2, query.range.toMs);
  if (keyed) st.bind(3, std::string_view(query.key));
  std::vector<ReportMatter> out;
  while (st.step()) out.push_back({st.text(0), st.integer(1)});
  return out;
}

}  // namespace ordovan::workspace
