// Runs every pattern of the product over a corpus of awkward texts twice, once through node's
// RegExp (tests/regex_diff.mjs) and once through text::Regex, and requires the same matches,
// indices, groups, replacements and splits.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "records/json.hpp"
#include "support/pattern_catalog.hpp"
#include "text/regex.hpp"

namespace {

using ordovan::text::Match;
using ordovan::text::PatternSource;
using ordovan::text::Regex;
using Json = nlohmann::ordered_json;

// Builds one input of at least 50000 bytes without a line break, adding whole pieces so that no
// character is cut. The pattern matches then lie far into the text, beyond many multi-byte
// characters that shift byte offsets against character counts.
std::string longLine() {
  std::string s;
  const std::string piece =
      "Agent: And then what happened on March 3, 2026? Caller: the truck from Blue Heron "
      "Trucking, Inc hit me\xC2\xA0"
      "at 5:45 PM near exit 12 \xE2\x80\x94 call 555-867-5309 or "
      "j.doe@example.com. ";
  while (s.size() < 50000) s += piece;
  return s;
}

// Inputs must be valid UTF-8, because they travel to node inside a JSON file and dumping an
// invalid byte throws. Several literals are split after a hex escape: in "\xB1" "a" the letter is
// itself a hex digit and would otherwise be read as part of the escape.
std::vector<std::string> sharedCorpus() {
  return {
      "",
      " ",
      "a",
      "\n",
      "\r\n",
      "one\r\ntwo\rthree\nfour",
      "\ttabbed\tline\t",
      "Agent: Thank you for calling the firm. Who am I speaking with?",
      "Caller: This is MARIA Gonz\xC3\xA1lez-Pe\xC3\xB1"
      "a, I was rear-ended on 3/4/2026.",
      "[0:05] Agent: Hi\n[0:12] Caller: yes, my name is Jos\xC3\xA9 M\xC3\xBCller.\n",
      "WEBVTT\n\n1\n00:00:01.000 --> 00:00:04.000\n<v Agent>Hello</v>\n",
      "I\xE2\x80\x99m not sure \xE2\x80\x9C"
      "exactly\xE2\x80\x9D when \xE2\x80\x98it\xE2\x80\x99 happened.",
      "no\xC2\xA0"
      "break and narrow\xE2\x80\xAFno-break and line\xE2\x80\xA8separator and\xE2\x80\xA9para",
      "\xEF\xBB\xBFleading byte-order mark",
      "ideographic\xE3\x80\x80space and ogham\xE1\x9A\x80mark and thin\xE2\x80\x89space",
      "next line\xC2\x85"
      "char",
      "CAF\xC3\x89 caf\xC3\xA9 Caf\xC3\xA9 \xC3\x91"
      "and\xC3\xBA \xC3\x9C"
      "ber \xC3\xBC"
      "ber",
      "stra\xC3\x9F"
      "e STRASSE \xE1\xBA\x9E",
      "Kelvin \xE2\x84\xAA and long \xC5\xBF and dotted \xC4\xB0 dotless \xC4\xB1 sigma "
      "\xCE\xA3\xCF\x83\xCF\x82",
      "emoji \xF0\x9F\x98\x80 then \xF0\x9F\x9A\x97 car; math \xF0\x9D\x90\x80",
      "\xF0\x9F\x98\x80\xF0\x9F\x98\x80",
      "on 03/04/2026, March 3rd, 2026, 2026-03-03, last Tuesday, two weeks ago, 3 years ago",
      "Tuesday, March 3, 2026 at 9:07 PM; Jan. 5; 12/31/25; 1st of June",
      "call me at (555) 867-5309, 555.867.5309, +1 555 867 5309 or 5558675309 ext. 12",
      "write to Maria.Gonzalez+intake@Example.co.uk or bob_o'neil@mail.example.com",
      "my name is John Q. Public Jr. and my wife is Mary-Anne O'Connor",
      "the driver worked for Blue Heron Trucking, Inc and ACME Logistics LLC",
      "insured by State Farm, GEICO, Progressive, Allstate Insurance Co. and Liberty Mutual",
      "I was hurt: broken arm, whiplash, concussion; went to the ER at St. Mary's Hospital",
      "Speaker 2: hello\nSPEAKER 2: again",
      "12345",
      "0",
      "99999999999999999999",
      "a\xEF\xBF\xBD"
      "b",
      "x:y::z:::",
      "<<>>[[]]((){}){}",
      "\\backslash\\ and $dollar$ and ^caret^",
      "...---...",
      longLine(),
  };
}

// Patterns that no unit may happen to use yet but that reach every corner of the translation.
std::vector<PatternSource> probePatterns() {
  return {
      {"probe.dot", ".", "g"},
      {"probe.dotRun", "a.+?b|.{3}", "g"},
      {"probe.spaces", R"(\s+)", "g"},
      {"probe.spaceClass", R"([\s,;]+)", "g"},
      {"probe.nonSpace", R"(\S+)", "g"},
      {"probe.negatedSpaceClass", R"([^\s]+)", "g"},
      {"probe.dollar", R"(\w$)", ""},
      {"probe.wordStart", R"(\b\w)", "g"},
      {"probe.empty", "x*", "g"},
      {"probe.emptyGroup", "(?:)", "g"},
      {"probe.alternation", "(a)|(b)|(c)?d", "g"},
      {"probe.caselessLetters", "[a-z]+", "gi"},
      {"probe.caselessNegated", "[^a-z ]+", "gi"},
      {"probe.caselessS", "s", "gi"},
      {"probe.caselessK", "k", "gi"},
      {"probe.caselessAccented", "caf\u00e9|\u00fcber|stra\u00dfe|\u03c3", "gi"},
      {"probe.lookbehind", R"((?<=\$)\w+|(?<!\w)ann\b)", "gi"},
      {"probe.dates", R"(\b(\d{1,2})[\/.-](\d{1,2})(?:[\/.-](\d{2,4}))?\b)", "g"},
      {"probe.punctuation", R"([.,;:!?\-])", "g"},
      {"probe.quotes", "[\u2018\u2019'\u201c\u201d\"]", "g"},
      {"probe.escapedLetters", R"(\e\y\q|\x41\u0042)", "gi"},
      {"probe.backreference", R"((\w)\1)", "g"},
      {"probe.namedGroup", R"((?<word>[A-Z]\w+))", "g"},
      {"probe.lineStart", R"(^\w+)", "gm"},
      {"probe.classBracket", R"([[\]]+)", "g"},
      {"probe.digitsWords", R"(\d+|\W+)", "g"},
      {"probe.caselessWords", R"(\b[\w']+\b|[^\W\d]+)", "gi"},
      {"probe.dotAll", R"(a.b|\u2028.)", "gs"},
      {"probe.lineEnd", R"(\w+$)", "gm"},
      {"probe.unicodeLetters", R"(\p{Lu}[\p{Ll}\p{M}'\u2019-]+|\P{L}{2,})", "gu"},
      {"probe.unicodeEdges",
       R"((?<![\p{L}\p{M}\d_])[\p{Lu}\p{Lt}]\w*(?![\p{L}\p{M}\d_])|[^\p{L}\s]+)", "gu"},
  };
}

// A file that cannot be opened reads as empty text, which Json::parse then rejects with an
// exception.
std::string readAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// A short, printable form of an input for failure messages.
std::string shown(const std::string& s) {
  // Quoting as JSON turns line breaks and other control characters into escapes, so the input
  // stays on one line of the message.
  std::string out = Json(s.size() > 100 ? s.substr(0, 100) : s).dump();
  if (s.size() > 100) out += "... (" + std::to_string(s.size()) + " bytes)";
  return out;
}

// An unset group prints as undefined and a group that matched nothing as a pair of quotes, which
// keeps the two apart in a message.
std::string groupText(const Json& g) {
  return g.is_null() ? "undefined" : Json(g).dump();
}
// Uses the same wording for our side, so both values in a message can be compared directly.
std::string groupText(const std::optional<std::string>& g) {
  return g ? Json(*g).dump() : "undefined";
}

// Differences between node's run and ours for one input, as readable lines.
std::vector<std::string> compareRun(const Regex& re, const std::string& input, const Json& run) {
  std::vector<std::string> diffs;
  const std::vector<Match> ours = re.matchAll(input);
  const Json& theirs = run.at("matches");
  if (ours.size() != theirs.size())
    diffs.push_back("match count: node " + std::to_string(theirs.size()) + ", ours " +
                    std::to_string(ours.size()));
  // When the counts differ, the matches both sides have are still compared, which shows where they
  // part.
  for (std::size_t k = 0; k < std::min(ours.size(), theirs.size()); ++k) {
    const Json& t = theirs[k];
    const Match& o = ours[k];
    const std::string at = "match " + std::to_string(k) + ": ";
    if (t.at("index").get<std::size_t>() != o.index)
      diffs.push_back(at + "index node " + t.at("index").dump() + ", ours " +
                      std::to_string(o.index));
    if (t.at("text").get<std::string>() != o.text)
      diffs.push_back(at + "text node " + t.at("text").dump() + ", ours " + Json(o.text).dump());
    const Json& tg = t.at("groups");
    // The pairwise loop below needs equal sizes, so a different count is reported and the groups
    // of this match are passed over.
    if (tg.size() != o.groups.size()) {
      diffs.push_back(at + "group count node " + std::to_string(tg.size()) + ", ours " +
                      std::to_string(o.groups.size()));
      continue;
    }
    for (std::size_t g = 0; g < tg.size(); ++g) {
      // Null from node must meet an unset group here; an empty text does not count as equal to it.
      // Groups are numbered from 1 in messages because the whole match is held separately in text.
      const bool same =
          tg[g].is_null() ? !o.groups[g] : o.groups[g] && *o.groups[g] == tg[g].get<std::string>();
      if (!same)
        diffs.push_back(at + "group " + std::to_string(g + 1) + " node " + groupText(tg[g]) +
                        ", ours " + groupText(o.groups[g]));
    }
    // Past six differences the rest adds little, so this returns early, without comparing
    // replacement and split for this input.
    if (diffs.size() > 6) return diffs;
  }
  // $& stands for the whole match, so the result marks where each match begins and ends, empty
  // ones included: x* on "a" gives <>a<>. The node script has to use the same replacement text.
  const std::string replaced = re.replace(input, "<$&>");
  if (replaced != run.at("replaced").get<std::string>())
    diffs.push_back("replace: node " + shown(run.at("replaced").get<std::string>()) + ", ours " +
                    shown(replaced));
  // An unset group becomes undefined in node's split and an empty text in ours.
  std::vector<std::string> theirSplit;
  // Splitting "a" by (a)|(b)|(c)?d gives an empty piece, "a", two unset groups and an empty piece.
  // Node's unset pieces arrive as null and are made empty here to match ours; whether a group is
  // set at all is checked in the match comparison above.
  for (const Json& piece : run.at("split"))
    theirSplit.push_back(piece.is_null() ? "" : piece.get<std::string>());
  const std::vector<std::string> ourSplit = re.split(input);
  if (ourSplit != theirSplit)
    diffs.push_back("split: node " + Json(theirSplit).dump() + ", ours " + Json(ourSplit).dump());
  return diffs;
}

// Node runs once for the whole job: patterns and corpus go out in one file, and the answers come
// back in another, to be compared in this process. Results are matched by position, so pattern i
// is answered by results[i] and input c by runs[c], and the order of both lists must stay as sent.
TEST(RegexDifferential, EveryPatternAgreesWithNode) {
  const char* node = "/usr/bin/node";
  // Looks at this one path and does not search PATH; without node there the test is skipped, not
  // failed.
  if (access(node, X_OK) != 0) GTEST_SKIP() << "node is not installed at " << node;

  std::vector<PatternSource> patterns = ordovan::testing::allPatterns();
  for (PatternSource& p : probePatterns()) patterns.push_back(std::move(p));
  std::vector<std::string> corpus = sharedCorpus();
  for (const std::string& s : ordovan::testing::extraCorpus()) corpus.push_back(s);

  Json in = {{"patterns", Json::array()}, {"corpus", corpus}};
  for (const PatternSource& p : patterns)
    in["patterns"].push_back({{"name", p.name}, {"source", p.source}, {"flags", p.flags}});

  // The process id keeps test processes that run at the same time out of each other's files.
  const auto dir =
      std::filesystem::temp_directory_path() / ("ordovan-regex-diff-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const auto inPath = dir / "in.json", outPath = dir / "out.json";
  // The unnamed stream is closed at the end of this statement, so the input file is complete
  // before node starts.
  std::ofstream(inPath, std::ios::binary) << in.dump();
  const std::string cmd = std::string(node) + " '" + ORDOVAN_SOURCE_DIR +
                          "/tests/regex_diff.mjs' '" + inPath.string() + "' '" + outPath.string() +
                          "'";
  // A failed run ends the test before the directory is removed, so the printed command can be run
  // again on the same input.
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  // The answers are read into memory in full, which is why the directory can go right afterwards.
  const Json out = Json::parse(readAll(outPath));
  std::filesystem::remove_all(dir);

  const Json& results = out.at("results");
  // Needed before the loop, which indexes results by pattern position.
  ASSERT_EQ(results.size(), patterns.size());
  for (std::size_t i = 0; i < patterns.size(); ++i) {
    const PatternSource& p = patterns[i];
    const std::string where = p.name + " /" + p.source + "/" + p.flags;
    const Json& r = results[i];
    // An entry with an error has no runs to compare. It counts as a failure of that pattern, and
    // the patterns after it are still checked.
    if (r.contains("error")) {
      ADD_FAILURE() << where << ": " << r["error"].get<std::string>();
      continue;
    }
    // One Regex serves the whole corpus, so state carried over from one input to the next could
    // show up as a difference.
    const Regex re(p.source, p.flags);
    for (std::size_t c = 0; c < corpus.size(); ++c) {
      const auto diffs = compareRun(re, corpus[c], r.at("runs").at(c));
      if (diffs.empty()) continue;
      std::string msg;
      for (const std::string& d : diffs) msg += "\n    " + d;
      // Gathers the differences of one pattern on one input into a single failure, then goes on,
      // so a single test run lists the disagreeing pairs.
      ADD_FAILURE() << where << " on input " << shown(corpus[c]) << msg;
    }
  }
}

}  // namespace
