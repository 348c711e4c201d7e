// The docket's rows and the store's counts and pages of them. Every query is plain SQL over
// matter_docket; the filters and the order are columns of its index, so a count is one walk of
// the index and a page costs its offset in index steps.
#include "workspace/store_docket.hpp"

#include <algorithm>

#include "text/calendar.hpp"
#include "workspace/sql.hpp"
#include "workspace/store.hpp"

namespace ordovan::workspace {

bool onDocket(std::string_view status) {
  return std::find(std::begin(kOffDocketStatuses), std::end(kOffDocketStatuses), status) ==
         std::end(kOffDocketStatuses);
}

std::vector<DocketRow> docketRowsOf(const Matter& m) {
  DocketRow base;
  base.matterId = m.id;
  base.no = m.no;
  base.title = m.title;
  base.area = m.area;
  base.status = m.status;
  base.urgent = std::any_of(m.escalations.begin(), m.escalations.end(),
                            [](const Escalation& e) { return e.level == "urgent"; });
  base.openFlags = static_cast<int>(std::count_if(
      m.conflicts.begin(), m.conflicts.end(), [](const ConflictFlag& f) { return !f.resolution; }));
  std::vector<DocketRow> out;
  for (const Deadline& d : m.deadlines) {
    if (!text::isRealDate(d.due)) continue;
    DocketRow r = base;
    r.date = d.due;
    r.deadlineId = d.id;
    r.what = d.title;
    out.push_back(std::move(r));
  }
  if (!m.nextAction.text.empty() && text::isRealDate(m.nextAction.due)) {
    DocketRow r = base;
    r.date = m.nextAction.due;
    r.what = "Next action: " + m.nextAction.text;
    out.push_back(std::move(r));
  }
  return out;
}

bool DocketFilter::admits(const DocketRow& r) const {
  return onDocket(r.status) && (!area || r.area == *area) && (!urgent || r.urgent) &&
         (!flagged || r.openFlags > 0);
}

bool docketBefore(const DocketRow& a, const DocketRow& b) {
  if (a.date != b.date) return a.date < b.date;
  if (a.no != b.no) return a.no < b.no;
  return a.matterId < b.matterId;  // a matter's own rows keep their order (a stable sort)
}

namespace {

// The filter's conditions with `?` for each value, and the values in that order. Only these
// fixed fragments ever become SQL; what the user chose is bound.
struct Where {
  std::string sql;
  std::vector<std::string> values;
};

Where whereOf(const DocketFilter& f) {
  Where w;
  w.sql = " WHERE status NOT IN (";
  for (std::string_view s : kOffDocketStatuses) {
    w.sql.append(w.values.empty() ? "?" : ", ?");
    w.values.emplace_back(s);
  }
  w.sql.append(")");
  if (f.area) {
    w.sql.append(" AND area = ?");
    w.values.push_back(*f.area);
  }
  if (f.urgent) w.sql.append(" AND urgent <> 0");
  if (f.flagged) w.sql.append(" AND open_flags > 0");
  return w;
}

constexpr const char* kOrder = " ORDER BY date, no, matter_id, seq";

}  // namespace

std::vector<std::int64_t> WorkspaceStore::docketCounts(
    const DocketFilter& filter, const std::vector<std::string>& bounds) const {
  std::string select = "SELECT COUNT(*)";
  for (std::size_t i = 0; i < bounds.size(); ++i)
    select.append(", COALESCE(SUM(CASE WHEN date < ? THEN 1 ELSE 0 END), 0)");
  const Where w = whereOf(filter);
  sql::Statement st(db_.get(), select + " FROM matter_docket" + w.sql);
  int at = 0;
  for (const std::string& b : bounds) st.bind(++at, std::string_view(b));
  for (const std::string& v : w.values) st.bind(++at, std::string_view(v));
  std::vector<std::int64_t> out;
  if (!st.step()) return std::vector<std::int64_t>(bounds.size() + 1, 0);
  for (std::size_t i = 0; i < bounds.size(); ++i)
    out.push_back(st.integer(static_cast<int>(i) + 1));
  out.push_back(st.integer(0));
  return out;
}

std::vector<DocketRow> WorkspaceStore::docketPage(const DocketFilter& filter, std::int64_t offset,
                                                  std::int64_t limit) const {
  std::vector<DocketRow> out;
  if (limit <= 0 || offset < 0) return out;
  // The keys are picked from the index alone (the skipped rows are never read), then only the
  // page's own rows are.
  const Where w = whereOf(filter);
  sql::Statement st(db_.get(),
                    std::string("SELECT matter_id, no, title, area, status, date, deadline_id, "
                                "what, urgent, open_flags FROM matter_docket WHERE (matter_id, "
                                "seq) IN (SELECT matter_id, seq FROM matter_docket") +
                        w.sql + kOrder + " LIMIT ? OFFSET ?)" + kOrder);
  int at = 0;
  for (const std::string& v : w.values) st.bind(++at, std::string_view(v));
  st.bind(++at, limit);
  st.bind(++at, offset);
  while (st.step()) {
    DocketRow r;
    r.matterId = st.text(0);
    r.no = st.text(1);
    r.title = st.text(2);
    r.area = st.text(3);
    r.status = st.text(4);
    r.date = st.text(5);
    r.deadlineId = st.optionalText(6);
    r.what = st.text(7);
    r.urgent = st.integer(8) != 0;
    r.openFlags = static_cast<int>(st.integer(9));
    out.push_back(std::move(r));
  }
  return out;
}

}  // namespace ordovan::workspace
