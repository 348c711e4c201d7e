/*
 * Checks how a call's transcript, given as labelled text, clock stamps, WebVTT or SRT cues, or
 * JSON, becomes numbered agent and caller lines. The table tests feed each input to the parser and
 * compare the result with a compact expected list, both sides written out by the same serializer.
 * Broken, huge and random inputs follow, where mostly the shape of the result is checked. Smaller
 * tests cover speaker labels, renumbering and rendering, and the last one runs whole calls from
 * the fixture folder against their stored results.
 */
#include "analysis/transcript.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "records/json.hpp"
#include "text/utf8.hpp"

namespace {

using ordovan::Json;
using ordovan::TranscriptLine;
using namespace ordovan::analysis;

// Lines written compactly as [speaker, t or null, text]; numbers follow from the order.
std::vector<TranscriptLine> lines(const char* compact) {
  std::vector<TranscriptLine> out;
  for (const Json& row : Json::parse(compact)) {
    TranscriptLine l;
    // Counted before the line is added, so the first gets 1. Expected lists therefore never spell
    // out numbers.
    l.n = static_cast<int>(out.size()) + 1;
    l.speaker = row[0].get<std::string>();
    // A null leaves the time unset, which is not the same as a time of 0.
    if (!row[1].is_null()) l.t = row[1].get<double>();
    l.text = row[2].get<std::string>();
    out.push_back(l);
  }
  return out;
}

// Comparing the serialized form lets a failure print both lists as readable JSON.
std::string shown(const std::vector<TranscriptLine>& ls) {
  return ordovan::dumpJson(ordovan::toJson(ls));
}

struct Case {
  const char* name;
  std::string input;
  // In the compact form that lines() reads, so it must be valid JSON.
  const char* expected;
};

void runCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    const auto got = parseTranscript(c.input);
    // EXPECT rather than ASSERT, so one failing case doesn't hide those after it; the name tells
    // which one failed.
    EXPECT_EQ(shown(got), shown(lines(c.expected))) << c.name;
  }
}

TEST(ParseTranscript, LabelledText) {
  // A line without a known label joins the one before it with a single space. The label rules meet
  // in "Agent: Hi", "Caller:", "[0:05] next": the empty caller line is dropped, yet the caller
  // counts as the last speaker, so the stamped line alternates back to the agent. The alphabet
  // used as a label has 26 letters, one over the limit.
  runCases({
      {"blank line skipped, unlabelled line continues", "Agent: Hi\n\nCaller: Hello\nsecond line",
       R"([["agent",null,"Hi"],["caller",null,"Hello second line"]])"},
      {"labels are trimmed and case-insensitive",
       "  INTAKE LINE :  Hello\nspeaker 2: hi\nCUSTOMER: yes",
       R"([["agent",null,"Hello speaker 2: hi"],["caller",null,"yes"]])"},
      {"unknown label after an agent line is appended, label and all",
       "Agent: What happened?\nBob: I was rear-ended",
       R"([["agent",null,"What happened? Bob: I was rear-ended"]])"},
      {"no labels and no stamps make one agent line", "hello there\nhow are you\nfine",
       R"([["agent",null,"hello there how are you fine"]])"},
      {"label with nothing after it is dropped but its switch stands",
       "Agent: Hi\nCaller:\n[0:05] next", R"([["agent",null,"Hi"],["agent",5,"next"]])"},
      {"a label longer than 25 characters is no label",
       "Agent: Hi\nAbcdefghijklmnopqrstuvwxyz: text",
       R"([["agent",null,"Hi Abcdefghijklmnopqrstuvwxyz: text"]])"},
      {"a digit never passes the text label", "Caller: hi\nSpeaker 2: there",
       R"([["caller",null,"hi Speaker 2: there"]])"},
      {"header with a title is a line; NOTES and Note are not notes",
       "WEBVTT - title\nNOTES: hi\nNote: call back\nNOTE real note\nNOTEBOOK: kept",
       R"([["agent",null,"WEBVTT - title NOTES: hi Note: call back NOTEBOOK: kept"]])"},
      {"a line of digits alone is skipped as a cue number",
       "Agent: your number?\n5558675309\nCaller: that one",
       R"([["agent",null,"your number?"],["caller",null,"that one"]])"},
      {"byte-order mark and no-break spaces around the text",
       "\xEF\xBB\xBF\xC2\xA0 Agent:\xE2\x80\xAFHi\xC2\xA0\n\xE3\x80\x80",
       R"([["agent",null,"Hi"]])"},
      {"empty", "", "[]"},
      {"all blank", " \r\n\t\xC2\xA0\n\xEF\xBB\xBF", "[]"},
  });
}

TEST(ParseTranscript, LineEndsAreEquivalent) {
  const std::string lf = "Agent: Hi\n\nCaller: Hello\nsecond\n[0:05] Agent: ok\n";
  std::string crlf, cr;
  for (char c : lf) {
    // Each line feed becomes a CR LF pair in one copy and a lone CR in the other, so the three
    // inputs differ in nothing but their line ends.
    crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    cr += c == '\n' ? '\r' : c;
  }
  // Uses all three kinds of line end in one text; "\r\n\r" has to read as the end of a line and
  // then one blank line.
  const std::string mixed = "Agent: Hi\r\n\rCaller: Hello\nsecond\r[0:05] Agent: ok\r\n";
  const auto expected = shown(parseTranscript(lf));
  EXPECT_EQ(shown(parseTranscript(crlf)), expected);
  EXPECT_EQ(shown(parseTranscript(cr)), expected);
  EXPECT_EQ(shown(parseTranscript(mixed)), expected);
  // The comparisons above would also pass if every variant came out equally wrong, so the count is
  // fixed too: "Hi", "Hello second" and the stamped "ok".
  EXPECT_EQ(parseTranscript(lf).size(), 3u);
}

TEST(ParseTranscript, ClockStamps) {
  // Stamps are whole seconds: 1:02:03 is 3600 + 120 + 3 = 3723, and 00:07.5 gives 7. A stamp
  // without a label goes to the speaker who did not talk last, and to the agent when nobody has
  // spoken yet. Since "[" also opens a JSON list, a text starting with a stamp must still reach
  // the text form.
  runCases({
      {"bracketed, bare, with hours, with a dropped fraction",
       "[0:05] Agent: Hi\n0:12 Caller: yes\n[1:02:03] Agent: ok\n00:07.5 Caller: x",
       R"([["agent",5,"Hi"],["caller",12,"yes"],["agent",3723,"ok"],["caller",7,"x"]])"},
      {"stamp without a label alternates from the last speaker",
       "Agent: Hi\n[0:05] Hello\n[0:07] Second",
       R"([["agent",null,"Hi"],["caller",5,"Hello"],["agent",7,"Second"]])"},
      {"a stamp alone starts a line that only a continuation fills", "Caller: one\n[0:09]\nmore",
       R"([["caller",null,"one"],["agent",9,"more"]])"},
      {"a stamped first line without a label is the agent's", "[0:01]Hello",
       R"([["agent",1,"Hello"]])"},
      {"a text beginning with a stamp is not JSON", "[0:05] Agent: hi", R"([["agent",5,"hi"]])"},
  });
}

TEST(ParseTranscript, CuesOfWebVttAndSrt) {
  // A cue gives its start time to the first line of text after it, and the fraction is kept,
  // unlike in a clock stamp: 01:02.500 is 62.5. The time is used up once, so a labelled second
  // line in the same cue has none. It also outlasts skipped lines: after the blank line and the
  // cue number 42, "hello" still gets 9. A voice tag may hold "Speaker 2", though the same words
  // before a colon are no label in plain text.
  runCases({
      {"SRT cues with comma fractions",
       "1\n00:00:01,000 --> 00:00:04,000\nAgent: Hello\n\n2\n00:00:05,500 --> "
       "00:00:06,000\nCaller: Hi\n",
       R"([["agent",1,"Hello"],["caller",5.5,"Hi"]])"},
      {"WebVTT voice tags, notes and minutes-only timings",
       "WEBVTT\n\nNOTE made by hand\n\n01:02.500 --> 01:04.000\n<v Agent>Hello</v>\n\n"
       "01:05.000 --> 01:06.000 align:start\n<v Speaker 2>Hi",
       R"([["agent",62.5,"Hello</v>"],["caller",65,"Hi"]])"},
      {"unknown voice keeps its tag and takes the alternating speaker",
       "00:01.000 --> 00:02.000\n<v Agent>Hi\n\n00:03.000 --> 00:04.000\n<v Bob>hello",
       R"([["agent",1,"Hi"],["caller",3,"<v Bob>hello"]])"},
      {"second cue line continues; a labelled second line has no time",
       "00:01.000 --> 00:02.000\nCaller: one\ntwo\nAgent: three",
       R"([["caller",1,"one two"],["agent",null,"three"]])"},
      {"a cue time waits over skipped lines and is used once",
       "00:00:09.000 --> 00:00:10.000\n\n42\nhello\nmore", R"([["agent",9,"hello more"]])"},
      {"a stamp inside a cue overrides the cue time",
       "00:00:09.000 --> 00:00:10.000\n[0:30] Caller: late", R"([["caller",30,"late"]])"},
  });
}

TEST(ParseTranscript, JsonShapes) {
  // The list is looked for in data.transcript, then transcript, then lines. An unknown or missing
  // role means the caller here, while unlabelled plain text starts with the agent. Values that
  // aren't strings turn into text as ECMAScript's String() does it: in [1,[2,null],"x"] the null
  // becomes nothing, which leaves "1,2,,x". Entries that are bare strings give no lines at all,
  // but a null entry makes the whole input be read as plain text.
  runCases({
      {"roles, speakers, texts and times",
       R"([{"role":"agent","message":"Hi","time_in_call_secs":1.5},{"speaker":"user","text":"yo","t":3},
           {"role":"Bob","message":"who"},{"role":"user","message":"  "},{"role":"agent","content":"end"}])",
       R"([["agent",1.5,"Hi"],["caller",3,"yo"],["caller",null,"who"],["agent",null,"end"]])"},
      {"times given as strings are ignored; a null role falls to speaker",
       R"([{"role":null,"speaker":"Operator","message":"a","time_in_call_secs":"5","t":"6"},
           {"message":"b","time_in_call_secs":"5","t":2}])",
       R"([["agent",null,"a"],["caller",2,"b"]])"},
      {"texts that are not strings are converted",
       R"([{"message":42},{"message":1e21},{"message":true},{"text":[1,[2,null],"x"]},{"content":{"a":1}},
           {"message":null,"text":0.5}])",
       R"([["caller",null,"42"],["caller",null,"1e+21"],["caller",null,"true"],["caller",null,"1,2,,x"],
           ["caller",null,"[object Object]"],["caller",null,"0.5"]])"},
      {"a role that is not a string is converted before matching",
       R"([{"role":["agent"],"message":"a"},{"role":7,"message":"b"}])",
       R"([["agent",null,"a"],["caller",null,"b"]])"},
      {"data.transcript wins over transcript",
       R"({"transcript":[{"role":"user","message":"no"}],"data":{"transcript":[{"role":"agent","message":"yes"}]}})",
       R"([["agent",null,"yes"]])"},
      {"transcript wins over lines; data that is not a list is passed over",
       R"({"data":{"transcript":{}},"lines":[{"message":"no"}],"transcript":[{"message":"yes"}]})",
       R"([["caller",null,"yes"]])"},
      {"lines as the last resort", R"({"lines":[{"role":"firm","text":"ok"}]})",
       R"([["agent",null,"ok"]])"},
      {"entries without text give no lines, and no fallback", R"(["Agent: hi","Caller: yo"])",
       "[]"},
      {"an empty list gives no lines", "[]", "[]"},
      {"half of a surrogate pair reads as a replacement character",
       R"([{"message":"cut \ud83d"},{"message":"pair \ud83d\ude00 low \uDE00 \\ud800"},{"text":"\ud83d\u0041"}])",
       R"([["caller",null,"cut \ufffd"],["caller",null,"pair \ud83d\ude00 low \ufffd \\ud800"],["caller",null,"\ufffdA"]])"},
      {"a surrogate escape cut at the very end is still malformed", R"([{"message":"\ud83d)",
       R"([["agent",null,"[{\"message\":\"\\ud83d"]])"},
      {"an object without a list is read as text", R"({"role":"agent","message":"hi"})",
       R"([["agent",null,"{\"role\":\"agent\",\"message\":\"hi\"}"]])"},
      {"a null entry sends the whole text to the text form", R"([{"message":"a"},null])",
       R"([["agent",null,"[{\"message\":\"a\"},null]"]])"},
      {"malformed JSON is read as text", "{\"transcript\": [\nAgent: hi",
       R"([["agent",null,"{\"transcript\": ["],["agent",null,"hi"]])"},
      {"JSON after a byte-order mark and CR LF",
       "\xEF\xBB\xBF\r\n[{\"role\":\"agent\",\"message\":\"a\\r\\nb\"}]\r\n",
       R"([["agent",null,"a\r\nb"]])"},
  });
}

TEST(ParseTranscript, HostileInputGivesAResult) {
  // Invalid UTF-8 is read with replacement characters.
  EXPECT_EQ(shown(parseTranscript("Agent: caf\xC3 \xFF\nCaller: \xE2\x82")),
            shown(lines(R"([["agent",null,"caf\uFFFD \uFFFD"],["caller",null,"\uFFFD"]])")));
  // JSON nested far deeper than any transcript is read as text rather than built.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  const auto deepLines = parseTranscript(deep);
  // ASSERT, because the next check indexes the first line and must not run on an empty list.
  ASSERT_EQ(deepLines.size(), 1u);
  // The sizes match only if none of the 200000 brackets was dropped.
  EXPECT_EQ(deepLines[0].text.size(), deep.size());
  // One line of several megabytes, with a label, a stamp, a voice tag and a cue start.
  const std::string big(4 << 20, 'a');
  for (const char* prefix : {"Agent: ", "[0:05] ", "<v Caller>", "00:01.000 ", "NOTE", "", "<v "}) {
    const auto got = parseTranscript(std::string(prefix) + big + "\nCaller: end");
    // Stops the test here if nothing came back, as back() on an empty vector is undefined.
    ASSERT_FALSE(got.empty()) << prefix;
    // Only the last line is checked, since the prefixes treat the long line differently; whatever
    // becomes of it, the caller's line must stand on its own.
    EXPECT_EQ(got.back().text, "end") << prefix;
  }
  // A near miss of a cue's timing line: a time, three megabytes of spaces and a single dash where
  // "-->" would stand. A matcher that tried the spaces again from every position would take far
  // too long here.
  const std::string spaces = "00:01.000" + std::string(3 << 20, ' ') + "-";
  EXPECT_EQ(parseTranscript(spaces).size(), 1u);
  // Every break yields a blank line, so millions of them must add up to no lines at all.
  const std::string manyBreaks(3 << 20, '\r');
  EXPECT_TRUE(parseTranscript(manyBreaks).empty());
}

TEST(ParseTranscript, RandomBytesKeepTheLineInvariants) {
  // Fragments that steer the parser into every branch, glued with random bytes.
  const std::vector<std::string> pieces = {"Agent:",
                                           "Caller: ",
                                           "<v ",
                                           "<v Agent>",
                                           ">",
                                           "[0:05]",
                                           "1:02:03",
                                           "00:00:01,000 --> ",
                                           "-->",
                                           "WEBVTT",
                                           "NOTE",
                                           "12",
                                           "\n",
                                           "\r",
                                           "\r\n",
                                           " ",
                                           "\xC2\xA0",
                                           "\xEF\xBB\xBF",
                                           "\xE2\x80\xA8",
                                           "{",
                                           "}",
                                           "[",
                                           "]",
                                           "\"transcript\":",
                                           "\"role\":\"agent\"",
                                           "\"message\":\"x\"",
                                           ",",
                                           ":",
                                           "\xF0\x9F\x98\x80",
                                           "\xC3",
                                           "\xFF",
                                           "Bob: ",
                                           ".",
                                           "'",
                                           "-"};
  // The fixed seed makes each run try the same inputs, so a failure can be repeated. The standard
  // fixes this generator's sequence, and plain remainders are used because the library's
  // distributions may differ between platforms.
  std::mt19937 rng(20260303);
  for (int round = 0; round < 3000; ++round) {
    std::string input;
    // From 0 to 39 parts, so the empty input occurs as well.
    const int parts = static_cast<int>(rng() % 40);
    for (int p = 0; p < parts; ++p) {
      // About one part in four is a single random byte, which also breaks up UTF-8 sequences; the
      // others come from the list.
      if (rng() % 4 == 0)
        input.push_back(static_cast<char>(rng() % 256));
      else
        input += pieces[rng() % pieces.size()];
    }
    const auto got = parseTranscript(input);
    // What must hold for any input: numbers run from 1 without gaps, the speaker is one of two
    // words, and the text is neither empty nor padded with blanks. A result without lines passes.
    for (std::size_t i = 0; i < got.size(); ++i) {
      const TranscriptLine& l = got[i];
      ASSERT_EQ(l.n, static_cast<int>(i) + 1) << Json(input).dump();
      ASSERT_TRUE(l.speaker == "agent" || l.speaker == "caller") << Json(input).dump();
      ASSERT_FALSE(l.text.empty()) << Json(input).dump();
      ASSERT_EQ(std::string(ordovan::text::trim(l.text)), l.text) << Json(input).dump();
    }
  }
}

TEST(ResolveSpeaker, AliasesAreWholeTrimmedLabels) {
  struct Row {
    const char* label;
    const char* fallback;
    const char* role;
  };
  // In the rows that should match, the fallback is the opposite role, so a pass can't come from
  // the fallback. The rows that should not match get the fallback back unchanged, even "x", which
  // is no role. Only blanks around a label are trimmed: "intake  line" with two spaces inside is
  // unknown.
  const Row rows[] = {
      {" Receptionist ", "caller", "agent"},
      {"INTAKE LINE", "caller", "agent"},
      {"ai", "caller", "agent"},
      {"Speaker 2", "agent", "caller"},
      {"human", "agent", "caller"},
      {"agents", "x", "x"},
      {"intake  line", "caller", "caller"},
      {"", "agent", "agent"},
      {"Agent Smith", "caller", "caller"},
      // Unicode case folding would make these "staff" and "bot"; ECMAScript does not.
      {"\xC5\xBFtaff", "caller", "caller"},
      {"BO\xE2\x84\xAA", "caller", "caller"},
  };
  for (const Row& r : rows) EXPECT_EQ(resolveSpeaker(r.label, r.fallback), r.role) << r.label;
}

TEST(NumberLines, DropsBlankEntriesAndKeepsSpeakerAndTime) {
  // All three carry the number 9, so the expected 1 and 2 can come only from renumbering. The
  // middle entry holds just a no-break space and a tab; it is dropped and uses up no number.
  std::vector<TranscriptLine> in = {
      {9, "caller", "  a ", 2.5}, {9, "agent", "\xC2\xA0\t", 3}, {9, "agent", "b", std::nullopt}};
  EXPECT_EQ(shown(numberLines(in)), shown(lines(R"([["caller",2.5,"a"],["agent",null,"b"]])")));
}

TEST(Rendering, ClockAndPlainTextTranscript) {
  struct Clock {
    double seconds;
    const char* text;
  };
  // Minutes are not carried into hours, so 3723 reads 62:03 although the parser accepts 1:02:03
  // for the same time. Fractions are cut off, not rounded: 59.9 stays 0:59.
  const Clock clocks[] = {{0, "0:00"},  {5, "0:05"},     {59.9, "0:59"}, {60, "1:00"},
                          {65, "1:05"}, {3723, "62:03"}, {62.5, "1:02"}, {6000, "100:00"}};
  for (const Clock& c : clocks) EXPECT_EQ(formatClock(c.seconds), c.text) << c.seconds;

  // Numbers are padded to three places, and 1234 shows that a longer one is written in full. A
  // time of 0.5 still prints as [0:00], while a missing time leaves out the brackets.
  std::vector<TranscriptLine> ls = {
      {7, "caller", "text", 65}, {12, "agent", "hi", std::nullopt}, {1234, "caller", "wide", 0.5}};
  EXPECT_EQ(renderTranscriptText(ls),
            "  7  [1:05] Caller: text\n 12  Intake line: hi\n1234  [0:00] Caller: wide");
  EXPECT_EQ(renderTranscriptText({}), "");
}

// Binary mode keeps carriage returns and byte-order marks as they are in the fixture. A file that
// can't be opened reads as empty.
std::string readAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(ParseTranscript, WholeCallsMatchTheirExpectedLines) {
  const std::filesystem::path dir =
      std::filesystem::path(ORDOVAN_SOURCE_DIR) / "tests/fixtures/transcripts";
  int seen = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    // Passes over the "expected" folder, which lies inside the one being listed.
    if (!entry.is_regular_file()) continue;
    // The extension is added to the full file name, so call.txt pairs with call.txt.json, and two
    // fixtures that differ only in their ending keep separate results.
    const auto expected = dir / "expected" / (entry.path().filename().string() + ".json");
    ASSERT_TRUE(std::filesystem::exists(expected)) << expected;
    const auto got = parseTranscript(readAll(entry.path()));
    // The stored files end with a line break that the serializer's text lacks, hence the one added
    // here.
    EXPECT_EQ(ordovan::dumpJson(ordovan::toJson(got)) + "\n", readAll(expected)) << entry.path();
    // The plain-text rendering carries every line.
    const std::string text = renderTranscriptText(got);
    // Lines are joined by breaks with none at the end, so three lines hold two breaks. An empty
    // result has to be counted as 0 separately, because adding one would give 1.
    EXPECT_EQ(got.empty() ? 0 : std::count(text.begin(), text.end(), '\n') + 1,
              static_cast<long>(got.size()));
    ++seen;
  }
  // Without this check an empty fixture folder would pass with nothing compared.
  EXPECT_GT(seen, 0);
}

}  // namespace
