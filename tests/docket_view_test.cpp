// The docket screen's rows: which entries an open matter gives, the stretches they fall in
// around today, the filters, and pages that cut through a stretch.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/docket_view.hpp"

namespace ordovan::app {
namespace {

Matter matter(const std::string& id, const std::string& no, const std::string& area) {
  Matter m;
  m.id = id;
  m.no = no;
  m.title = "Title " + no;
  m.area = area;
  m.status = "new";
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

std::vector<DocketEntry> sample() {
  std::vector<DocketEntry> all;
  Matter a = matter("a", "OV-2026-0001", "personal-injury");
  a.deadlines = {deadline("pip:1", "2026-06-10"), deadline("neg:1", "2028-05-27"),
                 deadline("bad:1", "2026-02-30")};
  a.nextAction = {"Call back", "2026-06-11", "Callback asked"};
  a.escalations = {Escalation{"urgent", "Court date soon", std::nullopt}};
  Matter b = matter("b", "OV-2026-0002", "family");
  b.deadlines = {deadline("ans:1", "2026-06-17"), deadline("ans:2", "2026-06-18")};
  b.conflicts = {ConflictFlag{}};
  b.conflicts[0].id = "f1";
  Matter c = matter("c", "OV-2026-0003", "personal-injury");
  c.deadlines = {deadline("pip:3", "2026-07-11"), deadline("pip:4", "2026-07-12")};
  Matter closed = matter("z", "OV-2026-0009", "family");
  closed.status = "closed";
  closed.deadlines = {deadline("gone:1", "2026-06-12")};
  for (const Matter* m : {&a, &b, &c, &closed}) {
    auto e = docketEntriesOf(*m);
    all.insert(all.end(), e.begin(), e.end());
  }
  std::stable_sort(all.begin(), all.end(),
                   [](const DocketEntry& x, const DocketEntry& y) { return x.date < y.date; });
  return all;
}

// "heading" or "date what" per row, compact enough to compare a page at once.
std::vector<std::string> lines(const Json& view) {
  std::vector<std::string> out;
  for (const Json& r : view["rows"])
    out.push_back(r.contains("heading") ? "# " + r["heading"].get<std::string>()
                                        : r["date"].get<std::string>() + " " +
                                              r["what"].get<std::string>());
  return out;
}

TEST(DocketView, StretchesAroundTodayEachUnderItsHeading) {
  const Json v = docketView(sample(), kToday, {}, 0, 100);
  EXPECT_EQ(v["count"], 11);
  EXPECT_EQ(lines(v), (std::vector<std::string>{
                          "# Overdue · 1",
                          "Wednesday, June 10, 2026 Deadline pip:1",
                          "# This week · 2",
                          "Thursday, June 11, 2026 Next action: Call back",
                          "Wednesday, June 17, 2026 Deadline ans:1",
                          "# The next 30 days · 2",
                          "Thursday, June 18, 2026 Deadline ans:2",
                          "Saturday, July 11, 2026 Deadline pip:3",
                          "# Later · 2",
                          "Sunday, July 12, 2026 Deadline pip:4",
                          "Saturday, May 27, 2028 Deadline neg:1",
                      }));
  const Json& first = v["rows"][1];
  EXPECT_EQ(first["matterId"], "a");
  EXPECT_EQ(first["deadlineId"], "pip:1");
  EXPECT_EQ(first["section"], "overdue");
  EXPECT_EQ(first["meta"], "OV-2026-0001 · Title OV-2026-0001 · Personal injury · urgent");
  EXPECT_TRUE(v["rows"][3]["deadlineId"].is_null()) << "a next action opens the matter alone";
  EXPECT_EQ(v["rows"][4]["meta"], "OV-2026-0002 · Title OV-2026-0002 · Family law · 1 conflict flag");
}

TEST(DocketView, FiltersByAreaAndByFlag) {
  struct Case {
    DocketFilter filter;
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      {{"family", ""},
       {"# This week · 1", "Wednesday, June 17, 2026 Deadline ans:1", "# The next 30 days · 1",
        "Thursday, June 18, 2026 Deadline ans:2"}},
      {{"", "urgent"},
       {"# Overdue · 1", "Wednesday, June 10, 2026 Deadline pip:1", "# This week · 1",
        "Thursday, June 11, 2026 Next action: Call back", "# Later · 1",
        "Saturday, May 27, 2028 Deadline neg:1"}},
      {{"", "conflicts"},
       {"# This week · 1", "Wednesday, June 17, 2026 Deadline ans:1", "# The next 30 days · 1",
        "Thursday, June 18, 2026 Deadline ans:2"}},
      {{"personal-injury", "conflicts"}, {}},
  };
  for (const Case& c : cases) {
    const Json v = docketView(sample(), kToday, c.filter, 0, 100);
    EXPECT_EQ(lines(v), c.rows) << c.filter.area << "/" << c.filter.flag;
    EXPECT_EQ(v["count"], c.rows.size());
  }
  const Json none = docketView(sample(), kToday, {"personal-injury", "conflicts"}, 0, 100);
  EXPECT_EQ(none["emptyLine"], "No entry of the docket matches these filters.");
  EXPECT_EQ(docketView({}, kToday, {}, 0, 100)["emptyLine"],
            "No open matter has a deadline or a next action with a date.");
  // The choices are the areas present, whatever the filter.
  EXPECT_EQ(none["filters"]["areas"].size(), 2u);
}

TEST(DocketView, PagesCutAnywhereAndJoinUpToTheWhole) {
  const auto all = sample();
  const Json whole = docketView(all, kToday, {}, 0, 100);
  for (std::int64_t size : {1, 2, 3, 4}) {
    Json joined = Json::array();
    for (std::int64_t at = 0; at < whole["count"].get<std::int64_t>(); at += size) {
      const Json page = docketView(all, kToday, {}, at, size);
      EXPECT_EQ(page["offset"], at);
      EXPECT_EQ(page["count"], whole["count"]);
      for (const Json& r : page["rows"]) joined.push_back(r);
    }
    EXPECT_EQ(joined, whole["rows"]) << "pages of " << size;
  }
  EXPECT_TRUE(docketView(all, kToday, {}, 50, 10)["rows"].empty());
}

TEST(DocketView, AMatterThatIsNotOpenGivesNothing) {
  for (const char* status : {"closed", "declined", "referred"}) {
    Matter m = matter("z", "OV-2026-0009", "family");
    m.status = status;
    m.deadlines = {deadline("x:1", "2026-06-12")};
    m.nextAction = {"Call", "2026-06-12", ""};
    EXPECT_TRUE(docketEntriesOf(m).empty()) << status;
  }
}

}  // namespace
}  // namespace ordovan::app
