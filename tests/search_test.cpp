// Search through the command API: each field a matter is found by, accents and phone forms,
// filters, where each hit matched, and texts that must stay words (never query syntax), with the
// firm workspace in a file and in a shared PostgreSQL database. Then the shared store's own cases:
// the same answers as the file for the same workspace, writes through one connection found
// through another, and a shared store of the version before brought up to date.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "app/api.hpp"
#include "app/controller.hpp"
#include "records/instant.hpp"
#include "records/json.hpp"
#include "support/api_command.hpp"
#include "support/fixed_environment.hpp"
#include "support/postgres_db.hpp"
#include "support/search_answer.hpp"
#include "support/temp_dir.hpp"
#include "workspace/postgres_address.hpp"
#include "workspace/sample.hpp"
#include "workspace/search_index.hpp"

namespace ordovan::app {
namespace {

using workspace::Workspace;

enum class Backend { sqlite, postgresql };

std::string backendName(const ::testing::TestParamInfo<Backend>& info) {
  return info.param == Backend::sqlite ? "SQLite" : "PostgreSQL";
}

class SearchTest : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    if (GetParam() == Backend::postgresql) {
      const auto cluster = testing::postgresCluster();
      if (!cluster) GTEST_SKIP() << "no PostgreSQL cluster was started for this run";
      where_.firmStore = testing::freshPostgresDatabase(*cluster);
    }
    controller_ =
        std::make_unique<Controller>(where_, testing::fixedEnvironment("2026-03-03T15:00:00.000Z"));
    ASSERT_TRUE(controller_->open(Workspace::firm, std::nullopt));
    Party client;
    client.name = "José Peña";
    client.role = "client";
    client.kind = "person";
    client.phone = "(305) 555-0199";
    client.email = "jose.pena@example.com";
    Party other;
    other.name = "Brackwater Pallet Co.";
    other.role = "opposing business";
    other.kind = "company";
    other.phone = "+13055550188";
    Matter m = workspace::sampleMatter("OV-2026-0042", "Peña — forklift injury", "workers-comp",
                                       "2026-03-01T10:00:00.000Z", "new", "Summary.",
                                       {client, other}, {"Call back.", "2026-03-02"});
    Intake in;
    in.id = "vl-search";
    in.startedAt = "2026-03-01T09:00:00.000Z";
    in.callerNumber = "+1 212 555 0100";
    in.lines = {{1, "agent", "Who am I speaking with?", 0.0},
                {2, "caller", "José. My number, it's 305-555-0199, call after five.", 3.0},
                {3, "caller", "The forklift at the Quillmoor yard tipped over onto my foot.", 9.0}};
    m.intakes = {in};
    TimelineEntry note;
    note.id = m.id + "-n1";
    note.at = "2026-03-02T10:00:00.000Z";
    note.kind = "note";
    note.title = "Note";
    note.detail = "Asked for the incident report from the warehouse manager.";
    m.timeline.push_back(note);
    // A flag the attorney resolved, with what was checked, and one still open.
    ConflictFlag reviewed;
    reviewed.id = "f1";
    reviewed.newParty = "José Peña";
    reviewed.matchedName = "Jose Pena";
    reviewed.matterNo = "OV-2025-0007";
    reviewed.reason = "Same name";
    reviewed.resolution =
        FlagResolution{"cleared", "Different man: the Dade clerk's birth date differs.", "Attorney",
                       "2026-03-02T11:00:00.000Z"};
    ConflictFlag open = reviewed;
    open.id = "f2";
    open.matchedName = "Brackwater Pallet";
    open.reason = "Similar company name (zanzibar)";
    open.resolution.reset();
    m.conflicts = {reviewed, open};
    MatterDocument doc;
    doc.id = "d1";
    doc.name = "ER discharge summary.pdf";
    doc.type = "application/pdf";
    doc.kind = "document";
    m.documents.push_back(doc);
    controller_->onBuilt(m, std::nullopt);
    Matter plain = workspace::sampleMatter("OV-2026-0043", "Lindqvist — dog bite",
                                           "personal-injury", "2026-03-02T10:00:00.000Z", "engaged",
                                           "Summary.", {}, {"Call back.", "2026-03-02"});
    controller_->onBuilt(plain, std::nullopt);
  }

  ApiResponse search(const Json& body) {
    Api api(*controller_);
    return testing::sendCommand(api, "search", body);
  }

  testing::TempDir dir_;
  workspace::Locations where_{dir_.path() / "data", dir_.path() / "config"};
  std::unique_ptr<Controller> controller_;
};

// What only a workspace file has: its FTS5 table, read here from outside the store.
using FileSearchTest = SearchTest;

TEST_P(SearchTest, EachFieldAccentsAndPhoneForms) {
  struct Case {
    const char* text;
    const char* no;     // the one matter found, or nullptr for none
    const char* field;  // where it matched
    const char* label;
  };
  const Case cases[] = {
      {"OV-2026-0042", "OV-2026-0042", "number", "Number"},
      {"forklift injury", "OV-2026-0042", "title", "Title"},
      {"jose pena", "OV-2026-0042", "party", "client"},
      {"PEÑA", "OV-2026-0042", "title", "Title"},
      {"brackwater", "OV-2026-0042", "party", "opposing business"},
      {"305 555 0199", "OV-2026-0042", "phone", "Phone (José Peña)"},
      {"3055550199", "OV-2026-0042", "phone", "Phone (José Peña)"},
      {"(212) 555-0100", "OV-2026-0042", "phone", "Caller number"},
      // Every common US form, with the country code or without, and the local number alone.
      {"+1 305 555 0199", "OV-2026-0042", "phone", "Phone (José Peña)"},
      {"1-305-555-0199", "OV-2026-0042", "phone", "Phone (José Peña)"},
      {"305.555.0199", "OV-2026-0042", "phone", "Phone (José Peña)"},
      {"305 5550199", "OV-2026-0042", "phone", "Phone (José Peña)"},
      {"555-0199", "OV-2026-0042", "phone", "Phone (José Peña)"},
      {"212-555-0100", "OV-2026-0042", "phone", "Caller number"},
      {"2125550100", "OV-2026-0042", "phone", "Caller number"},
      {"555 0100", "OV-2026-0042", "phone", "Caller number"},
      {"305-555-0100", nullptr, nullptr, nullptr},
      // Written without a mark, the number is found by its parts all the same.
      {"305-555-0188", "OV-2026-0042", "phone", "Phone (Brackwater Pallet Co.)"},
      {"555-0188", "OV-2026-0042", "phone", "Phone (Brackwater Pallet Co.)"},
      // Marks alone name nothing to look for.
      {"%", nullptr, nullptr, nullptr},
      {"--", nullptr, nullptr, nullptr},
      {"'\"*_\\", nullptr, nullptr, nullptr},
      {"jose.pena@example.com", "OV-2026-0042", "email", "E-mail (José Peña)"},
      {"quillmoor yard", "OV-2026-0042", "transcript", "Line 3"},
      {"warehouse manager", "OV-2026-0042", "notes", "Note"},
      {"dade clerk", "OV-2026-0042", "notes", "Conflict review (Jose Pena)"},
      {"zanzibar", nullptr, nullptr, nullptr},  // a flag's own reason is not the attorney's
      {"discharge", "OV-2026-0042", "document", "Document"},
      {"lindq", "OV-2026-0043", "title", "Title"},  // the word being typed is a prefix
      {"zebra", nullptr, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    const ApiResponse r = search(Json{{"text", c.text}});
    ASSERT_EQ(r.status, 200) << c.text << r.body;
    const Json body = parseJson(r.body);
    EXPECT_EQ(body["total"], 2) << c.text;
    if (!c.no) {
      EXPECT_EQ(body["count"], 0) << c.text;
      continue;
    }
    ASSERT_EQ(body["count"], 1) << c.text << r.body;
    const Json& item = body["items"][0];
    EXPECT_EQ(item["no"], c.no) << c.text;
    // The field asked about is among the hits shown (others may match as well: a name is in the
    // title and the e-mail address too).
    bool shown = false;
    for (const Json& h : item["hits"])
      shown = shown || (h["field"] == c.field && h["label"] == c.label);
    EXPECT_TRUE(shown) << c.text << r.body;
  }
}

TEST_P(SearchTest, HitsMarkTheTermInAnExcerpt) {
  const Json body = parseJson(search(Json{{"text", "305-555-0199"}}).body);
  const Json& hits = body["items"][0]["hits"];
  bool line = false;
  for (const Json& h : hits) {
    if (h["label"] != "Line 2") continue;
    line = true;
    EXPECT_EQ(h["text"], "José. My number, it's 305-555-0199, call after five.");
    // Marks count UTF-16 units: "José" is four of them.
    ASSERT_EQ(h["marks"].size(), 3u);
    EXPECT_EQ(h["marks"][0], Json::array({22, 25}));
    EXPECT_EQ(h["marks"][2], Json::array({30, 34}));
  }
  EXPECT_TRUE(line) << body.dump();
}

TEST_P(SearchTest, FiltersCombineWithTheText) {
  auto count = [&](const Json& q) { return parseJson(search(q).body)["count"].get<int>(); };
  EXPECT_EQ(count(Json::object()), 2);
  EXPECT_EQ(count(Json{{"status", "engaged"}}), 1);
  EXPECT_EQ(count(Json{{"text", "forklift"}, {"status", "engaged"}}), 0);
  EXPECT_EQ(count(Json{{"text", "forklift"}, {"area", "workers-comp"}}), 1);
  EXPECT_EQ(count(Json{{"area", "personal-injury"}, {"urgent", false}}), 1);
  EXPECT_EQ(search(Json{{"flagged", 3}}).status, 400);
}

// Matters whose number, title or a party's name matched come before those that only mention the
// words; among matters whose best hit is in the same field, the one added last comes first.
TEST_P(SearchTest, BestFieldFirstThenTheNewest) {
  auto add = [&](const char* no, const char* title, std::vector<std::string> lines) {
    Matter m = workspace::sampleMatter(no, title, "personal-injury", "2026-03-02T11:00:00.000Z",
                                       "new", "Summary.", {}, {"Call back.", "2026-03-03"});
    Intake in;
    in.id = std::string("vl-") + no;
    in.startedAt = "2026-03-02T10:00:00.000Z";
    for (std::size_t i = 0; i < lines.size(); ++i)
      in.lines.push_back({static_cast<int>(i + 1), "caller", lines[i], 0.0});
    m.intakes = {in};
    controller_->onBuilt(m, std::nullopt);
  };
  add("OV-2026-0050", "Forklift tip-over at the dock", {"It happened at work."});
  // The same line twice (as a second call repeats a question) is one hit, its first.
  add("OV-2026-0051", "Okafor — fall",
      {"Was it a forklift?", "A forklift backed into the shelf.", "Was it a forklift?",
       "The forklift driver ran."});
  add("OV-2026-0052", "Nguyen — fall", {"Peña drove the Quillmoor forklift."});
  struct Case {
    const char* text;
    std::vector<std::string> order;
  };
  const Case cases[] = {
      // Titles first, the later one first; then the transcripts, the later one first.
      {"forklift", {"OV-2026-0050", "OV-2026-0042", "OV-2026-0052", "OV-2026-0051"}},
      // Both in a transcript line: the later first.
      {"quillmoor", {"OV-2026-0052", "OV-2026-0042"}},
      // The title and a party's name of the older matter outrank the newer one's transcript.
      {"pena", {"OV-2026-0042", "OV-2026-0052"}},
  };
  for (const Case& c : cases) {
    const Json body = parseJson(search(Json{{"text", c.text}}).body);
    std::vector<std::string> order;
    for (const Json& item : body["items"]) order.push_back(item["no"]);
    EXPECT_EQ(order, c.order) << c.text;
  }
  const Json repeated = parseJson(search(Json{{"text", "forklift"}}).body)["items"][3];
  std::vector<std::string> labels;
  for (const Json& h : repeated["hits"]) labels.push_back(h["label"]);
  EXPECT_EQ(labels, (std::vector<std::string>{"Line 1", "Line 2", "Line 4"})) << repeated.dump();
}

// A page is chosen from one pass over the matching rowids without scoring a row; it must be the
// head of the whole ranking all the same, worked out here from every matching row with its field
// named: the same matters in the same order, each with the same hits in the same order. The word
// stands in the title, a party's name, a note, a document or transcript lines of different
// matters, several times in some, so matters tie and interleave by field and have more matching
// rows than hits shown.
TEST_P(FileSearchTest, APageIsTheHeadOfTheWholeRanking) {
  for (int i = 0; i < 40; ++i) {
    char no[32];
    std::snprintf(no, sizeof no, "OV-2025-%04d", i + 1);
    Matter m = workspace::sampleMatter(
        no, i % 6 == 0 ? "Forklift at the yard" : "Matter " + std::to_string(i), "personal-injury",
        "2025-01-01T10:00:00.000Z", "new", "Summary.", {}, {"Call back.", "2025-01-02"});
    if (i % 5 == 1) {
      Party p;
      p.name = "Yard Forklift Rentals";
      p.role = "opposing business";
      p.kind = "company";
      m.parties.push_back(p);
    }
    if (i % 7 == 2) {
      MatterDocument doc;
      doc.id = "d" + std::to_string(i);
      doc.name = "forklift yard photos.pdf";
      doc.type = "application/pdf";
      doc.kind = "document";
      m.documents.push_back(doc);
    }
    Intake in;
    in.id = "vl-page-" + std::to_string(i);
    in.startedAt = "2025-01-01T09:00:00.000Z";
    for (int k = 0; k < 1 + i % 5; ++k) {
      std::string text = k % 2 ? "The forklift" : "A forklift";
      for (int r = 0; r < (i + k) % 3; ++r) text += " and the forklift again";
      in.lines.push_back({k + 1, "caller", text + " by the yard", 3.0 * k});
    }
    m.intakes = {in};
    if (i % 4 == 3) {
      TimelineEntry note;
      note.id = m.id + "-n1";
      note.at = "2025-01-02T10:00:00.000Z";
      note.kind = "note";
      note.title = "Note";
      note.detail = "Asked the yard for the forklift logs.";
      m.timeline.push_back(note);
    }
    controller_->onBuilt(m, std::nullopt);
  }
  const workspace::Locations& where = where_;
  sqlite3* db = nullptr;
  ASSERT_EQ(
      sqlite3_open((where.dataDir / workspace::databaseFileName(Workspace::firm)).c_str(), &db),
      SQLITE_OK);
  // Every matching row with its matter and field, ranked here: matters by their best field (by
  // name), then the one added last; each matter's rows by field, then in the order it holds them.
  auto wholeRanking = [&](const std::string& text) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT m.id, m.rowid, s.field, s.label FROM matter_search AS s "
                       "JOIN matters AS m ON m.rowid = (s.rowid >> 20) WHERE matter_search MATCH "
                       "?1 ORDER BY s.rowid",
                       -1, &st, nullptr);
    const std::string expression = workspace::search::matchExpression(text);
    sqlite3_bind_text(st, 1, expression.c_str(), -1, SQLITE_TRANSIENT);
    struct Row {
      std::size_t field;
      std::size_t at;  // place among the matter's rows
      std::string label;
    };
    struct Ranked {
      std::string id;
      std::int64_t added;
      std::vector<Row> rows;
    };
    std::vector<Ranked> out;
    while (sqlite3_step(st) == SQLITE_ROW) {
      const std::string id = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
      const std::string field = reinterpret_cast<const char*>(sqlite3_column_text(st, 2));
      const std::size_t rank =
          static_cast<std::size_t>(std::find(workspace::search::kFieldOrder.begin(),
                                             workspace::search::kFieldOrder.end(), field) -
                                   workspace::search::kFieldOrder.begin());
      if (out.empty() || out.back().id != id) out.push_back({id, sqlite3_column_int64(st, 1), {}});
      out.back().rows.push_back({rank, out.back().rows.size(),
                                 reinterpret_cast<const char*>(sqlite3_column_text(st, 3))});
    }
    sqlite3_finalize(st);
    for (Ranked& r : out)
      std::stable_sort(r.rows.begin(), r.rows.end(),
                       [](const Row& a, const Row& b) { return a.field < b.field; });
    std::sort(out.begin(), out.end(), [](const Ranked& a, const Ranked& b) {
      return a.rows[0].field != b.rows[0].field ? a.rows[0].field < b.rows[0].field
                                                : a.added > b.added;
    });
    std::vector<std::pair<std::string, std::vector<std::string>>> ranked;
    for (const Ranked& r : out) {
      std::vector<std::string> labels;
      for (std::size_t k = 0; k < std::min<std::size_t>(3, r.rows.size()); ++k)
        labels.push_back(r.rows[k].label);
      ranked.push_back({r.id, labels});
    }
    return ranked;
  };
  auto pageMatches = [&](const workspace::WorkspaceStore& store) {
    for (const std::string text : {"forklift", "fork", "forklift yard", "the forkl"}) {
      const auto whole = wholeRanking(text);
      ASSERT_GE(whole.size(), 40u) << text;
      for (const std::size_t limit :
           {std::size_t{1}, std::size_t{2}, std::size_t{5}, std::size_t{17}, whole.size()}) {
        const workspace::SearchResult page =
            workspace::searchMatters(store, {text, {}, {}, false, false, limit});
        EXPECT_EQ(page.count, static_cast<std::int64_t>(whole.size())) << text;
        ASSERT_EQ(page.matches.size(), limit) << text;
        for (std::size_t i = 0; i < limit; ++i) {
          std::vector<std::string> labels;
          for (const auto& h : page.matches[i].hits) labels.push_back(h.label);
          EXPECT_EQ(page.matches[i].summary.id, whole[i].first)
              << text << " limit " << limit << " at " << i;
          EXPECT_EQ(labels, whole[i].second) << text << " limit " << limit << " at " << i;
        }
      }
    }
  };
  {
    const workspace::WorkspaceStore store = workspace::WorkspaceStore::open(where, Workspace::firm);
    pageMatches(store);
  }
  // A workspace of the version before: its search rows numbered one after another, whatever their
  // field. Opening it numbers them again from the records, so the ranking holds.
  ASSERT_EQ(
      sqlite3_exec(db,
                   "CREATE TEMP TABLE kept AS SELECT ((rowid >> 20) << 20) + row_number() OVER "
                   "(PARTITION BY rowid >> 20 ORDER BY rowid DESC) AS r, field, label, body FROM "
                   "matter_search;"
                   "DELETE FROM matter_search;"
                   "INSERT INTO matter_search(rowid, field, label, body) SELECT r, field, label, "
                   "body FROM kept;"
                   "DROP TABLE kept; PRAGMA user_version = 6;",
                   nullptr, nullptr, nullptr),
      SQLITE_OK)
      << sqlite3_errmsg(db);
  {
    const workspace::WorkspaceStore store = workspace::WorkspaceStore::open(where, Workspace::firm);
    pageMatches(store);
  }
  sqlite3_close(db);
}

// A workspace of the version before: no row for the review notes, and phone rows that carry the
// number's digits as one word only. Opening it writes the rows again from the records.
TEST_P(FileSearchTest, RowsWrittenBeforeReviewNotesAndPhonePartsAreWrittenAgain) {
  const std::filesystem::path file = where_.dataDir / workspace::databaseFileName(Workspace::firm);
  const auto found = [&](const std::string& text) {
    const workspace::WorkspaceStore store =
        workspace::WorkspaceStore::open(where_, Workspace::firm);
    return workspace::searchMatters(store, {text, {}, {}, false, false, 10}).matches.size();
  };
  ASSERT_EQ(found("dade clerk"), 1u);
  ASSERT_EQ(found("555-0188"), 1u);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db,
                         "DELETE FROM matter_search WHERE label LIKE 'Conflict review%';"
                         "UPDATE matter_search SET body = '+13055550188 3055550188' "
                         "WHERE field = 'phone' AND body LIKE '+13055550188%';"
                         "PRAGMA user_version = 10;",
                         nullptr, nullptr, nullptr),
            SQLITE_OK)
      << sqlite3_errmsg(db);
  sqlite3_close(db);
  {
    // As the older version left it, read without opening (which would bring it up to date).
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &raw), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(raw, "SELECT count(*) FROM matter_search WHERE matter_search MATCH ?1", -1,
                       &st, nullptr);
    const std::string expression = workspace::search::matchExpression("555-0188");
    sqlite3_bind_text(st, 1, expression.c_str(), -1, SQLITE_TRANSIENT);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(st, 0), 0) << "the number's digits are one word";
    sqlite3_finalize(st);
    sqlite3_close(raw);
  }
  EXPECT_EQ(found("dade clerk"), 1u);
  const workspace::WorkspaceStore store = workspace::WorkspaceStore::open(where_, Workspace::firm);
  const workspace::SearchResult local =
      workspace::searchMatters(store, {"555-0188", {}, {}, false, false, 10});
  ASSERT_EQ(local.matches.size(), 1u);
  bool phone = false;
  for (const auto& h : local.matches[0].hits)
    phone = phone || h.label == "Phone (Brackwater Pallet Co.)";
  EXPECT_TRUE(phone) << "the phone row is found by its local part again";
}

TEST_P(SearchTest, QuerySyntaxIsOnlyWords) {
  // Each is either a plain search (200, whatever it finds) or a clear refusal (400), never a
  // failed query.
  const std::string texts[] = {"\"",
                               "\"forklift",
                               "forklift*",
                               "-forklift",
                               "forklift OR zebra",
                               "NEAR(a b)",
                               "(peña",
                               "a AND",
                               "'; DROP TABLE matters; --",
                               "^forklift",
                               "col:forklift",
                               "“quoted”",
                               "—",
                               "\x01\x02",
                               std::string(1000, 'x')};
  for (const std::string& t : texts) {
    const ApiResponse r = search(Json{{"text", t}});
    EXPECT_EQ(r.status, 200) << t << r.body;
  }
  EXPECT_EQ(parseJson(search(Json{{"text", "forklift OR zebra"}}).body)["count"], 0)
      << "OR is a word";
  EXPECT_EQ(parseJson(search(Json{{"text", "-forklift"}}).body)["count"], 1)
      << "a dash only separates";
  const ApiResponse huge = search(Json{{"text", std::string(10000, 'a')}});
  EXPECT_EQ(huge.status, 400);
  EXPECT_NE(huge.body.find("too long"), std::string::npos);
  // Too many words is refused as well.
  EXPECT_EQ(search(Json{{"text",
                         std::string(200, ' ') +
                             "a b c d e f g h i j k l m n o p q r s t u v w x y z a b c d e f g"}})
                .status,
            400);
}

INSTANTIATE_TEST_SUITE_P(Stores, SearchTest,
                         ::testing::Values(Backend::sqlite, Backend::postgresql), backendName);
INSTANTIATE_TEST_SUITE_P(File, FileSearchTest, ::testing::Values(Backend::sqlite), backendName);

// A file and a shared database holding the same matters, opened as the store opens them.
class SharedSearch : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto cluster = testing::postgresCluster();
    if (!cluster) GTEST_SKIP() << "no PostgreSQL cluster was started for this run";
    address_ = testing::freshPostgresDatabase(*cluster);
  }
  workspace::Locations local() const { return {dir_.path() / "data", dir_.path() / "config"}; }
  workspace::Locations shared() const {
    workspace::Locations at = local();
    at.firmStore = address_;
    return at;
  }
  void rawExec(const std::string& sqlText) const {
    const auto address = workspace::parseStoreAddress(address_);
    workspace::sql::openPostgres(address.params, address.shown)->exec(sqlText);
  }

  testing::TempDir dir_;
  std::string address_;
};

Matter matterOf(const std::string& no, const std::string& title, const std::string& createdAt,
                const std::vector<std::string>& partyNames, const std::vector<std::string>& lines,
                const std::string& status = "new") {
  std::vector<Party> parties;
  for (const std::string& name : partyNames) {
    Party p;
    p.name = name;
    p.role = parties.empty() ? "client" : "opposing party";
    p.kind = "person";
    if (parties.empty()) p.phone = "(305) 555-01" + no.substr(no.size() - 2);
    parties.push_back(p);
  }
  Matter m =
      workspace::sampleMatter(no, title, status == "new" ? "personal-injury" : "employment",
                              createdAt, status, "Summary.", parties, {"Call back.", "2026-03-02"});
  Intake in;
  in.id = "vl-" + no;
  in.startedAt = createdAt;
  for (std::size_t i = 0; i < lines.size(); ++i)
    in.lines.push_back({static_cast<int>(i + 1), "caller", lines[i], 0.0});
  m.intakes = {in};
  return m;
}

// Words that FTS5 cuts and folds in ways of its own (apostrophes and dashes inside a word,
// ligatures, full-width letters, dotted capitals, scripts without spaces, words longer than the
// shared store's word index keeps), asked every way: the shared store answers byte for byte as
// the file does, so a difference in how either cuts a word or reads a phrase shows here.
TEST_F(SharedSearch, AnswersAsTheFileDoesForTheSameWorkspace) {
  const std::string longWord(300, 'q');
  std::string longAccented;
  for (int i = 0; i < 150; ++i) longAccented += "é";
  const std::vector<Matter> list = {
      matterOf("OV-2026-0101", "O’Brien — forklift at the yard", "2026-01-01T10:00:00.000Z",
               {"Siobhán O’Brien", "Brackwater Pallet Co."},
               {"The forklift tipped at the Quillmoor yard.", "It's my foot, the left one.",
                "Call me at 305-555-0101 after five."}),
      matterOf(
          "OV-2026-0102", "Straße accident in İstanbul", "2026-01-02T10:00:00.000Z",
          {"Jürgen Weiß", "Zoë Ångström"},
          {"The ﬁle was lost at the Ｆｕｌｌｗｉｄｔｈ desk.", "東京都 office, Ελληνικά forms.",
           "A word " + longWord + " and " + longAccented + " end."}),
      matterOf("OV-2026-0103", "Peña — dog bite", "2026-01-03T10:00:00.000Z",
               {"José Peña", "Ana O'Brien"},
               {"A dog bit me at the yard, the forklift yard.", "Don't call before five.",
                "twenty-one stitches, co-worker saw it"},
               "engaged"),
      matterOf(
          "OV-2026-0104", "Lindqvist — forklift fall", "2026-01-04T10:00:00.000Z",
          {"Erik Lindqvist"},
          {"forklift forklift forklift", "brien o", "The yard forklift and the forklift yard."}),
  };
  {
    workspace::WorkspaceStore file = workspace::WorkspaceStore::open(local(), Workspace::firm);
    workspace::WorkspaceStore pg = workspace::WorkspaceStore::open(shared(), Workspace::firm);
    ASSERT_TRUE(pg.shared());
    file.putMatters(list);
    pg.putMatters(list);
  }
  workspace::WorkspaceStore file = workspace::WorkspaceStore::open(local(), Workspace::firm);
  workspace::WorkspaceStore pg = workspace::WorkspaceStore::open(shared(), Workspace::firm);
  struct Case {
    std::string text;
    std::int64_t found;  // on both
  };
  const Case cases[] = {
      {"forklift", 3},
      {"fork", 3},
      {"f", 4},
      {"forklift yard", 3},
      {"yard forklift", 3},
      {"o’brien", 2},  // a phrase of two tokens: "o" then "brien"
      {"O’Bri", 2},
      {"brien o", 3},
      {"o brien", 3},
      {"it's", 2},  // "it" and a word that begins with "s"
      {"it’s", 1},
      {"don’t call", 1},
      {"’", 0},  // a word of no token finds nothing
      {"forklift —", 0},
      {"“forklift”", 3},
      {"straße", 1},
      {"strasse", 0},
      {"weiss", 0},
      {"weiß", 1},
      {"istanbul", 1},
      {"İSTANBUL", 1},
      {"zoe angstrom", 1},
      {"file", 0},
      {"ﬁle", 1},
      {"fullwidth", 0},
      {"ｆｕｌｌ", 1},
      {"東京", 1},  // a run of ideographs is one token, and this its start
      {"東京都", 1},
      {"ελληνικα", 0},  // Greek keeps its accents
      {longWord, 1},
      {std::string(250, 'q'), 1},  // the start of a word longer than the index keeps
      {std::string(250, 'q') + " end", 0},
      {"end " + std::string(250, 'q'), 1},
      {longAccented.substr(0, 200), 1},
      {std::string(301, 'q'), 0},
      {"twenty one", 1},
      {"co-worker", 1},
      {"305 555", 4},
      {"3055550103", 1},
      {"pena jose", 1},
      {"zebra", 0},
      {"", 4},
  };
  for (const Case& c : cases) {
    for (const std::size_t limit : {std::size_t{1}, std::size_t{500}}) {
      workspace::SearchQuery q{c.text, {}, {}, false, false, limit};
      const std::string expected = testing::searchAnswer(workspace::searchMatters(file, q));
      EXPECT_EQ(testing::searchAnswer(workspace::searchMatters(pg, q)), expected)
          << "\"" << c.text << "\" limit " << limit;
      EXPECT_EQ(workspace::searchMatters(pg, q).count, c.found) << c.text;
      q.status = "engaged";
      EXPECT_EQ(testing::searchAnswer(workspace::searchMatters(pg, q)),
                testing::searchAnswer(workspace::searchMatters(file, q)))
          << "\"" << c.text << "\", engaged";
    }
  }
}

// Two workstations on one database: what one writes, the other's search finds at once, and a
// change replaces the words the matter had (the words are written in the matter's transaction).
// Then the store as the version before left it, without a table of words: its upgrade brings it
// up to date and the search answers the same.
TEST_F(SharedSearch, AWriteThroughOneConnectionIsFoundThroughAnother) {
  workspace::WorkspaceStore one = workspace::WorkspaceStore::open(shared(), Workspace::firm);
  workspace::WorkspaceStore other = workspace::WorkspaceStore::open(shared(), Workspace::firm);
  auto found = [](const workspace::WorkspaceStore& store, const std::string& text) {
    const auto r = workspace::searchMatters(store, {text, {}, {}, false, false, 500});
    std::vector<std::string> numbers;
    for (const auto& m : r.matches) numbers.push_back(m.summary.no);
    return numbers;
  };
  Matter m = matterOf("OV-2026-0201", "Quillmoor forklift", "2026-02-01T10:00:00.000Z",
                      {"Rosalind Quiroga"}, {"The pallet fell."});
  one.putMatter(m);
  EXPECT_EQ(found(other, "quiroga"), std::vector<std::string>{"OV-2026-0201"});
  EXPECT_EQ(found(other, "quillm"), std::vector<std::string>{"OV-2026-0201"});
  m.title = "Brackwater dog bite";
  one.putMatter(m);
  EXPECT_TRUE(found(other, "quillmoor").empty());
  EXPECT_EQ(found(other, "brackwater"), std::vector<std::string>{"OV-2026-0201"});
  other.putMatter(matterOf("OV-2026-0202", "Quiroga — second matter", "2026-02-02T10:00:00.000Z",
                           {"Ana Quiroga"}, {"Again."}));
  const std::vector<std::string> both = {"OV-2026-0202", "OV-2026-0201"};
  EXPECT_EQ(found(one, "quiroga"), both);

  rawExec("DROP TABLE matter_search_terms; UPDATE ordovan_store SET version = 7");
  const workspace::WorkspaceStore reopened = workspace::WorkspaceStore::open(
      shared(), Workspace::firm, workspace::makePlatformVault, workspace::SharedUpgrade::allow);
  EXPECT_EQ(found(reopened, "quiroga"), both);
  EXPECT_EQ(found(reopened, "brackwater"), std::vector<std::string>{"OV-2026-0201"});
}

}  // namespace
}  // namespace ordovan::app
