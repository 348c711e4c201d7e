/*
 * Turns records into JSON values and back, and JSON values into text and back. Each record type
 * has one members overload that hands its fields to a visitor: toJson runs it with a Writer that
 * fills an object, fromJson with a Reader that fills the record and throws JsonError naming the
 * field at fault. Nested records and lists recurse through the same overloads. dumpJson prints a
 * value in an indented layout, and parseJson checks the nesting depth before it parses. A new
 * field needs one line in its members overload; a new record type also needs a toJson overload and
 * a fromJson instantiation.
 */
#include "records/json.hpp"

#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "text/hex.hpp"
#include "text/number_text.hpp"
#include "text/utf8.hpp"

namespace ordovan {

namespace {

// ---------------------------------------------------------------------------------------------
// One description of each record's members, in serialised order, shared by the writer and the
// reader so that the two can never disagree about a key. The visitor decides what a member kind
// means: `field` (required, or omitted/absent when std::optional), `marker` (true or absent),
// `boolean` (always written), `alwaysTrue` (written true whatever it holds), `nullable` (null when
// absent), `lenient` (a text that may be missing from a received record and reads as empty).

template <class V, class R>
void members(V& v, R& r) requires std::is_same_v<std::remove_const_t<R>, IntakeLine> {
  // The writer passes a const record and the reader a mutable one; the constraint strips the
  // const, so one overload serves both.
  v.field("endpoint", r.endpoint);
  v.field("firmKey", r.firmKey);
  v.field("secret", r.secret);
}

template <class V, class R>
void members(V& v, R& r) requires std::is_same_v<std::remove_const_t<R>, Firm> {
  v.field("id", r.id);
  v.field("name", r.name);
  v.field("state", r.state);
  v.field("areas", r.areas);
  v.field("serviceStates", r.serviceStates);
  v.field("timezone", r.timezone);
  // A firm without an intake line is written with an explicit null, and reading takes null and a
  // missing key alike.
  v.nullable("intakeLine", r.intakeLine);
  v.marker("synthetic", r.synthetic);
  v.field("sameNames", r.sameNames);
}

template <class V, class R>
void members(V& v, R& r) requires std::is_same_v<std::remove_const_t<R>, TranscriptLine> {
  v.field("n", r.n);
  v.field("speaker", r.speaker);
  v.field("text", r.text);
  v.field("t", r.t);
}

template <class V, class R>
void members(V& v, R& r) requires std::is_same_v<std::remove_const_t<R>, RecordingFile> {
  v.field("name", r.name);
  v.field("type", r.type);
  v.field("size", r.size);
  v.field("blobKey", r.blobKey);
}

// An intake arriving from the intake line may lack the owner (it is set on arrival) and its
// source (which then counts as a hand-added call), so those read as empty rather than failing.
template <class V, class R>
void members(V& v, R& r) requires std::is_same_v<std::remove_const_t<R>, Intake> {
  v.field("id", r.id);
  v.lenient("firmId", r.firmId);
  v.lenient("source", r.source);
  v.field("startedAt", r.startedAt);
  v.lenient("receivedAt", r.receivedAt);
  v.field("lines", r.lines);
  v.field("durationSecs", r.durationSecs);
  v.field("callerNumber", r.callerNumber);
  v.field("recordingFile", r.recordingFile);
  v.field("recordingUrl", r.recordingUrl);
}

template <class V, class R>
void members(V& v, R& r) requires std::is_same_v<std::remove_const_t<R>, Injury> {
  v.field("text", r.text);
  v.field("severity", r.severity);
  v.field("cite", r.cite);
}

template <class V, class R>
void members(V& v, R& r) requires std::is_same_v<std::remove_const_t<R>, Facts> {
  v.field("clientName", r.clientName);
  v.field("clientNameCite", r.clientNameCite);
  v.field("phone", r.phone);
  v.field("phoneCite", r.phoneCite);
  v.field("email", r.email);
  v.field("emailCite", r.emailCite);
  // Markers are written only when true, so a facts object without this key reads back as false.
  v.marker("emailUnconfirmed", r.emailUnconfirmed);
  v.field("narrative", r.narrative);
  v.field("narrativeCite", r.narrativeCite);
  v.field("location", r.location);
  v.field("locationCite", r.locationCite);
  v.field("injuries", r.injuries);
  v.marker("noTreatmentYet", r.noTreatmentYet);
  v.field("treatment", r.treatment);
  v.field("treatmentCite", r.treatmentCite);
  v.field("policeReport", r.policeReport);
  v.field("policeReportCite", r.policeReportCite);
  v.marker("custody", r.custody);
  v.field("custodyCite", r.custodyCite);
  v.field("priorCounsel", r.priorCounsel);
  v.field("priorCounselCite", r.priorCounselCite);
  v.field("callback", r.callback);
  v.field("callbackCite", r.callbackCite);
  v.marker("minorsInvolved", r.minorsInvolved);
  v.field("incidentType", r.incidentType);
  v.field("incidentTypeCite", r.incidentTypeCite);
  v.field("state", r.state);
}

template <class V, class R>
void members(V& v, R& r) requires std::is_same_v<std::remove_const_t<R>, Party> {
  v.field("name", r.name);
  v.field("role", r.role);
  v.field("kind", r.kind);
  v.field("phone", r.phone);
  v.field("email", r.email);
  v.field("note", r.note);
  v.field("cite", r.cite);
  v.field("id", r.id);
}

template <class V, class R>
void members(V& v, R& r) requires std::is_same_v<std::remove_const_t<R>, DateMention> {
  v.field("kind", r.kind);
  v.field("date", r.date);
  v.field("label", r.label);
  v.field("spoken", r.spoken);
  v.field("cite", r.cite);
}

template <class V, class R>
void members(V& v, R& r) requires std::is_same_v<std::remove_const_t<R>, Deadline> {
  v.field("id", r.id);
  v.field("title", r.title);
  v.field("due", r.due);
  v.field("basis", r.basis);
  v.field("rule", r.rule);
  v.field("ruleId", r.ruleId);
  v.field("sourceLine", r.sourceLine);
  // A deadline holding false here is written as true and also reads back as true, so a round trip
  // does not keep the false.
  v.alwaysTrue("verify", r.verify);
}

template <class V, class R>
void members(V& v, R& r) requires std::is_same_v<std::remove_const_t<R>, Qualification> {
  v.field("decision", r.decision);
  v.field("area", r.area);
  v.field("reason", r.reason);
  v.field("cite", r.cite);
}

template <class V, class R>
void members(V& v, R& r) requires std::is_same_v<std::remove_const_t<R>, Escalation> {
  v.field("level", r.level);
  v.field("reason", r.reason);
  v.field("cite", r.cite);
}

template <class V, class R>
void members(V& v, R& r) requires std::is_same_v<std::remove_const_t<R>, FlagResolution> {
  v.field("state", r.state);
  v.field("note", r.note);
  v.field("by", r.by);
  v.field("at", r.at);
}

template <class V, class R>
void members(V& v, R& r) requires std::is_same_v<std::remove_const_t<R>, ConflictFlag> {
  v.field("id", r.id);
  v.field("newParty", r.newParty);
  v.field("newRole", r.newRole);
  v.field("matchedName", r.matchedName);
  v.field("matchedRole", r.matchedRole);
  v.field("matterId", r.matterId);
  v.field("matterNo", r.matterNo);
  v.field("matterTitle", r.matterTitle);
  v.field("reason", r.reason);
  v.field("basis", r.basis);
  v.field("score", r.score);
  // Written even when false and required on reading: a flag that lacks it is refused, where a
  // marker would quietly read as false.
  v.boolean("adverse", r.adverse);
  v.field("resolution", r.resolution);
}

template <class V, class R>
void members(V& v, R& r) requires std::is_same_v<std::remove_const_t<R>, NextAction> {
  v.field("text", r.text);
  v.field("due", r.due);
  v.field("why", r.why);
}

template <class V, class R>
void members(V& v, R& r) requires std::is_same_v<std::remove_const_t<R>, SummaryPart> {
  v.field("text", r.text);
  v.field("cite", r.cite);
}

template <class V, class R>
void members(V& v, R& r) requires std::is_same_v<std::remove_const_t<R>, TimelineEntry> {
  v.field("id", r.id);
  v.field("at", r.at);
  v.field("kind", r.kind);
  v.field("title", r.title);
  v.field("detail", r.detail);
  v.field("intakeId", r.intakeId);
}

template <class V, class R>
void members(V& v, R& r) requires std::is_same_v<std::remove_const_t<R>, MatterDocument> {
  v.field("id", r.id);
  v.field("name", r.name);
  v.field("type", r.type);
  v.field("size", r.size);
  v.field("blobKey", r.blobKey);
  v.field("addedAt", r.addedAt);
  v.field("kind", r.kind);
}

// Reading stops at the first member that fails, so the order here also decides which error is
// reported when several members are bad.
template <class V, class R>
void members(V& v, R& r) requires std::is_same_v<std::remove_const_t<R>, Matter> {
  v.field("id", r.id);
  v.field("firmId", r.firmId);
  v.field("no", r.no);
  v.field("title", r.title);
  v.field("createdAt", r.createdAt);
  v.field("updatedAt", r.updatedAt);
  v.field("status", r.status);
  v.field("area", r.area);
  v.field("summary", r.summary);
  v.field("summaryParts", r.summaryParts);
  v.field("facts", r.facts);
  v.field("parties", r.parties);
  v.field("dates", r.dates);
  v.field("deadlines", r.deadlines);
  v.field("qualification", r.qualification);
  v.field("escalations", r.escalations);
  v.field("conflicts", r.conflicts);
  v.field("conflictCheckedAt", r.conflictCheckedAt);
  v.field("nextAction", r.nextAction);
  v.field("timeline", r.timeline);
  v.field("documents", r.documents);
  v.field("intakes", r.intakes);
  v.marker("synthetic", r.synthetic);
}

// ---------------------------------------------------------------------------------------------
// Writing.

struct Writer {
  Json out = Json::object();

  static Json value(const std::string& s) { return s; }
  static Json value(const text::SecretText& s) { return s.str(); }
  static Json value(int n) { return n; }
  // Whole doubles become integers through jsNumber: 12.0 is held as 12, while 12.5 stays a
  // floating value.
  static Json value(double d) { return jsNumber(d); }
  // Records land here and go to the toJson overload of their type. Texts and numbers prefer the
  // exact overloads above, and lists the more specialised template below.
  template <class R>
  static Json value(const R& r) {
    return toJson(r);
  }
  template <class T>
  static Json value(const std::vector<T>& items) {
    Json a = Json::array();
    for (const T& item : items) a.push_back(value(item));
    return a;
  }

  template <class T>
  void field(const char* key, const T& v) {
    out[key] = value(v);
  }
  // An absent optional leaves no key at all, but one that holds an empty text is still written.
  template <class T>
  void field(const char* key, const std::optional<T>& v) {
    if (v) out[key] = value(*v);
  }
  void marker(const char* key, bool v) {
    if (v) out[key] = true;
  }
  void boolean(const char* key, bool v) { out[key] = v; }
  void alwaysTrue(const char* key, bool) { out[key] = true; }
  template <class T>
  void nullable(const char* key, const std::optional<T>& v) {
    out[key] = v ? value(*v) : Json(nullptr);
  }
  // Written even when empty, so a written intake has the key although a received one may lack it.
  void lenient(const char* key, const std::string& v) { out[key] = v; }
};

template <class R>
Json write(const R& r) {
  Writer w;
  members(w, r);
  // The result is a member of w and not a local variable itself, so without the move the whole
  // tree would be copied.
  return std::move(w.out);
}

// ---------------------------------------------------------------------------------------------
// Reading.

std::string join(const std::string& path, std::string_view key) {
  // The empty path stands for the outermost record, whose fields are named alone: "" and "id" give
  // "id", while "facts" and "phone" give "facts.phone".
  return path.empty() ? std::string(key) : path + "." + std::string(key);
}

// Gives messages such as "facts.phone: missing". It never returns, which is why callers may
// dereference a pointer right after a failed check without a return of their own.
[[noreturn]] void fail(const std::string& path, std::string_view what) {
  throw JsonError((path.empty() ? std::string("record") : path) + ": " + std::string(what));
}

const char* typeWord(const Json& j) {
  switch (j.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::object:
      return "an object";
    case Json::value_t::array:
      return "a list";
    case Json::value_t::string:
      return "a text";
    case Json::value_t::boolean:
      return "a boolean";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
      return "a number";
    default:
      return "an unreadable value";
  }
}

[[noreturn]] void wrongType(const Json& j, const std::string& path, std::string_view expected) {
  fail(path, "expected " + std::string(expected) + ", found " + typeWord(j));
}

// Declared ahead because the two call each other: readValue hands records to readRecord, whose
// Reader calls readValue for each field.
template <class R>
void readRecord(const Json& j, const std::string& path, R& out);

void readValue(const Json& j, const std::string& path, std::string& out) {
  if (!j.is_string()) wrongType(j, path, "a text");
  out = j.get_ref<const std::string&>();
}

void readValue(const Json& j, const std::string& path, text::SecretText& out) {
  if (!j.is_string()) wrongType(j, path, "a text");
  out = j.get_ref<const std::string&>();
}

void readValue(const Json& j, const std::string& path, double& out) {
  if (!j.is_number()) wrongType(j, path, "a number");
  out = j.get<double>();
}

void readValue(const Json& j, const std::string& path, int& out) {
  if (!j.is_number()) wrongType(j, path, "a whole number");
  // Going through double accepts 12 and 12.0 alike and refuses 12.5. Every int is exact as a
  // double, so the range test is exact too; it must come before the cast, since converting an
  // out-of-range double such as 3000000000 to int is undefined.
  const double d = j.get<double>();
  if (!std::isfinite(d) || std::trunc(d) != d || d < std::numeric_limits<int>::min() ||
      d > std::numeric_limits<int>::max()) {
    fail(path, "expected a whole number");
  }
  out = static_cast<int>(d);
}

// The fallback for record types. The exact overloads above win for texts and numbers, and the
// vector template below wins for lists. A type without a members overload fails to compile here.
template <class R>
void readValue(const Json& j, const std::string& path, R& out) {
  readRecord(j, path, out);
}

template <class T>
void readValue(const Json& j, const std::string& path, std::vector<T>& out) {
  if (!j.is_array()) wrongType(j, path, "a list");
  // Earlier contents are dropped, and one bad item fails the whole list. Indexes in the path count
  // from 0, so a fault in the third item of "lines" is reported under "lines[2]".
  out.clear();
  out.reserve(j.size());
  for (std::size_t i = 0; i < j.size(); ++i) {
    T item{};
    readValue(j[i], path + "[" + std::to_string(i) + "]", item);
    out.push_back(std::move(item));
  }
}

// Looks up only the keys that members asks for, so unknown keys in the input are ignored. It holds
// references to the value and the path, and must not outlive either.
struct Reader {
  const Json& in;
  const std::string& path;

  // A key that holds null gives a pointer to that null, not nullptr, so callers that treat the two
  // alike test for both.
  const Json* find(const char* key) const {
    auto it = in.find(key);
    return it == in.end() ? nullptr : &*it;
  }

  // A required member that is null counts as present, and readValue then refuses it with a message
  // such as "expected a text, found null".
  template <class T>
  void field(const char* key, T& out) {
    const Json* v = find(key);
    if (!v) fail(join(path, key), "missing");
    readValue(*v, join(path, key), out);
  }
  // An optional member reads as absent when missing or null.
  template <class T>
  void field(const char* key, std::optional<T>& out) {
    const Json* v = find(key);
    if (!v || v->is_null()) {
      out.reset();
      return;
    }
    // Read into a local first, so out keeps its former value if readValue throws.
    T value{};
    readValue(*v, join(path, key), value);
    out = std::move(value);
  }
  void marker(const char* key, bool& out) {
    const Json* v = find(key);
    if (!v || v->is_null()) {
      out = false;
      return;
    }
    // An explicit false is accepted as well, though the writer would have left the key out.
    if (!v->is_boolean()) wrongType(*v, join(path, key), "true");
    out = v->get<bool>();
  }
  void boolean(const char* key, bool& out) {
    const Json* v = find(key);
    if (!v) fail(join(path, key), "missing");
    if (!v->is_boolean()) wrongType(*v, join(path, key), "a boolean");
    out = v->get<bool>();
  }
  // Every candidate deadline is for an attorney to verify, whatever the stored value says.
  void alwaysTrue(const char* key, bool& out) {
    // The value is ignored but its type is not: a text or a number under this key still fails.
    const Json* v = find(key);
    if (v && !v->is_null() && !v->is_boolean()) wrongType(*v, join(path, key), "a boolean");
    out = true;
  }
  template <class T>
  void nullable(const char* key, std::optional<T>& out) {
    field(key, out);
  }
  void lenient(const char* key, std::string& out) {
    const Json* v = find(key);
    if (!v || v->is_null()) {
      out.clear();
      return;
    }
    readValue(*v, join(path, key), out);
  }
};

template <class R>
void readRecord(const Json& j, const std::string& path, R& out) {
  // Must come before any lookup: a list or a text has no keys, so it would otherwise be reported
  // as missing its first required field.
  if (!j.is_object()) wrongType(j, path, "an object");
  Reader r{j, path};
  members(r, out);
}

// ---------------------------------------------------------------------------------------------
// JSON.stringify's text.

void appendQuoted(std::string& out, std::string_view s) {
  // Declared outside the branch because s views it through the whole loop when the input had to be
  // repaired.
  std::string repaired;
  if (!text::isValidUtf8(s)) {
    repaired = text::repairUtf8(s);
    s = repaired;
  }
  out.push_back('"');
  for (const char ch : s) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed, pass the test
    // for control characters below and be escaped. As unsigned values they are copied unchanged,
    // so multi-byte UTF-8 stays readable.
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          text::appendHex(out, c);
        } else {
          out.push_back(ch);
        }
    }
  }
  out.push_back('"');
}

// JSON has no NaN or infinity; every finite number is written as JavaScript writes it.
void appendJsDouble(std::string& out, double v) {
  out += std::isfinite(v) ? text::numberToText(v) : "null";
}

constexpr std::int64_t kMaxSafeInteger = 9007199254740991;  // 2^53 - 1

// The depth is that of the line the value starts on: items go one level deeper and the closing
// bracket returns to it. An object whose only member "a" is a list holding 1 puts the key at two
// spaces, the 1 at four, the list's bracket at two and the last brace at none.
void appendValue(std::string& out, const Json& j, int depth) {
  const auto newline = [&](int d) {
    out.push_back('\n');
    out.append(static_cast<std::size_t>(d) * 2, ' ');
  };
  switch (j.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded:
    case Json::value_t::binary:
      out += "null";
      break;
    case Json::value_t::boolean:
      out += j.get<bool>() ? "true" : "false";
      break;
    case Json::value_t::number_integer: {
      const auto v = j.get<std::int64_t>();
      // Beyond this range a JavaScript number cannot hold every integer, so the value is rounded
      // to a double first: 9007199254740993 is written from 9007199254740992.
      if (v > kMaxSafeInteger || v < -kMaxSafeInteger) {
        appendJsDouble(out, static_cast<double>(v));
      } else {
        out += std::to_string(v);
      }
      break;
    }
    // The parser stores non-negative integers as unsigned, so ordinary parsed counts arrive here.
    // The comparison is unsigned because the value may exceed what an int64 holds.
    case Json::value_t::number_unsigned: {
      const auto v = j.get<std::uint64_t>();
      if (v > static_cast<std::uint64_t>(kMaxSafeInteger)) {
        appendJsDouble(out, static_cast<double>(v));
      } else {
        out += std::to_string(v);
      }
      break;
    }
    case Json::value_t::number_float:
      appendJsDouble(out, j.get<double>());
      break;
    case Json::value_t::string:
      appendQuoted(out, j.get_ref<const std::string&>());
      break;
    case Json::value_t::array: {
      // Empty containers return early, as the code below would put a line break between their
      // brackets.
      if (j.empty()) {
        out += "[]";
        break;
      }
      out.push_back('[');
      bool first = true;
      for (const Json& item : j) {
        if (!first) out.push_back(',');
        first = false;
        newline(depth + 1);
        appendValue(out, item, depth + 1);
      }
      newline(depth);
      out.push_back(']');
      break;
    }
    case Json::value_t::object: {
      if (j.empty()) {
        out += "{}";
        break;
      }
      out.push_back('{');
      bool first = true;
      for (auto it = j.begin(); it != j.end(); ++it) {
        if (!first) out.push_back(',');
        first = false;
        newline(depth + 1);
        appendQuoted(out, it.key());
        out += ": ";
        appendValue(out, it.value(), depth + 1);
      }
      newline(depth);
      out.push_back('}');
      break;
    }
  }
}

// Records nest a handful of levels; a deeper text is refused before parsing so that no later
// recursive walk over it can exhaust the stack.
constexpr int kMaxDepth = 256;

// Counts brackets outside texts in one pass without recursion: 256 nested lists pass, the 257th
// opening bracket is refused. It does not check that brackets match; that is left to the parser,
// which stops at a stray closing one.
bool tooDeep(std::string_view text) {
  int depth = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      // Skips the escaped character, so an escaped quote does not end the text. In a pair of
      // backslashes the second is skipped, and a quote after the pair does end it.
      if (c == '\\')
        ++i;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxDepth) return true;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return false;
}

}  // namespace

// Writer::value reaches nested records through these overloads, so a record type held by another
// needs one as well.
Json toJson(const IntakeLine& r) {
  return write(r);
}
Json toJson(const Firm& r) {
  return write(r);
}
Json toJson(const TranscriptLine& r) {
  return write(r);
}
Json toJson(const RecordingFile& r) {
  return write(r);
}
Json toJson(const Intake& r) {
  return write(r);
}
Json toJson(const Injury& r) {
  return write(r);
}
Json toJson(const Facts& r) {
  return write(r);
}
Json toJson(const Party& r) {
  return write(r);
}
Json toJson(const DateMention& r) {
  return write(r);
}
Json toJson(const Deadline& r) {
  return write(r);
}
Json toJson(const Qualification& r) {
  return write(r);
}
Json toJson(const Escalation& r) {
  return write(r);
}
Json toJson(const FlagResolution& r) {
  return write(r);
}
Json toJson(const ConflictFlag& r) {
  return write(r);
}
Json toJson(const NextAction& r) {
  return write(r);
}
Json toJson(const SummaryPart& r) {
  return write(r);
}
Json toJson(const TimelineEntry& r) {
  return write(r);
}
Json toJson(const MatterDocument& r) {
  return write(r);
}
Json toJson(const Matter& r) {
  return write(r);
}

template <typename T>
T fromJson(const Json& j) {
  // Every member starts from its default. If reading fails, the exception discards the partly
  // filled record, so callers get a complete one or none.
  T out{};
  readRecord(j, std::string(), out);
  return out;
}

// The template's body is in this source file, so a type read from elsewhere needs its
// instantiation here or the program does not link.
template IntakeLine fromJson<IntakeLine>(const Json&);
template Firm fromJson<Firm>(const Json&);
template TranscriptLine fromJson<TranscriptLine>(const Json&);
template RecordingFile fromJson<RecordingFile>(const Json&);
template Intake fromJson<Intake>(const Json&);
template Injury fromJson<Injury>(const Json&);
template Facts fromJson<Facts>(const Json&);
template Party fromJson<Party>(const Json&);
template DateMention fromJson<DateMention>(const Json&);
template Deadline fromJson<Deadline>(const Json&);
template Qualification fromJson<Qualification>(const Json&);
template Escalation fromJson<Escalation>(const Json&);
template FlagResolution fromJson<FlagResolution>(const Json&);
template ConflictFlag fromJson<ConflictFlag>(const Json&);
template NextAction fromJson<NextAction>(const Json&);
template SummaryPart fromJson<SummaryPart>(const Json&);
template TimelineEntry fromJson<TimelineEntry>(const Json&);
template MatterDocument fromJson<MatterDocument>(const Json&);
template Matter fromJson<Matter>(const Json&);

// Holds a whole number as an integer where it fits, so 5.0 becomes 5 and negative zero becomes
// plain 0. The range test guards the cast, which is undefined outside int64. Fractions, larger
// values, NaN and infinity stay doubles; the last two are printed as null.
Json jsNumber(double v) {
  // 2^63 is exactly representable; every integral double below it fits an int64.
  if (std::isfinite(v) && std::trunc(v) == v && v > -9223372036854775808.0 &&
      v < 9223372036854775808.0) {
    return static_cast<std::int64_t>(v);
  }
  return v;
}

// Starts at depth 0 and adds no line feed after the last character.
std::string dumpJson(const Json& j) {
  std::string out;
  appendValue(out, j, 0);
  return out;
}

Json parseJson(std::string_view text) {
  if (tooDeep(text))
    throw JsonError("JSON nests deeper than " + std::to_string(kMaxDepth) + " levels");
  try {
    return Json::parse(text.begin(), text.end());
  } catch (const nlohmann::json::exception& e) {
    // The library's exception is turned into JsonError, so callers handle one type for malformed
    // text and for wrong fields. Empty text and anything left over after the value end here too.
    throw JsonError(e.what());
  }
}

}  // namespace ordovan
