#include "analysis/transcript.hpp"

#include <charconv>
#include <cmath>

#include "records/json.hpp"
#include "text/compiled_patterns.hpp"
#include "text/number_text.hpp"
#include "text/utf8.hpp"

namespace ordovan::analysis {

namespace {

// The rows of kPatterns, by position.
enum Pattern : std::size_t {
  kLineBreak,
  kAgentAliases,
  kCallerAliases,
  kCueNumber,
  kNoteBlock,
  kCueTiming,
  kClockStamp,
  kVoiceTag,
  kTextLabel,
};

const std::vector<text::PatternSource>& patternTable() {
  static const std::vector<text::PatternSource> table = {
      {"transcript.lineBreak", R"(\r\n?)", "g"},
      {"transcript.agentAliases",
       R"(^(agent|intake|assistant|ai|bot|receptionist|operator|ordovan|firm|staff|intake line)$)",
       "i"},
      {"transcript.callerAliases", R"(^(caller|user|client|customer|prospect|human|speaker 2)$)",
       "i"},
      {"transcript.cueNumber", R"(^\d+$)", ""},
      {"transcript.noteBlock", R"(^NOTE\b)", ""},
      {"transcript.cueTiming", R"(^(\d{1,2}:)?(\d{2}):(\d{2})[.,]\d{3}\s+-->)", ""},
      {"transcript.clockStamp", R"(^\[?(\d{1,2}):(\d{2})(?::(\d{2}))?(?:[.,]\d+)?\]?\s*)", ""},
      {"transcript.voiceTag", R"(^<v\s+([^>]+)>(.*)$)", ""},
      {"transcript.textLabel", R"(^([A-Za-z][A-Za-z .'’ʼ-]{0,24}):\s*(.*)$)", ""},
  };
  return table;
}

const text::Regex& pattern(Pattern p) {
  static const std::vector<text::Regex> compiled = text::compilePatterns(patternTable());
  return compiled[p];
}

// "agent", "caller" or nothing for a label.
std::optional<std::string> roleOf(std::string_view label) {
  const std::string_view l = text::trim(label);
  if (pattern(kAgentAliases).test(l)) return "agent";
  if (pattern(kCallerAliases).test(l)) return "caller";
  return std::nullopt;
}

// ---- JSON form ----

int hexValue(std::string_view s, std::size_t at) {
  if (at + 4 > s.size()) return -1;
  int v = 0;
  for (std::size_t k = at; k < at + 4; ++k) {
    const char c = s[k];
    const int d = c >= '0' && c <= '9'   ? c - '0'
                  : c >= 'a' && c <= 'f' ? c - 'a' + 10
                  : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                         : -1;
    if (d < 0) return -1;
    v = v * 16 + d;
  }
  return v;
}

// JSON written by JavaScript tools may hold half of a surrogate pair (a message cut inside an
// emoji); ECMAScript reads it, nlohmann refuses the whole text. Such halves become U+FFFD, as
// they would on the way to UTF-8 anyway.
std::string withoutLoneSurrogates(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  bool inString = false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (!inString) {
      inString = c == '"';
      out.push_back(c);
      continue;
    }
    if (c == '"') inString = false;
    if (c != '\\' || i + 1 >= s.size()) {
      out.push_back(c);
      continue;
    }
    const int v = s[i + 1] == 'u' ? hexValue(s, i + 2) : -1;
    if (v < 0xD800 || v > 0xDFFF) {  // any other escape, copied whole
      out.append(s.substr(i, 2));
      ++i;
      continue;
    }
    const int low =
        v <= 0xDBFF && i + 8 <= s.size() && s.substr(i + 6, 2) == "\\u" ? hexValue(s, i + 8) : -1;
    if (low >= 0xDC00 && low <= 0xDFFF) {
      out.append(s.substr(i, 12));
      i += 11;
    } else {
      out.append("\\ufffd");
      i += 5;
    }
  }
  return out;
}

std::string scalarText(const Json& v) {
  if (v.is_string()) return v.get<std::string>();
  if (v.is_boolean()) return v.get<bool>() ? "true" : "false";
  if (v.is_number()) return text::numberToText(v.get<double>());
  if (v.is_object()) return "[object Object]";
  return "";  // null inside an array
}

// A value converted to text the way String(value) does: arrays join their items with commas
// (null items empty), walked without recursion.
std::string jsText(const Json& v) {
  if (!v.is_array()) return v.is_null() ? "null" : scalarText(v);
  std::string out;
  struct Frame {
    const Json* array;
    std::size_t next;
  };
  std::vector<Frame> stack{{&v, 0}};
  while (!stack.empty()) {
    Frame& f = stack.back();
    if (f.next == f.array->size()) {
      stack.pop_back();
      continue;
    }
    if (f.next > 0) out.push_back(',');
    const Json& item = (*f.array)[f.next++];
    if (item.is_array())
      stack.push_back({&item, 0});
    else
      out += scalarText(item);
  }
  return out;
}

// The member if present and not null.
const Json* memberOf(const Json& entry, const char* key) {
  if (!entry.is_object()) return nullptr;
  const auto it = entry.find(key);
  if (it == entry.end() || it->is_null()) return nullptr;
  return &*it;
}

const Json* arrayAt(const Json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(key);
  return it != object.end() && it->is_array() ? &*it : nullptr;
}

// The entries of a JSON transcript, or nothing when the text is not one.
std::optional<std::vector<TranscriptLine>> parseJsonForm(std::string_view text) {
  // parseJson refuses a text nested deeper than any transcript before building anything from it.
  Json doc;
  try {
    doc = parseJson(withoutLoneSurrogates(text));
  } catch (const JsonError&) {
    return std::nullopt;
  }
  const Json* list = doc.is_array() ? &doc : nullptr;
  if (!list) {
    if (const Json* data = memberOf(doc, "data")) list = arrayAt(*data, "transcript");
  }
  if (!list) list = arrayAt(doc, "transcript");
  if (!list) list = arrayAt(doc, "lines");
  if (!list) return std::nullopt;
  std::vector<TranscriptLine> entries;
  entries.reserve(list->size());
  for (const Json& entry : *list) {
    if (entry.is_null()) return std::nullopt;
    TranscriptLine line;
    const Json* role = memberOf(entry, "role");
    if (!role) role = memberOf(entry, "speaker");
    line.speaker = resolveSpeaker(role ? jsText(*role) : std::string(), "caller");
    for (const char* key : {"message", "text", "content"}) {
      if (const Json* t = memberOf(entry, key)) {
        line.text = jsText(*t);
        break;
      }
    }
    for (const char* key : {"time_in_call_secs", "t"}) {
      const Json* t = memberOf(entry, key);
      if (t && t->is_number()) {
        line.t = t->get<double>();
        break;
      }
    }
    entries.push_back(std::move(line));
  }
  return numberLines(std::move(entries));
}

// ---- Text form ----

double decimal(std::string_view piece) {
  std::string s(piece);
  for (char& c : s)
    if (c == ',') c = '.';
  double v = 0;
  std::from_chars(s.data(), s.data() + s.size(), v);
  return v;
}

// Start of a cue from its timing line ("00:01:02,500 --> ..." or "01:02.500 --> ...").
double cueStart(std::string_view line) {
  const std::string_view start = text::trim(line.substr(0, line.find("-->")));
  std::vector<double> pieces;
  for (std::size_t from = 0;;) {
    const std::size_t colon = start.find(':', from);
    pieces.push_back(
        decimal(start.substr(from, colon == std::string_view::npos ? colon : colon - from)));
    if (colon == std::string_view::npos) break;
    from = colon + 1;
  }
  if (pieces.size() == 3) return pieces[0] * 3600 + pieces[1] * 60 + pieces[2];
  if (pieces.size() == 2) return pieces[0] * 60 + pieces[1];
  return pieces[0];
}

int digitsValue(const std::string& digits) {
  int v = 0;
  for (char c : digits) v = v * 10 + (c - '0');
  return v;
}

std::vector<TranscriptLine> parseTextForm(std::string_view text) {
  std::vector<TranscriptLine> out;
  std::string speaker = "caller";
  std::optional<double> pendingCue;
  for (std::size_t from = 0; from <= text.size();) {
    std::size_t end = text.find('\n', from);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text::trim(text.substr(from, end - from));
    from = end + 1;

    if (line.empty() || line == "WEBVTT" || pattern(kCueNumber).test(line) ||
        pattern(kNoteBlock).test(line))
      continue;
    if (pattern(kCueTiming).test(line)) {
      pendingCue = cueStart(line);
      continue;
    }

    std::optional<double> time = pendingCue;
    bool stamped = false;
    if (const auto stamp = pattern(kClockStamp).exec(line)) {
      const int first = digitsValue(stamp->group(1));
      const int second = digitsValue(stamp->group(2));
      time = stamp->groups[2] ? first * 3600 + second * 60 + digitsValue(stamp->group(3))
                              : first * 60 + second;
      line.remove_prefix(stamp->text.size());
      stamped = true;
    }

    std::optional<std::string> role;
    std::string rest;
    std::optional<text::Match> labelled = pattern(kVoiceTag).exec(line);
    if (!labelled) labelled = pattern(kTextLabel).exec(line);
    if (labelled) {
      role = roleOf(labelled->group(1));
      if (role) rest = labelled->group(2);
    }

    if (role) {
      speaker = *role;
      out.push_back({0, speaker, std::move(rest), time});
    } else if (!out.empty() && !pendingCue && !stamped) {
      out.back().text.push_back(' ');
      out.back().text.append(line);
    } else {
      speaker = !out.empty() && speaker == "agent" ? "caller" : "agent";
      out.push_back({0, speaker, std::string(line), time});
    }
    pendingCue.reset();
  }
  return numberLines(std::move(out));
}

}  // namespace

std::vector<TranscriptLine> parseTranscript(std::string_view input) {
  const std::string valid = text::repairUtf8(input);
  const std::string unified = pattern(kLineBreak).replace(valid, "\n");
  const std::string_view body = text::trim(unified);
  if (body.empty()) return {};
  if (body.front() == '[' || body.front() == '{') {
    if (auto lines = parseJsonForm(body)) return std::move(*lines);
  }
  return parseTextForm(body);
}

std::string resolveSpeaker(std::string_view label, std::string_view fallback) {
  if (auto role = roleOf(label)) return *role;
  return std::string(fallback);
}

std::vector<TranscriptLine> numberLines(std::vector<TranscriptLine> entries) {
  std::vector<TranscriptLine> out;
  out.reserve(entries.size());
  for (TranscriptLine& e : entries) {
    const std::string_view trimmed = text::trim(e.text);
    if (trimmed.empty()) continue;
    if (trimmed.size() != e.text.size()) e.text = std::string(trimmed);
    e.n = static_cast<int>(out.size()) + 1;
    out.push_back(std::move(e));
  }
  return out;
}

std::string formatClock(double seconds) {
  std::string secs = text::numberToText(std::floor(std::fmod(seconds, 60)));
  if (secs.size() < 2) secs.insert(0, 2 - secs.size(), '0');
  return text::numberToText(std::floor(seconds / 60)) + ":" + secs;
}

std::string renderTranscriptText(const std::vector<TranscriptLine>& lines) {
  std::string out;
  for (const TranscriptLine& l : lines) {
    if (!out.empty()) out.push_back('\n');
    std::string number = std::to_string(l.n);
    if (number.size() < 3) number.insert(0, 3 - number.size(), ' ');
    out += number;
    out += "  ";
    if (l.t) {
      out += '[';
      out += formatClock(*l.t);
      out += "] ";
    }
    out += l.speaker == "agent" ? "Intake line" : "Caller";
    out += ": ";
    out += l.text;
  }
  return out;
}

const std::vector<text::PatternSource>& transcriptPatterns() {
  return patternTable();
}

const std::vector<std::string>& transcriptRegexCorpus() {
  static const std::vector<std::string> corpus = {
      "Agent: Hi",
      "AGENT:",
      "intake line",
      "Intake Line:   yes",
      "speaker 2",
      "Speaker 2: hello",
      "\xC5\xBFtaff",     // long s, which ECMAScript never folds to "s"
      "Ban\xE2\x84\xAA",  // Kelvin sign
      "<v Agent>Hello</v>",
      "<v  Bob>hello",
      "<v>empty",
      "<v Agent>line\xE2\x80\xA8"
      "after",
      "00:00:01,000 --> 00:00:04,000",
      "01:02.500 --> 01:04.000 align:start",
      "1:02:03.000\xC2\xA0-->",
      "00:00:01.000-->00:00:02.000",
      "[0:05] Agent: Hi",
      "0:12 Caller: yes",
      "[1:02:03] Agent: ok",
      "00:07.5 Caller: x",
      "[0:05]Hello",
      "12:30pm meeting",
      "WEBVTT",
      "WEBVTT - title",
      "NOTE this is a note",
      "NOTES: hi",
      "Note: call back",
      "NOTE",
      "5551234567",
      "555-123-4567",
      "Mr. O'Neil-Smith: I was rear-ended",
      "A very long label that goes on and on: text",
      "Bob:",
      "\xC3\x89lodie: bonjour",
      "line one\r\nline two\rline three\n",
  };
  return corpus;
}

}  // namespace ordovan::analysis
