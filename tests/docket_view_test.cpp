// The docket screen's rows: which rows a matter gives, the stretches they fall in around today,
// the filters, and pages that cut through a stretch; the store's docket (in a file and in
// PostgreSQL) answering exactly as the same rows held in memory, before and after the matters
// change.
#include "app/docket_view.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/postgres_db.hpp"
#include "support/temp_dir.hpp"
#include "workspace/postgres_address.hpp"
#include "workspace/sql.hpp"
#include "workspace/store.hpp"

namespace ordovan::app {
namespace {

using workspace::DocketFilter;
using workspace::DocketRow;

// An open matter with fixed times and nothing dated, so it gives no docket row until a test adds a
// deadline or a next action.
Matter matter(const std::string& id, const std::string& no, const std::string& area) {
  Matter m;
  m.id = id;
  m.no = no;
  m.title = "Title " + no;
  m.area = area;
  m.status = "new";
  m.createdAt = "2026-06-01T12:00:00.000Z";
  m.updatedAt = m.createdAt;
  return m;
}

Deadline deadline(const std::string& id, const std::string& due) {
  Deadline d;
  d.id = id;
  d.title = "Deadline " + id;
  d.due = due;
  return d;
}

// Today is Thursday 2026-06-11.
constexpr const char* kToday = "2026-06-11";

// Four matters that between them reach every stretch and filter. The three open ones give eight
// rows: three from the first, two from the second and three from the third. The closed one gives
// none.
std::vector<Matter> matters() {
  Matter a = matter("a", "OV-2026-0001", "personal-injury");
  // One deadline a day overdue, one almost two years off, and one on a day that does not exist,
  // which gives no row.
  a.deadlines = {deadline("pip:1", "2026-06-10"), deadline("neg:1", "2028-05-27"),
                 deadline("bad:1", "2026-02-30")};
  a.nextAction = {"Call back", "2026-06-11", "Callback asked"};
  a.escalations = {Escalation{"urgent", "Court date soon", std::nullopt}};
  Matter b = matter("b", "OV-2026-0002", "family");
  // Given latest first, so the view has to sort by date. June 17 and 18 also lie on either side of
  // the border between this week and the next 30 days.
  b.deadlines = {deadline("ans:2", "2026-06-18"), deadline("ans:1", "2026-06-17")};
  b.conflicts = {ConflictFlag{}};
  b.conflicts[0].id = "f1";
  Matter c = matter("c", "OV-2026-0003", "personal-injury");
  // Two rows of one day: the record's order stays.
  c.deadlines = {deadline("pip:4", "2026-07-12"), deadline("pip:3", "2026-07-11"),
                 deadline("pip:5", "2026-07-12")};
  Matter closed = matter("z", "OV-2026-0009", "family");
  closed.status = "closed";
  // Due tomorrow, so it would appear under "This week" if the status were ignored.
  closed.deadlines = {deadline("gone:1", "2026-06-12")};
  return {a, b, c, closed};
}

// Joins the rows matter by matter without sorting. Ordering is left to the source and the view
// under test.
std::vector<DocketRow> rowsOf(const std::vector<Matter>& list) {
  std::vector<DocketRow> out;
  for (const Matter& m : list) {
    auto r = workspace::docketRowsOf(m);
    out.insert(out.end(), r.begin(), r.end());
  }
  return out;
}

// "# heading" or "date what" per row, compact enough to compare a page at once.
std::vector<std::string> lines(const Json& view) {
  // Only heading rows have the "heading" key; every other row must have "date" and "what".
  std::vector<std::string> out;
  for (const Json& r : view["rows"])
    out.push_back(r.contains("heading")
                      ? "# " + r["heading"].get<std::string>()
                      : r["date"].get<std::string>() + " " + r["what"].get<std::string>());
  return out;
}

// Starts at row 0 with a limit far above what these tests hold, so it is the uncut view. The
// filter itself sits in the source; filtered only tells the view that there is one, so the two
// must be set together.
Json whole(const DocketSource& source, bool filtered = false) {
  return docketView(source, kToday, filtered, 0, 1000);
}

// Pins the borders of the stretches. Today and the six days after it are this week (June 11 to
// 17), June 18 to July 11, the thirtieth day, are the next 30 days, and July 12 is already later.
// The two rows of July 12 keep the record's order, pip:4 before pip:5.
TEST(DocketView, StretchesAroundTodayEachUnderItsHeading) {
  const Json v = whole(heldDocket(rowsOf(matters()), {}));
  // Headings count as rows: eight entries and four headings.
  EXPECT_EQ(v["count"], 12);
  EXPECT_EQ(lines(v), (std::vector<std::string>{
                          "# Overdue · 1",
                          "Wednesday, June 10, 2026 Deadline pip:1",
                          "# This week · 2",
                          "Thursday, June 11, 2026 Next action: Call back",
                          "Wednesday, June 17, 2026 Deadline ans:1",
                          "# The next 30 days · 2",
                          "Thursday, June 18, 2026 Deadline ans:2",
                          "Saturday, July 11, 2026 Deadline pip:3",
                          "# Later · 3",
                          "Sunday, July 12, 2026 Deadline pip:4",
                          "Sunday, July 12, 2026 Deadline pip:5",
                          "Saturday, May 27, 2028 Deadline neg:1",
                      }));
  // Row 0 is the "Overdue" heading, so the first entry is row 1.
  const Json& first = v["rows"][1];
  EXPECT_EQ(first["matterId"], "a");
  EXPECT_EQ(first["deadlineId"], "pip:1");
  EXPECT_EQ(first["section"], "overdue");
  EXPECT_EQ(first["meta"], "OV-2026-0001 · Title OV-2026-0001 · Personal injury · urgent");
  EXPECT_TRUE(v["rows"][3]["deadlineId"].is_null()) << "a next action opens the matter alone";
  EXPECT_EQ(v["rows"][4]["meta"],
            "OV-2026-0002 · Title OV-2026-0002 · Family law · 1 conflict flag");
}

// A filter and the lines it must leave. The filter's fields are, in order, the area, urgent only
// and conflict flags only.
struct FilterCase {
  const char* what;
  DocketFilter filter;
  std::vector<std::string> rows;
};

// Shared by the held and the stored tests, so both answer to the same lines. Filters pick whole
// matters: "urgent" keeps all three rows of the first one. They also combine: the only flagged
// matter is a family one, so flagged personal-injury matters give nothing. Heading counts are
// those after filtering.
const std::vector<FilterCase>& filterCases() {
  // Static, so the reference returned stays valid for the callers' loops.
  static const std::vector<FilterCase> cases = {
      {"an area",
       {"family", false, false},
       {"# This week · 1", "Wednesday, June 17, 2026 Deadline ans:1", "# The next 30 days · 1",
        "Thursday, June 18, 2026 Deadline ans:2"}},
      {"urgent",
       {std::nullopt, true, false},
       {"# Overdue · 1", "Wednesday, June 10, 2026 Deadline pip:1", "# This week · 1",
        "Thursday, June 11, 2026 Next action: Call back", "# Later · 1",
        "Saturday, May 27, 2028 Deadline neg:1"}},
      {"conflict flags",
       {std::nullopt, false, true},
       {"# This week · 1", "Wednesday, June 17, 2026 Deadline ans:1", "# The next 30 days · 1",
        "Thursday, June 18, 2026 Deadline ans:2"}},
      {"nothing matches", {"personal-injury", false, true}, {}},
  };
  return cases;
}

TEST(DocketView, FiltersByAreaAndByFlag) {
  for (const FilterCase& c : filterCases()) {
    const Json v = whole(heldDocket(rowsOf(matters()), c.filter), true);
    EXPECT_EQ(lines(v), c.rows) << c.what;
    // A stretch left without entries loses its heading too, so the case that matches nothing
    // counts 0.
    EXPECT_EQ(v["count"], c.rows.size()) << c.what;
  }
  // An empty view says why it is empty: filters that matched nothing here, a docket with nothing
  // in it below.
  EXPECT_EQ(whole(heldDocket(rowsOf(matters()), {"criminal", false, false}), true)["emptyLine"],
            "No entry of the docket matches these filters.");
  EXPECT_EQ(whole(heldDocket({}, {}))["emptyLine"],
            "No open matter has a deadline or a next action with a date.");
}

// Pages of every size join up to the whole, whichever rows a page starts or ends on (a heading,
// the last entry of a stretch, past the end).
void expectPagesJoinUp(const DocketSource& source, const std::string& what) {
  const Json all = whole(source);
  const auto count = all["count"].get<std::int64_t>();
  // With twelve rows, size 1 puts each heading on a page by itself, and size 5 starts pages at 0,
  // 5 and 10, the last holding two rows.
  for (std::int64_t size : {1, 2, 3, 5}) {
    Json joined = Json::array();
    for (std::int64_t at = 0; at < count; at += size) {
      const Json page = docketView(source, kToday, false, at, size);
      EXPECT_EQ(page["offset"], at);
      // Each page reports the total of the whole view, not its own length.
      EXPECT_EQ(page["count"], count);
      EXPECT_LE(page["rows"].size(), static_cast<std::size_t>(size));
      for (const Json& r : page["rows"]) joined.push_back(r);
    }
    // Compares the complete rows and not just their text, so a heading's count must be that of its
    // whole stretch even when the page cuts through it.
    EXPECT_EQ(joined, all["rows"]) << what << ": pages of " << size;
  }
  // An offset equal to the count is just past the last row and must give an empty page, not an
  // error.
  EXPECT_TRUE(docketView(source, kToday, false, count, 10)["rows"].empty()) << what;
}

TEST(DocketView, PagesCutAnywhereAndJoinUpToTheWhole) {
  expectPagesJoinUp(heldDocket(rowsOf(matters()), {}), "held");
}

// The matter has both a deadline and a next action due tomorrow, so a zero count rules out either
// row, and a heading with them.
TEST(DocketView, AMatterThatIsNotOpenIsLeftOut) {
  for (const char* status : {"closed", "declined", "referred"}) {
    Matter m = matter("z", "OV-2026-0009", "family");
    m.status = status;
    m.deadlines = {deadline("x:1", "2026-06-12")};
    m.nextAction = {"Call", "2026-06-12", ""};
    EXPECT_EQ(whole(heldDocket(workspace::docketRowsOf(m), {}))["count"], 0) << status;
  }
}

enum class Backend { sqlite, postgresql };

// Runs each test once per backend on a firm store of its own. The rows held in memory, checked
// line by line by the tests above, serve as the measure for the store's answers.
class StoredDocket : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    workspace::Locations at{dir_.path() / "data", dir_.path() / "config"};
    if (GetParam() == Backend::postgresql) {
      const auto cluster = ordovan::testing::postgresCluster();
      // GTEST_SKIP returns from SetUp and gtest then leaves out the test body, so the still empty
      // store_ is not touched.
      if (!cluster) GTEST_SKIP() << "no PostgreSQL cluster was started for this run";
      at.firmStore = ordovan::testing::freshPostgresDatabase(*cluster);
    }
    // Kept because backToTheVersionBefore has to reach and reopen the very same store.
    at_ = at;
    store_.emplace(workspace::WorkspaceStore::open(at, workspace::Workspace::firm));
  }
  // The store as the version before the docket's rows left it: no table of them.
  void backToTheVersionBefore() {
    // Closes the store first, so that the tables are changed with no connection of its own still
    // open on them.
    store_.reset();
    if (GetParam() == Backend::sqlite) {
      // SQLite carries its schema version in user_version; the PostgreSQL store keeps it in a
      // table. Dropping the rows and setting the version back must go together, or reopening would
      // not know that the rows have to be made again.
      workspace::sql::openSqlite(at_.dataDir / "ordovan-firm.sqlite3", 1000)
          ->exec("DROP TABLE matter_docket; PRAGMA user_version = 10;");
    } else {
      const auto address = workspace::parseStoreAddress(*at_.firmStore);
      workspace::sql::openPostgres(address.params, address.shown)
          ->exec("DROP TABLE matter_docket; UPDATE ordovan_store SET version = 10");
    }
    // A shared store is brought up only when asked (store upgrade, or the window's question).
    store_.emplace(workspace::WorkspaceStore::open(at_, workspace::Workspace::firm,
                                                   workspace::makePlatformVault,
                                                   workspace::SharedUpgrade::allow));
  }
  StoreAccess access() {
    // Looks up store_ at each call rather than holding on to one store, so it also works after the
    // store has been closed and reopened.
    return [this](const std::function<void(workspace::WorkspaceStore&)>& f) { f(*store_); };
  }
  // The store's answers beside those of the same matters' rows held in memory.
  void expectSameAsHeld(const std::vector<Matter>& list, const std::string& what) {
    SCOPED_TRACE(what);
    // Compares the complete JSON of the view: order, headings, counts and details alike.
    EXPECT_EQ(whole(storeDocket(access(), {})), whole(heldDocket(rowsOf(list), {})));
    for (const FilterCase& c : filterCases())
      EXPECT_EQ(whole(storeDocket(access(), c.filter), true),
                whole(heldDocket(rowsOf(list), c.filter), true))
          << c.what;
    expectPagesJoinUp(storeDocket(access(), {}), what);
  }

  // Members are destroyed in reverse order, so the store goes before the directory it may lie in.
  ordovan::testing::TempDir dir_;
  workspace::Locations at_;
  std::optional<workspace::WorkspaceStore> store_;
};

TEST_P(StoredDocket, AnswersAsTheRecordsSayAndFollowsTheirChanges) {
  std::vector<Matter> list = matters();
  // Writes the matters once before they change, so the second write has to replace or remove
  // docket rows that are already there.
  store_->putMatters(list);
  expectSameAsHeld(list, "as stored");

  // A matter closed leaves; a deadline dropped goes; a flag resolved stops counting.
  list[0].status = "closed";
  // Drops pip:5, the last deadline of the third matter; its other row of the same day must stay.
  list[2].deadlines.pop_back();
  // The second matter has no other flag, so the conflict filter must now find nothing.
  list[1].conflicts[0].resolution =
      FlagResolution{"cleared", "Not the same person", "A. B.", "2026-06-11T12:00:00.000Z"};
  store_->putMatters(list);
  expectSameAsHeld(list, "after changes");
  // A fixed answer beside the comparison: with the first matter closed, its overdue row and its
  // next action are gone, so the view opens with June 17 alone under "This week".
  EXPECT_EQ(lines(whole(storeDocket(access(), {}))).front(), "# This week · 1");
}

// Saves the matters, takes their docket rows away and reopens. The answers can then be right only
// if opening made the rows again from the stored records.
TEST_P(StoredDocket, AStoreOfTheVersionBeforeGetsItsRowsFromTheRecords) {
  const std::vector<Matter> list = matters();
  store_->putMatters(list);
  backToTheVersionBefore();
  expectSameAsHeld(list, "brought up to date");
}

// The suffix of each test's name. gtest accepts only letters, digits and underscores there, so the
// names have no spaces or hyphens.
std::string backendName(const ::testing::TestParamInfo<Backend>& info) {
  return info.param == Backend::sqlite ? "SQLite" : "PostgreSQL";
}

INSTANTIATE_TEST_SUITE_P(Stores, StoredDocket,
                         ::testing::Values(Backend::sqlite, Backend::postgresql), backendName);

}  // namespace
}  // namespace ordovan::app
