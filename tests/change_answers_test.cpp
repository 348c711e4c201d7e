// Every command that changes one matter answers with that matter's screen and its rail row as the
// page would read them next from `matter` and `list`, so the page can redraw the one row and the
// one matter without asking for the whole list again. The older keys stay for their callers.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/api.hpp"
#include "app/controller.hpp"
#include "records/instant.hpp"
#include "records/json.hpp"
#include "support/api_command.hpp"
#include "support/fixed_environment.hpp"
#include "support/temp_dir.hpp"

namespace ordovan::app {
namespace {

constexpr const char* kNow = "2026-03-03T15:00:00.000Z";
constexpr const char* kQuiroga = "seed_OV20260019";

class ChangeAnswersTest : public ::testing::Test {
 protected:
  ApiResponse send(const std::string& command, const Json& args,
                   std::optional<FileUpload> file = std::nullopt) {
    return testing::sendCommand(api, command, args, std::move(file));
  }
  Json call(const std::string& command, const Json& args = Json::object()) {
    const ApiResponse res = send(command, args);
    EXPECT_EQ(res.status, 200) << command << ": " << res.body;
    return parseJson(res.body);
  }
  Json listedRow(const std::string& id) {
    const Json listed = call("list");
    for (const Json& item : listed["rail"]["items"])
      if (item["id"] == id) return item;
    ADD_FAILURE() << "no rail row for " << id;
    return Json();
  }

  testing::TempDir dir;
  Controller controller{workspace::Locations{dir / "data", dir / "config"},
                        testing::fixedEnvironment(kNow)};
  Api api{controller};
};

TEST_F(ChangeAnswersTest, EachChangeAnswersWithTheMatterAndRowThatListAndMatterWouldGive) {
  call("open", Json{{"workspace", "sample"}});
  // A new matter whose caller is the sample Quiroga matter's client: it carries a conflict flag.
  const std::string flagged =
      call("addCall",
           Json{{"transcript",
                 "Agent: Who am I speaking with?\n"
                 "Caller: My name is Rosalind Quiroga. Pemberlane Grocers never paid my bills.\n"},
                {"when", "2026-03-02T21:07"}})["matterId"];
  const Json flags = call("matter", Json{{"id", flagged}})["inspector"]["conflicts"]["flags"];
  ASSERT_FALSE(flags.empty()) << "the new call should match the sample's Quiroga";

  struct Change {
    const char* what;
    std::string matterId;
    std::function<ApiResponse()> send;
  };
  const std::vector<Change> changes = {
      {"status", kQuiroga,
       [&] {
         return send("status", Json{{"matterId", kQuiroga}, {"status", "closed"}});
       }},
      {"resolve (the row loses its flag)", flagged,
       [&] {
         return send("resolve", Json{{"matterId", flagged},
                                     {"flagId", flags[0]["id"]},
                                     {"state", "cleared"},
                                     {"note", "Same client, same side."}});
       }},
      {"attach (a New matter stays New)", flagged,
       [&] {
         return send("attach", Json{{"matterId", flagged}},
                     FileUpload{"scan.pdf", "application/pdf", "%PDF-1.4"});
       }},
  };
  for (const Change& c : changes) {
    const ApiResponse res = c.send();
    ASSERT_EQ(res.status, 200) << c.what << ": " << res.body;
    const Json answer = parseJson(res.body);
    for (const char* key : {"matterId", "updatedAt", "status", "toast"})
      EXPECT_TRUE(answer.contains(key)) << c.what << " keeps " << key;
    EXPECT_EQ(answer["railItem"], listedRow(c.matterId)) << c.what;
    EXPECT_EQ(answer["matter"], call("matter", Json{{"id", c.matterId}})) << c.what;
  }
  EXPECT_EQ(listedRow(flagged)["openFlags"], static_cast<int>(flags.size()) - 1);
  EXPECT_TRUE(listedRow(flagged)["isNew"].get<bool>());
  EXPECT_EQ(listedRow(kQuiroga)["status"], "closed");
}

TEST_F(ChangeAnswersTest, ARefusedChangeAnswersWithItsErrorAlone) {
  call("open", Json{{"workspace", "sample"}});
  const ApiResponse refused = send("complete", Json{{"matterId", kQuiroga}});
  EXPECT_EQ(refused.status, 409);
  EXPECT_EQ(parseJson(refused.body).size(), 1u) << refused.body;
  EXPECT_EQ(send("status", Json{{"matterId", "nope"}, {"status", "closed"}}).status, 404);
}

TEST_F(ChangeAnswersTest, TheListCarriesTheFilterChoicesAndEachRowItsStatusAndArea) {
  const Json opened = call("open", Json{{"workspace", "sample"}});
  std::vector<std::string> statuses, areas;
  for (const Json& c : opened["filters"]["statuses"]) statuses.push_back(c["value"]);
  for (const Json& c : opened["filters"]["areas"]) areas.push_back(c["label"]);
  EXPECT_EQ(statuses, (std::vector<std::string>{"new", "intake-complete", "consult-scheduled",
                                                "engaged", "referred", "declined", "closed"}));
  // The firm's four areas, and "Other", which only a stored matter uses.
  EXPECT_EQ(areas, (std::vector<std::string>{"Personal injury", "Family law", "Criminal defense",
                                             "Immigration", "Other"}));
  const Json row = listedRow(kQuiroga);
  EXPECT_EQ(row["status"], "engaged");
  EXPECT_EQ(row["area"], "personal-injury");
}

}  // namespace
}  // namespace ordovan::app

namespace ordovan::app {
namespace {

// railPage answers the rows `list` gives, by place, for the filters chosen, and refuses a place
// or length that is not a whole number in range.
TEST_F(ChangeAnswersTest, RailPageIsTheListByPlace) {
  call("open", Json{{"workspace", "sample"}});
  const Json items = call("list")["rail"]["items"];
  ASSERT_EQ(items.size(), 5u);
  const struct { int offset, limit; } places[] = {{0, 5}, {1, 2}, {4, 10}, {5, 3}, {0, 1}};
  for (const auto& p : places) {
    const Json page = call("railPage", Json{{"offset", p.offset}, {"limit", p.limit}});
    EXPECT_EQ(page["count"], 5);
    EXPECT_EQ(page["offset"], p.offset);
    Json expected = Json::array();
    for (int i = p.offset; i < std::min(5, p.offset + p.limit); ++i)
      expected.push_back(items[static_cast<std::size_t>(i)]);
    EXPECT_EQ(page["items"], expected) << p.offset << "+" << p.limit;
  }
  const std::string status = items[2]["status"];
  Json narrowed = Json::array();
  for (const Json& item : items)
    if (item["status"] == status) narrowed.push_back(item);
  const Json filtered = call("railPage", Json{{"status", status}, {"limit", 10}});
  EXPECT_EQ(filtered["count"], narrowed.size());
  EXPECT_EQ(filtered["items"], narrowed);

  for (const Json& bad : {Json{{"offset", -1}}, Json{{"offset", "2"}}, Json{{"limit", 0}},
                          Json{{"limit", 1001}}, Json{{"limit", 2.5}}, Json{{"status", 3}}})
    EXPECT_EQ(send("railPage", bad).status, 400) << bad.dump();
}

}  // namespace
}  // namespace ordovan::app
