/*
 * Checks the path a record takes between text and memory: parseJson turns text into JSON, fromJson
 * builds the typed record, and toJson and dumpJson lead back to text. Much of the checking is on
 * exact output, down to member order, spacing, number format and escapes, because the text has to
 * match what JavaScript writes. Reading is tested from both sides, with records that must be
 * refused and gaps that must be accepted. The last tests cover the label tables, the identifiers
 * derived from a start time, and the conversion between instants and milliseconds.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "records/instant.hpp"
#include "records/json.hpp"
#include "records/tables.hpp"

using namespace ordovan;

namespace {

// Opens in binary mode so that no line ending is translated before the byte-for-byte comparison. A
// file that cannot be opened gives an empty string rather than an error, which is why the first
// test asserts that the text is not empty.
std::string readFixture(const std::string& name) {
  std::ifstream in(std::string(ORDOVAN_SOURCE_DIR) + "/tests/fixtures/records/" + name,
                   std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Returns the keys in the order the object yields them, so a test can check their sequence and not
// just their presence.
std::vector<std::string> keysOf(const Json& j) {
  std::vector<std::string> keys;
  for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
  return keys;
}

}  // namespace

// The fixture holds every member of every record, text that needs escaping, raw U+2028 and
// fractional and whole numbers, exactly as JSON.stringify(matter, null, 2) writes it.
TEST(RecordJson, MatterFileReadsAndWritesBackByteForByte) {
  const std::string text = readFixture("matter.json");
  ASSERT_FALSE(text.empty());
  const Matter m = fromJson<Matter>(parseJson(text));
  // dumpJson ends without a newline, so the fixture must end at its closing brace too; an editor
  // that adds a final newline breaks this comparison.
  EXPECT_EQ(dumpJson(toJson(m)), text);

  // The round trip alone would miss two members swapped in both reading and writing, so some
  // values are also checked in the record itself. They include a time that is present on one line
  // and absent on the next.
  EXPECT_TRUE(m.synthetic);
  EXPECT_TRUE(m.facts.custody);
  EXPECT_EQ(m.intakes.at(0).lines.at(1).t, 5.5);
  EXPECT_FALSE(m.intakes.at(0).lines.at(2).t.has_value());
  EXPECT_EQ(m.conflicts.at(1).score, 0.95);
  EXPECT_FALSE(m.conflicts.at(1).resolution.has_value());
  EXPECT_EQ(m.parties.at(2).name,
            "Jos\xC3\xA9 N\xC3\xBA\xC3\xB1"
            "ez");
  // Writing the record again from its copy changes nothing.
  EXPECT_EQ(fromJson<Matter>(toJson(m)), m);
}

// A default matter still writes 22 members, among them conflictCheckedAt and nextAction, while
// synthetic is left out until it is true. The expected list fixes the order, so a new member must
// be added here at the place where it is written.
TEST(RecordJson, EmptyMatterKeepsTableOrderAndOmitsWhatIsAbsent) {
  Matter m;
  const Json j = toJson(m);
  EXPECT_THAT(
      keysOf(j),
      testing::ElementsAre("id", "firmId", "no", "title", "createdAt", "updatedAt", "status",
                           "area", "summary", "summaryParts", "facts", "parties", "dates",
                           "deadlines", "qualification", "escalations", "conflicts",
                           "conflictCheckedAt", "nextAction", "timeline", "documents", "intakes"));
  // Facts with no findings: only the list of injuries, which is always there.
  EXPECT_EQ(dumpJson(j["facts"]), "{\n  \"injuries\": []\n}");
  EXPECT_EQ(dumpJson(j["qualification"]),
            "{\n  \"decision\": \"\",\n  \"area\": \"\",\n  \"reason\": \"\"\n}");

  // Once set, the marker goes after intakes, as the last member.
  m.synthetic = true;
  EXPECT_EQ(keysOf(toJson(m)).back(), "synthetic");
}

// Three ways to write a boolean meet here. Deadline's verify comes out true whatever the field
// holds, adverse is written even when false, and minorsInvolved appears only when true.
TEST(RecordJson, MarkersAndAlwaysTrueFields) {
  Deadline d;
  d.verify = false;  // a candidate deadline is always for an attorney to verify
  EXPECT_EQ(toJson(d)["verify"], true);

  ConflictFlag f;
  EXPECT_EQ(toJson(f)["adverse"], false);  // a plain boolean, written either way
  EXPECT_FALSE(toJson(f).contains("resolution"));

  Facts facts;
  facts.minorsInvolved = false;
  facts.noTreatmentYet = true;
  const Json j = toJson(facts);
  EXPECT_FALSE(j.contains("minorsInvolved"));
  EXPECT_EQ(j["noTreatmentYet"], true);
}

// An unset intakeLine is written as null, whereas an unset resolution on a conflict flag is
// omitted. Reading has to take the null back as unset, which the last check covers.
TEST(RecordJson, DefaultFirmProfileText) {
  EXPECT_EQ(dumpJson(toJson(defaultFirmProfile())),
            "{\n"
            "  \"id\": \"firm\",\n"
            "  \"name\": \"Your firm\",\n"
            "  \"state\": \"FL\",\n"
            "  \"areas\": [\n"
            "    \"personal-injury\",\n"
            "    \"family\",\n"
            "    \"criminal\",\n"
            "    \"immigration\"\n"
            "  ],\n"
            "  \"serviceStates\": [\n"
            "    \"FL\"\n"
            "  ],\n"
            "  \"timezone\": \"America/New_York\",\n"
            "  \"intakeLine\": null\n"
            "}");
  // Fills both members that the default profile leaves unset, so the round trip covers them with
  // values as well.
  Firm f = defaultFirmProfile();
  f.intakeLine = IntakeLine{"https://line.example", "k1", "s3cret"};
  f.synthetic = true;
  EXPECT_EQ(fromJson<Firm>(parseJson(dumpJson(toJson(f)))), f);
  EXPECT_EQ(fromJson<Firm>(parseJson(dumpJson(toJson(defaultFirmProfile())))),
            defaultFirmProfile());
}

// Numbers as JavaScript prints them (expected texts taken from node's JSON.stringify).
TEST(RecordJson, NumbersAreWrittenAsJavaScriptWritesThem) {
  const std::vector<std::pair<double, std::string>> cases = {
      {1234.0, "1234"},
      {5.5, "5.5"},
      {0.95, "0.95"},
      {-0.0, "0"},
      {0.1 + 0.2, "0.30000000000000004"},
      {1e21, "1e+21"},
      {1e20, "100000000000000000000"},
      {1.2345678901234568e20, "123456789012345680000"},
      {1e-7, "1e-7"},
      {1.5e-5, "0.000015"},
      {0.000001, "0.000001"},
      {5e-324, "5e-324"},
      {1.7976931348623157e308, "1.7976931348623157e+308"},
      {9007199254740994.0, "9007199254740994"},
      {-421.25, "-421.25"},
  };
  // Each value goes through twice, once converted by jsNumber and once as a plain floating-point
  // JSON value. 1234.0 must print as 1234 either way, so dumpJson cannot rely on its caller having
  // used jsNumber. The table also holds both edges of exponent form: 1e20 is written out in digits
  // and 1e21 is not, 0.000001 is written out and 1e-7 is not.
  for (const auto& [value, text] : cases) {
    EXPECT_EQ(dumpJson(jsNumber(value)), text) << value;
    EXPECT_EQ(dumpJson(Json(value)), text) << value;
  }
  // JSON has no form for NaN or infinity, and JSON.stringify writes null for them.
  EXPECT_EQ(dumpJson(Json(std::numeric_limits<double>::quiet_NaN())), "null");
  EXPECT_EQ(dumpJson(Json(std::numeric_limits<double>::infinity())), "null");
  // jsNumber also changes the kind of the value: a whole number is stored as an integer, a
  // fraction stays floating point.
  EXPECT_TRUE(jsNumber(1234.0).is_number_integer());
  EXPECT_TRUE(jsNumber(5.5).is_number_float());
}

TEST(RecordJson, TextIsEscapedAsJavaScriptEscapesIt) {
  // The control-character rows give their length explicitly; without it, the text that starts with
  // a zero byte would be built as an empty string. Slash, 0x7F and U+2028 pass through unescaped,
  // and the stray 0xFF byte comes out as U+FFFD instead of raising an error.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"a/b", "\"a/b\""},
      {"say \"hi\" \\ there", "\"say \\\"hi\\\" \\\\ there\""},
      {std::string("\b\f\n\r\t", 5), "\"\\b\\f\\n\\r\\t\""},
      {std::string("\x00\x01\x1f", 3), "\"\\u0000\\u0001\\u001f\""},
      {"\x7f", "\"\x7f\""},
      {"\xE2\x80\xA8\xE2\x80\xA9", "\"\xE2\x80\xA8\xE2\x80\xA9\""},
      {"caf\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x93\x9E",
       "\"caf\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x93\x9E\""},
      {"bad \xFF byte", "\"bad \xEF\xBF\xBD byte\""},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(dumpJson(Json(value)), text);
  // Empty arrays and objects stay on one line, even when nested, while filled ones are broken over
  // lines with an indent of two.
  EXPECT_EQ(dumpJson(Json::parse(R"({"a":[],"b":{},"c":[{}]})")),
            "{\n  \"a\": [],\n  \"b\": {},\n  \"c\": [\n    {}\n  ]\n}");
}

// Damages one member of a good matter at a time and expects the error to say where. The message
// writes array positions in brackets, so the pointer /intakes/0/lines/1/n is reported as
// intakes[0].lines[1].n. Types are not converted: neither "2" nor 1.5 passes for a whole number.
TEST(RecordJson, ReadingRefusesMalformedRecordsNamingTheMember) {
  const Matter good = fromJson<Matter>(parseJson(readFixture("matter.json")));
  struct Case {
    std::string pointer;  // member to change
    Json value;           // new value, or discarded to remove it
    std::string path;     // expected in the message
  };
  const std::vector<Case> cases = {
      {"/facts/injuries", Json(Json::value_t::discarded), "facts.injuries: missing"},
      {"/intakes/0/lines/1/n", 1.5, "intakes[0].lines[1].n"},
      {"/intakes/0/lines/1/n", "2", "intakes[0].lines[1].n: expected a whole number, found a text"},
      {"/facts/custody", "yes", "facts.custody"},
      {"/parties/1/cite/1", "15", "parties[1].cite[1]"},
      {"/conflicts/0/adverse", Json(Json::value_t::discarded), "conflicts[0].adverse: missing"},
      {"/conflicts/0/resolution", Json::array(), "conflicts[0].resolution: expected an object"},
      {"/qualification", nullptr, "qualification: expected an object, found null"},
      {"/documents/0/size", "1234", "documents[0].size"},
      {"/id", 7, "id: expected a text"},
  };
  for (const Case& c : cases) {
    // A fresh copy per row keeps the damage of one case out of the next.
    Json j = toJson(good);
    const Json::json_pointer ptr(c.pointer);
    // A discarded value marks removal, because null is itself a value under test. Erasing has to
    // go through the parent object: for /facts/injuries the parent is facts and the key is
    // injuries.
    if (c.value.is_discarded()) {
      j[ptr.parent_pointer()].erase(ptr.back());
    } else {
      j[ptr] = c.value;
    }
    try {
      (void)fromJson<Matter>(j);
      // Reached when nothing was thrown; it records the failure and lets the remaining rows run.
      ADD_FAILURE() << c.pointer << " was accepted";
    } catch (const JsonError& e) {
      EXPECT_THAT(e.what(), testing::HasSubstr(c.path)) << c.pointer;
    }
  }
  EXPECT_THROW(fromJson<Matter>(Json::array()), JsonError);
}

// An unknown member is ignored and is gone when the record is written again. Null on an optional
// member means the same as leaving it out. A deadline without verify reads as true, and an
// explicit custody of false is accepted although toJson omits such markers.
TEST(RecordJson, ReadingToleratesUnknownAbsentAndNullOptionalMembers) {
  const Json j = parseJson(R"({
    "id": "in-7", "startedAt": "2026-06-12T13:05:00.000Z", "extra": {"x": 1},
    "lines": [{"n": 1, "speaker": "caller", "text": "Hello", "t": null, "mood": "calm"}],
    "callerNumber": null
  })");
  const Intake in = fromJson<Intake>(j);
  EXPECT_EQ(in.source, "");  // a missing source counts as a hand-added call
  EXPECT_EQ(in.firmId, "");
  EXPECT_FALSE(in.callerNumber.has_value());
  EXPECT_FALSE(in.lines.at(0).t.has_value());
  EXPECT_FALSE(toJson(in).contains("extra"));

  const Json f = parseJson(R"({"text":"x","due":"2026-06-15","why":"y","custody":false})");
  EXPECT_EQ(fromJson<NextAction>(f).due, "2026-06-15");
  EXPECT_FALSE(fromJson<Facts>(parseJson(R"({"injuries":[],"custody":false})")).custody);
  EXPECT_TRUE(
      fromJson<Deadline>(
          parseJson(
              R"({"id":"a","title":"b","due":"c","basis":"d","rule":"e","ruleId":"f","sourceLine":[]})"))
          .verify);
}

// Covers broken syntax, bytes that are not UTF-8, and 100000 open brackets, which must end in a
// JsonError rather than exhaust the stack.
TEST(RecordJson, ParseRefusesBadTextWithoutCrashing) {
  const std::vector<std::string> bad = {
      "",
      "{",
      "{\"a\": 1,}",
      "[1 2]",
      "\"\xFF\xFE\"",
      "\"\xC3\"",
      "{\"a\": \"\xED\xA0\x80\"}",  // an encoded surrogate is not UTF-8
      "nul",
      std::string(100000, '['),
  };
  for (const std::string& text : bad)
    EXPECT_THROW(parseJson(text), JsonError) << text.substr(0, 20);
  // Brackets inside strings do not count as nesting.
  EXPECT_EQ(parseJson("\"" + std::string(1000, '[') + "\"").get<std::string>().size(), 1000u);
}

// An unknown area key gives an empty label instead of an error. Referred, closed and empty
// statuses have no pipeline step. Roles are matched with case, so "Client" is not on the client's
// side, and for an insurer the word in brackets decides.
TEST(RecordTables, LookupsAndPipeline) {
  EXPECT_EQ(areaLabels().size(), 9u);
  EXPECT_EQ(areaLabels().back().key, "other");
  EXPECT_EQ(areaLabel("estate"), "Estates & probate");
  EXPECT_EQ(areaLabel("nonsense"), "");
  EXPECT_EQ(statusLabel("consult-scheduled"), "Consultation scheduled");
  EXPECT_EQ(statusLabel("referred"), "Referred out");
  const std::vector<std::pair<std::string, std::optional<int>>> steps = {
      {"new", 1},        {"intake-complete", 2},     {"consult-scheduled", 3},
      {"engaged", 4},    {"referred", std::nullopt}, {"closed", std::nullopt},
      {"", std::nullopt}};
  for (const auto& [status, step] : steps) EXPECT_EQ(pipelineStep(status), step) << status;
  for (const char* role : {"client", "insurer (client)", "spouse", "child"})
    EXPECT_TRUE(isClientSideRole(role));
  for (const char* role : {"insurer (opposing)", "opposing party", "witness", "Client", "other"})
    EXPECT_FALSE(isClientSideRole(role));
}

// A matter id is m_, the letters and digits of the intake id cut to their last sixteen, an
// underscore and the start time in base 36. In upload-mqaxvalc-42 exactly sixteen remain once the
// hyphens are dropped, so nothing is cut.
TEST(RecordTables, Identifiers) {
  const auto started = parseInstantMs("2026-06-12T13:05:00.000Z");
  ASSERT_TRUE(started);
  EXPECT_EQ(base36(*started), "mqaxvalc");
  EXPECT_EQ(matterIdFor("upload-mqaxvalc-42", *started), "m_uploadmqaxvalc42_mqaxvalc");
  // Only the last sixteen letters and digits of the intake id are kept.
  EXPECT_EQ(matterIdFor("in_ABC-def-0123456789-xyz!", 0), "m_def0123456789xyz_0");
  // With no letter or digit in the intake id the middle part is empty, and 35 is z in base 36.
  EXPECT_EQ(matterIdFor("---", 35), "m__z");
  EXPECT_EQ(uploadIntakeId(*started, 42), "upload-mqaxvalc-42");
  // The sign is kept in front of the digits: 71 is 1 times 36 plus 35, hence 1z.
  EXPECT_EQ(base36(-71), "-1z");
}

// An offset is taken off to reach UTC, so 13:05+02:00 is 11:05Z, 7200000 ms less than 13:05Z.
// Digits past the third decimal are cut. 24:00:00 is accepted as the next midnight, but one second
// more is refused, and February 30 is refused rather than rolled into March.
TEST(RecordInstants, ParseLikeDateParse) {
  // Expected values from node's Date.parse.
  const std::vector<std::pair<std::string, std::optional<std::int64_t>>> cases = {
      {"2026-06-12T13:05:00.000Z", 1781269500000},
      {"2026-06-12T13:05:00Z", 1781269500000},
      {"2026-06-12T13:05Z", 1781269500000},
      {"2026-06-12", 1781222400000},
      {"2026-06-12T13:05:00+02:00", 1781262300000},
      {"2026-06-12T13:05:00.5-0130", 1781274900500},
      {"2026-06-12T13:05:00.1234Z", 1781269500123},
      {"2026-06-12T24:00:00Z", 1781308800000},
      {"2024-02-29T00:00:00Z", 1709164800000},
      {"1969-12-31T23:59:59.999Z", -1},
      {"2026-02-30", std::nullopt},
      {"2026-13-01", std::nullopt},
      {"2026-06-12T13:60Z", std::nullopt},
      {"2026-06-12T24:00:01Z", std::nullopt},
      {"2026-06-12T13:05:00.Z", std::nullopt},
      {"2026-06-12T13:05:00.000Zjunk", std::nullopt},
      {"", std::nullopt},
      {"June 12, 2026", std::nullopt},
  };
  for (const auto& [text, ms] : cases) EXPECT_EQ(parseInstantMs(text), ms) << text;
}

TEST(RecordInstants, FormatLikeToIsoString) {
  EXPECT_EQ(formatInstant(1781269500000), "2026-06-12T13:05:00.000Z");
  EXPECT_EQ(formatInstant(-1), "1969-12-31T23:59:59.999Z");
  // Years outside 0 to 9999 are written with a sign and six digits, as toISOString does.
  EXPECT_EQ(formatInstant(-62198755200000), "-000001-01-01T00:00:00.000Z");
  EXPECT_EQ(formatInstant(253402300800000), "+010000-01-01T00:00:00.000Z");
  // The middle value falls on February 29, 2000, a leap day in a century year, and the last is the
  // final millisecond of June 12, 2026.
  for (std::int64_t ms : {std::int64_t{0}, std::int64_t{951782400123}, std::int64_t{1781308799999}})
    EXPECT_EQ(parseInstantMs(formatInstant(ms)), ms);
}
