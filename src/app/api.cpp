#include "app/api.hpp"

#include <algorithm>
#include <charconv>
#include <functional>
#include <limits>
#include <map>
#include <unordered_set>

#include "analysis/transcript.hpp"
#include "app/byte_range.hpp"
#include "app/check_name.hpp"
#include "app/clock.hpp"
#include "app/identity.hpp"
#include "app/mime_types.hpp"
#include "app/prospect_note.hpp"
#include "app/settings_view.hpp"
#include "app/store_settings.hpp"
#include "app/view_models.hpp"
#include "deliverables/error.hpp"
#include "records/instant.hpp"
#include "records/json.hpp"
#include "text/calendar.hpp"
#include "text/uri_component.hpp"
#include "text/utf8.hpp"

namespace ordovan::app {

namespace {

// A refusal with its HTTP-style status; caught in Api::handle.
struct ApiError {
  int status;
  std::string message;
  bool form = false;  // a problem with what the user entered, shown beside the form as it is
};

struct Context {
  Controller& c;
  const std::optional<workspace::Workspace>& defaultWorkspace;
  ApiRequest& request;  // a command that keeps the upload moves it out
  const Json& args;
};

using Handler = ApiResponse (*)(Context&);

ApiResponse json(const Json& j, int status = 200) {
  ApiResponse r;
  r.status = status;
  r.body = j.dump(-1, ' ', false, Json::error_handler_t::replace);
  return r;
}

ApiResponse error(int status, const std::string& message, bool form = false) {
  Json body{{"error", message}};
  if (form) body["form"] = true;
  return json(body, status);
}

const Json* member(const Json& args, const char* name) {
  const auto it = args.find(name);
  if (it == args.end() || it->is_null()) return nullptr;
  return &*it;
}

std::string field(const Json& args, const char* name) {
  const Json* v = member(args, name);
  if (!v) throw ApiError{400, std::string("Missing field: ") + name};
  if (!v->is_string()) throw ApiError{400, std::string("The field ") + name + " must be a text."};
  return v->get<std::string>();
}

std::optional<std::string> optionalText(const Json& args, const char* name) {
  if (!member(args, name)) return std::nullopt;
  return field(args, name);
}

bool flag(const Json& args, const char* name) {
  const Json* v = member(args, name);
  if (!v) return false;
  if (v->is_boolean()) return v->get<bool>();
  if (v->is_string()) return v->get<std::string>() == "true" || v->get<std::string>() == "1";
  throw ApiError{400, std::string("The field ") + name + " must be true or false."};
}

Zones zonesOf(const Firm& firm) {
  return Zones{firm.timezone, localZoneName()};
}

std::string today(const Firm& firm) {
  return todayIn(nowInstant(), firm.timezone);
}

// The rail as an opening or a list hands it over: the count, the first rows and, when it lies
// further down, the selected matter's row with its place; the page asks for the rest (railPage).
Json railStart(const WorkspaceState& s, const Zones& zones) {
  const std::string day = today(s.firm);
  Json rail = railView(s.firstRows, s.newMarks.among(s.firstRows), day, zones);
  rail["count"] = s.count;
  rail["offset"] = 0;
  if (s.selectedRow)
    rail["selected"] = Json{
        {"index", s.selectedRow->index},
        {"item", railItem(s.selectedRow->row, s.newMarks.has(s.selectedRow->row.id), day, zones)}};
  return rail;
}

Json stateView(const WorkspaceState& s) {
  const Zones zones = zonesOf(s.firm);
  Json j{{"workspace", std::string(workspace::workspaceName(s.ws))},
         {"firm", publicFirm(s.firm)},
         {"header", workspaceHeader(s.ws, s.firm)},
         {"rail", railStart(s, zones)},
         {"card", workspaceCard(s.ws, s.firm, static_cast<std::size_t>(s.count))},
         {"filters", railFilters(s.areas, s.firm)},
         // How many are marked: each row says whether it is, and a long list's marks stay here.
         {"newCount", s.newMarks.size()},
         {"busy", s.busy == Busy::none ? Json(nullptr) : Json(std::string(busyName(s.busy)))},
         {"since", s.since ? Json(*s.since) : Json(nullptr)},
         {"settings", settingsView(s.ws, s.firm, appUrl(), s.busy)}};
  return j;
}

std::optional<workspace::Workspace> workspaceArg(const Json& args) {
  const auto name = optionalText(args, "workspace");
  if (!name) return std::nullopt;
  const auto ws = workspace::parseWorkspace(*name);
  if (!ws)
    throw ApiError{400, "The workspace must be \"firm\" or \"sample\", not \"" + *name + "\"."};
  return ws;
}

// "YYYY-MM-DDTHH:MM" of an instant in the computer's own zone.
std::string localMinute(const std::string& instant) {
  const auto p = text::zonedParts(instant, localZoneName());
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d:%02d", p.hour, p.minute);
  return p.date + "T" + buf;
}

// ---- the commands ----

ApiResponse cmdOpen(Context& x) {
  auto ws = workspaceArg(x.args);
  if (!ws) {
    const bool sample = flag(x.args, "sample");
    ws = !sample && x.defaultWorkspace ? *x.defaultWorkspace : x.c.chooseAtStart(sample);
  }
  const auto state = x.c.open(*ws, optionalText(x.args, "selected"));
  if (!state)
    throw ApiError{409, "Another workspace was opened meanwhile; this opening was dropped."};
  Json j = stateView(*state);
  j["selected"] = state->selected ? Json(*state->selected) : Json(nullptr);
  j["tourSeen"] = x.c.tourSeen();
  j["pullDue"] = state->pullDue;
  return json(j);
}

ApiResponse cmdPull(Context& x) {
  const PullOutcome pulled = x.c.pull();
  Json j = stateView(pulled.state);
  j["selected"] = pulled.selected ? Json(*pulled.selected) : Json(nullptr);
  j["toast"] = pulled.toast ? Json(*pulled.toast) : Json(nullptr);
  return json(j);
}

ApiResponse cmdList(Context& x) {
  return json(stateView(x.c.current()));
}

Matter needMatter(Context& x, const std::string& id) {
  auto m = x.c.matter(id);
  if (!m) throw ApiError{404, "No matter with the id " + id + "."};
  return *m;
}

// One matter's screen: its document and inspector as of today in the firm's zone.
Json matterAnswer(Context& x, const Matter& m) {
  const Firm firm = x.c.firm();
  const Zones zones = zonesOf(firm);
  std::optional<std::string> audio;
  if (auto key = x.c.recordingSource(m))
    audio = "/api/blob?key=" + text::percentEncode(*key, text::kUnreservedKept);
  const std::string day = today(firm);
  // A flag against a call the firm declined or referred says so; read as the matter is now.
  std::map<std::string, std::string> prospects;
  for (const ConflictFlag& f : m.conflicts) {
    if (prospects.count(f.matterId) != 0) continue;
    if (auto other = x.c.matter(f.matterId))
      if (auto note = formerProspectNote(*other, zones.firm)) prospects.emplace(f.matterId, *note);
  }
  return Json{{"today", day},
              {"document", matterDocument(m, zones, audio)},
              {"inspector", inspectorView(m, day, x.c.busy(), zones, prospects)}};
}

ApiResponse cmdMatter(Context& x) {
  return json(matterAnswer(x, needMatter(x, field(x.args, "id"))));
}

// A change answers with the changed matter's screen and its rail row, so that the page redraws
// that one row and that one matter instead of asking for the whole list and the matter again.
Json outcomeView(Context& x, const Outcome& o) {
  const Firm firm = x.c.firm();
  return Json{{"matterId", o.matter.id},
              {"updatedAt", o.matter.updatedAt},
              {"status", o.matter.status},
              {"toast", o.toast ? Json(*o.toast) : Json(nullptr)},
              {"railItem", railItem(workspace::summaryOf(o.matter), x.c.markedNew(o.matter.id),
                                    today(firm), zonesOf(firm))},
              {"matter", matterAnswer(x, o.matter)}};
}

std::optional<std::string> optionalField(const Json& args, const char* name) {
  const Json* v = member(args, name);
  if (!v) return std::nullopt;
  if (!v->is_string()) throw ApiError{400, std::string("The field ") + name + " must be a text."};
  return v->get<std::string>();
}

ApiResponse cmdCheckName(Context& x) {
  try {
    return json(
        toJson(x.c.checkName(optionalField(x.args, "name").value_or(""),
                             optionalField(x.args, "phone"), optionalField(x.args, "email"))));
  } catch (const NameCheckError& e) {
    throw ApiError{400, e.what(), true};
  }
}

Json hitsJson(const std::vector<workspace::SearchHit>& hits) {
  Json out = Json::array();
  for (const workspace::SearchHit& h : hits) {
    Json marks = Json::array();
    for (const auto& [from, to] : h.marks) marks.push_back(Json::array({from, to}));
    out.push_back(Json{{"field", h.field}, {"label", h.label}, {"text", h.text}, {"marks", marks}});
  }
  return out;
}

ApiResponse cmdSearch(Context& x) {
  workspace::SearchQuery q;
  q.text = optionalField(x.args, "text").value_or("");
  q.status = optionalField(x.args, "status");
  q.area = optionalField(x.args, "area");
  q.flagged = flag(x.args, "flagged");
  q.urgent = flag(x.args, "urgent");
  Controller::SearchView view;
  try {
    view = x.c.search(q);
  } catch (const workspace::SearchError& e) {
    throw ApiError{400, e.what(), true};
  }
  const Zones zones = zonesOf(view.firm);
  const std::string day = today(view.firm);
  Json items = Json::array();
  for (const workspace::SearchMatch& m : view.result.matches) {
    Json item = railItem(m.summary, view.newMarks.has(m.summary.id), day, zones);
    item["hits"] = hitsJson(m.hits);
    items.push_back(std::move(item));
  }
  return json(Json{
      {"total", view.result.total}, {"count", view.result.count}, {"items", std::move(items)}});
}

// A whole number in [low, high], or `fallback` when absent.
std::int64_t wholeNumber(const Json& args, const char* name, std::int64_t fallback,
                         std::int64_t low, std::int64_t high) {
  const Json* v = member(args, name);
  if (!v) return fallback;
  if (!v->is_number_integer() || v->get<std::int64_t>() < low || v->get<std::int64_t>() > high)
    throw ApiError{400, std::string("The field ") + name + " must be a whole number from " +
                            std::to_string(low) + " to " + std::to_string(high) + "."};
  return v->get<std::int64_t>();
}

// Rows of the rail's list, by place, for the filters chosen (none: the whole list).
ApiResponse cmdRailPage(Context& x) {
  workspace::ListFilter filter;
  filter.status = optionalField(x.args, "status");
  filter.area = optionalField(x.args, "area");
  filter.flagged = flag(x.args, "flagged");
  filter.urgent = flag(x.args, "urgent");
  const std::int64_t offset =
      wholeNumber(x.args, "offset", 0, 0, std::numeric_limits<std::int64_t>::max() / 2);
  const std::int64_t limit = wholeNumber(x.args, "limit", kFirstRows, 1, kLongestPage);
  const Controller::PageView view = x.c.listPage(filter, offset, limit);
  const Zones zones = zonesOf(view.firm);
  Json rail =
      railView(view.page.rows, view.newMarks.among(view.page.rows), today(view.firm), zones);
  rail["count"] = view.page.count;
  rail["offset"] = view.page.offset;
  return json(rail);
}

ApiResponse cmdDialog(Context& x) {
  return json(Json{{"matterNo", x.c.nextMatterNumber()}, {"when", localMinute(nowInstant())}});
}

ApiResponse cmdReadTranscriptFile(Context& x) {
  const std::string body = field(x.args, "text");
  Json out = Json::object();
  const Json parsed = Json::parse(body, nullptr, false);
  if (parsed.is_object()) {
    if (auto it = parsed.find("started_at"); it != parsed.end() && it->is_string()) {
      if (auto ms = parseInstantMs(it->get<std::string>()))
        out["when"] = localMinute(formatInstant(*ms));
    }
    if (auto it = parsed.find("caller_number"); it != parsed.end() && it->is_string())
      out["callerNumber"] = it->get<std::string>();
  }
  return json(out);
}

ApiResponse cmdAddCall(Context& x) {
  HandAddedCall call;
  call.lines = analysis::parseTranscript(field(x.args, "transcript"));
  if (call.lines.size() < 2) throw ApiError{400, kNoTranscriptError, true};
  const std::string when = field(x.args, "when");
  auto instant = localDateTimeToInstant(when);
  if (!instant) {
    // An instant with its offset is taken as it stands.
    const bool zoned = when.find('Z') != std::string::npos || when.find('+') != std::string::npos;
    if (auto ms = parseInstantMs(when); ms && zoned) instant = formatInstant(*ms);
  }
  if (!instant) throw ApiError{400, kNoStartError, true};
  call.startedAt = *instant;
  call.callerNumber = optionalText(x.args, "callerNumber");
  const BuiltCall built = x.c.addCall(std::move(call), std::move(x.request.file));
  return json(Json{{"matterId", built.matter.id},
                   {"no", built.matter.no},
                   {"title", built.matter.title},
                   {"steps", built.steps}});
}

ApiResponse cmdAttach(Context& x) {
  return json(outcomeView(x, x.c.onAttach(field(x.args, "matterId"), std::move(*x.request.file))));
}

ApiResponse cmdResolve(Context& x) {
  return json(outcomeView(x, x.c.onResolve(field(x.args, "matterId"), field(x.args, "flagId"),
                                           field(x.args, "state"), field(x.args, "note"))));
}

ApiResponse cmdComplete(Context& x) {
  return json(outcomeView(x, x.c.onComplete(field(x.args, "matterId"))));
}

ApiResponse cmdStatus(Context& x) {
  return json(outcomeView(x, x.c.onStatus(field(x.args, "matterId"), field(x.args, "status"))));
}

ApiResponse cmdSaveFirm(Context& x) {
  const Json* firmJson = member(x.args, "firm");
  if (!firmJson) throw ApiError{400, "Missing field: firm"};
  Firm firm;
  try {
    firm = fromJson<Firm>(*firmJson);
  } catch (const JsonError& e) {
    throw ApiError{400, std::string("The firm profile is not valid: ") + e.what()};
  }
  // The names the firm treats as one are kept as typed, one trimmed line each, blank lines gone.
  if (firm.sameNames) {
    std::vector<std::string> lines;
    for (const std::string& line : *firm.sameNames)
      if (const std::string_view kept = text::trim(line); !kept.empty()) lines.emplace_back(kept);
    firm.sameNames = lines.empty() ? std::nullopt : std::optional(std::move(lines));
  }
  const Firm saved = x.c.onSave(firm, flag(x.args, "keepSecret"));
  const WorkspaceState s = x.c.current();
  return json(Json{{"firm", publicFirm(saved)},
                   {"card", workspaceCard(s.ws, saved, static_cast<std::size_t>(s.count))},
                   {"settings", settingsView(s.ws, saved, appUrl(), s.busy)}});
}

ApiResponse cmdStoreChoice(Context& x) {
  return json(storeChoiceView(x.c.locations()));
}

// The password travels in the request only: it is never part of an answer.
ApiResponse cmdTestStore(Context& x) {
  try {
    return json(
        testStore(x.c.locations(), field(x.args, "address"), optionalField(x.args, "password")));
  } catch (const StoreChoiceError& e) {
    throw ApiError{400, e.what(), true};
  }
}

ApiResponse cmdSaveStore(Context& x) {
  try {
    return json(saveStoreChoice(x.c.locations(), field(x.args, "address"),
                                optionalField(x.args, "password")));
  } catch (const StoreChoiceError& e) {
    throw ApiError{400, e.what(), true};
  }
}

ApiResponse cmdExport(Context& x) {
  const ExportOutcome e = x.c.onExport(field(x.args, "matterId"));
  Json j = outcomeView(x, Outcome{*e.matter, e.toast});
  j["path"] = e.path;
  return json(j);
}

ApiResponse cmdExportAll(Context& x) {
  const ExportOutcome e = x.c.onExportAll();
  return json(Json{{"toast", e.toast}, {"path", e.path}});
}

ApiResponse cmdChanges(Context& x) {
  return json(Json{{"mark", x.c.changeMark()}});
}

ApiResponse cmdTour(Context& x) {
  return json(Json{{"seen", x.c.tourSeen()}});
}

ApiResponse cmdTourReset(Context& x) {
  x.c.resetTour();  // as with "done", a failure to forget is ignored
  return json(Json{{"seen", false}});
}

ApiResponse cmdAbout(Context&) {
  return json(Json{{"name", kAppName},
                   {"descriptor", kAppDescriptor},
                   {"slug", kAppSlug},
                   {"version", kAppVersion},
                   {"appUrl", appUrl()}});
}

ApiResponse cmdTourDone(Context& x) {
  x.c.markTourSeen();  // a failure to remember is ignored, as for the workspace choice
  return json(Json{{"seen", true}});
}

// A blob larger than this is sent as it is read, a piece at a time, instead of whole.
constexpr std::int64_t kStreamAbove = static_cast<std::int64_t>(workspace::kBlobChunkBytes);

ApiResponse cmdBlob(Context& x) {
  const std::string key = field(x.args, "key");
  if (!isPlainBlobKey(key))
    throw ApiError{400, "The blob key must be a stored key, not a path: " + key};
  auto blob = x.c.readBlob(key);
  if (!blob) throw ApiError{404, "Nothing is stored under the key " + key + "."};
  ApiResponse r;
  r.contentType = blob->info.type.empty() ? "application/octet-stream" : blob->info.type;
  r.headers.emplace_back("Accept-Ranges", "bytes");
  // Both shells send this answer as it is, with nosniff on everything they serve.
  if (!shownInline(r.contentType)) r.headers.emplace_back("Content-Disposition", "attachment");
  const auto size = static_cast<std::size_t>(blob->info.length);
  std::optional<std::pair<std::size_t, std::size_t>> range;
  try {
    if (x.request.range) range = byteRange(*x.request.range, size);
  } catch (const UnsatisfiableRange& e) {
    ApiResponse refused = error(416, e.what());
    refused.headers.emplace_back("Content-Range", std::string("bytes */") + std::to_string(size));
    return refused;
  }
  std::int64_t from = 0;
  auto count = static_cast<std::int64_t>(size);
  if (range) {
    r.status = 206;
    from = static_cast<std::int64_t>(range->first);
    count = static_cast<std::int64_t>(range->second - range->first + 1);
    r.headers.emplace_back("Content-Range", std::string("bytes ") + std::to_string(range->first) +
                                                "-" + std::to_string(range->second) +
                                                std::string("/") + std::to_string(size));
  }
  if (count > kStreamAbove) {
    r.stream = BodyStream{
        count, [read = blob->read, from](std::int64_t at, std::int64_t n,
                                         const std::function<void(std::string_view)>& sink) {
          read(from + at, n, sink);
        }};
  } else {
    r.body.reserve(static_cast<std::size_t>(count));
    blob->read(from, count, [&](std::string_view piece) { r.body.append(piece); });
  }
  return r;
}

struct Row {
  ApiCommand info;
  Handler run;
};

const std::vector<Row>& table() {
  static const std::vector<Row> rows = {
      {{"open", Upload::none, "run the opening sequence of a workspace"}, cmdOpen},
      {{"list", Upload::none, "the open workspace: rail, card, header"}, cmdList},
      {{"railPage", Upload::none, "rows of the rail's list by place, for the filters chosen"},
       cmdRailPage},
      {{"changes", Upload::none,
        "a mark that moves whenever any process changes the open workspace"},
       cmdChanges},
      {{"matter", Upload::none, "one matter's document and inspector"}, cmdMatter},
      {{"dialog", Upload::none, "the add-a-call dialog's matter number and start time"}, cmdDialog},
      {{"search", Upload::none,
        "matters matching a text and filters, best first, with where each matched"},
       cmdSearch},
      {{"checkName", Upload::none, "check a name against every party of every matter"},
       cmdCheckName},
      {{"readTranscriptFile", Upload::none, "start time and caller number from a JSON transcript"},
       cmdReadTranscriptFile},
      {{"addCall", Upload::optional, "build and store a matter from a transcript"}, cmdAddCall},
      {{"attach", Upload::required, "attach a document to a matter"}, cmdAttach},
      {{"resolve", Upload::none, "clear or confirm a conflict flag"}, cmdResolve},
      {{"complete", Upload::none, "mark intake complete"}, cmdComplete},
      {{"status", Upload::none, "change a matter's status"}, cmdStatus},
      {{"saveFirm", Upload::none, "save the firm profile"}, cmdSaveFirm},
      {{"storeChoice", Upload::none, "which store this workstation opens the firm workspace from"},
       cmdStoreChoice},
      {{"testStore", Upload::none, "connect to a firm store address and say what it holds"},
       cmdTestStore},
      {{"saveStore", Upload::none,
        "choose the firm store for the next opening, its password sealed apart"},
       cmdSaveStore},
      {{"pull", Upload::none, "check the intake line for new calls"}, cmdPull},
      {{"export", Upload::none, "save a matter bundle into the deliverables folder"}, cmdExport},
      {{"exportAll", Upload::none, "save every matter of the workspace in one bundle"},
       cmdExportAll},
      {{"tour", Upload::none, "whether the tour was seen"}, cmdTour},
      {{"tourDone", Upload::none, "remember that the tour was seen"}, cmdTourDone},
      {{"tourReset", Upload::none, "forget that the tour was seen"}, cmdTourReset},
      {{"about", Upload::none,
        "the application's name, descriptor, version and intake-line address"},
       cmdAbout},
      {{"blob", Upload::none, "a stored file by key, with byte ranges"}, cmdBlob},
  };
  return rows;
}

}  // namespace

std::string wholeBody(ApiResponse& response) {
  if (!response.stream) return std::move(response.body);
  std::string out;
  out.reserve(static_cast<std::size_t>(response.stream->length));
  response.stream->read(0, response.stream->length,
                        [&](std::string_view piece) { out.append(piece); });
  response.stream.reset();
  return out;
}

bool isPlainBlobKey(const std::string& key) {
  if (key.empty() || key.front() == '/' || key.back() == '/') return false;
  if (key.find('\\') != std::string::npos || key.find('\0') != std::string::npos) return false;
  std::size_t start = 0;
  while (start <= key.size()) {
    const auto end = std::min(key.find('/', start), key.size());
    const std::string segment = key.substr(start, end - start);
    if (segment.empty() || segment == "." || segment == "..") return false;
    start = end + 1;
  }
  return true;
}

ApiResponse Api::handle(ApiRequest request) {
  const Row* row = nullptr;
  for (const Row& r : table())
    if (request.command == r.info.name) row = &r;
  if (!row) return error(404, "Unknown command: " + request.command);
  try {
    Json args = Json::object();
    if (!request.json.empty()) {
      try {
        args = parseJson(request.json);
      } catch (const JsonError& e) {
        return error(400, std::string("The request body is not valid JSON: ") + e.what());
      }
      if (!args.is_object()) return error(400, "The request body must be a JSON object.");
    }
    for (const auto& [name, value] : request.params)
      if (!args.contains(name)) args[name] = value;
    // A browser writes a file without a type as application/octet-stream in a form; the page
    // names the type the file reported (possibly empty) in `fileType`.
    if (request.file) {
      if (const auto it = args.find("fileType"); it != args.end() && it->is_string())
        request.file->type = it->get<std::string>();
    }
    ApiRequest& req = request;
    if (req.file && row->info.upload == Upload::none)
      return error(400, "The command " + request.command + " takes no file.");
    if (!req.file && row->info.upload == Upload::required)
      return error(400, "The command " + request.command + " needs the file as the request body.");
    if (req.file && static_cast<std::uint64_t>(req.file->size()) > kMaxUploadBytes)
      return error(413, "The file is larger than 512 MiB.");
    Context x{controller_, defaultWorkspace_, req, args};
    return row->run(x);
  } catch (const ApiError& e) {
    return error(e.status, e.message, e.form);
  } catch (const OperationError& e) {
    const int status = e.kind == OperationError::Kind::invalid    ? 400
                       : e.kind == OperationError::Kind::notFound ? 404
                                                                  : 409;
    return error(status, e.what());
  } catch (const BuildError& e) {
    return error(400, e.what());
  } catch (const UploadError& e) {
    return error(400, e.what());
  } catch (const deliverables::DeliverableError& e) {
    return error(500, std::string("The export failed: ") + e.what());
  } catch (const workspace::StoreError& e) {
    return error(500, std::string("The workspace store failed: ") + e.what());
  } catch (const std::exception& e) {
    return error(500, std::string("The command failed: ") + e.what());
  }
}

}  // namespace ordovan::app
