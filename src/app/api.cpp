#include "app/api.hpp"

#include <algorithm>
#include <charconv>
#include <functional>
#include <limits>
#include <map>
#include <unordered_set>

#include "analysis/transcript.hpp"
#include "app/audit.hpp"
#include "app/backup_folder.hpp"
#include "app/byte_range.hpp"
#include "app/check_name.hpp"
#include "app/docket_view.hpp"
#include "app/environment.hpp"
#include "app/firm_hours.hpp"
#include "app/identity.hpp"
#include "app/letters.hpp"
#include "app/line_address.hpp"
#include "app/mime_types.hpp"
#include "app/morning_list.hpp"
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
  const Environment env;  // the controller's, read once per request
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

Zones zonesOf(const Environment& env, const Firm& firm) {
  return Zones{firm.timezone, env.localZone};
}

std::string today(const Environment& env, const Firm& firm) {
  return todayIn(env.nowInstant(), firm.timezone);
}

// The rail as an opening or a list hands it over: the count, the first rows and, when it lies
// further down, the selected matter's row with its place; the page asks for the rest (railPage).
Json railStart(const Environment& env, const WorkspaceState& s, const Zones& zones) {
  const std::string day = today(env, s.firm);
  Json rail = railView(s.firstRows, s.newMarks.among(s.firstRows), day, zones);
  rail["count"] = s.count;
  rail["offset"] = 0;
  if (s.selectedRow)
    rail["selected"] = Json{
        {"index", s.selectedRow->index},
        {"item", railItem(s.selectedRow->row, s.newMarks.has(s.selectedRow->row.id), day, zones)}};
  return rail;
}

Json stateView(const Environment& env, const WorkspaceState& s) {
  const Zones zones = zonesOf(env, s.firm);
  Json j{{"workspace", std::string(workspace::workspaceName(s.ws))},
         {"firm", publicFirm(s.firm)},
         {"header", workspaceHeader(s.ws, s.firm)},
         {"rail", railStart(env, s, zones)},
         {"card",
          workspaceCard(s.ws, s.firm, static_cast<std::size_t>(s.count), lineFailed(s.lastPull))},
         {"filters", railFilters(s.areas, s.firm)},
         // How many are marked: each row says whether it is, and a long list's marks stay here.
         {"newCount", s.newMarks.size()},
         {"busy", s.busy == Busy::none ? Json(nullptr) : Json(std::string(busyName(s.busy)))},
         {"since", s.since ? Json(*s.since) : Json(nullptr)},
         {"settings", settingsView(s.ws, s.firm, s.lineUrl, s.busy)},
         {"backupProblem", s.backupProblem ? Json(*s.backupProblem) : Json(nullptr)}};
  Json& settings = j["settings"];
  if (lineFailed(s.lastPull)) settings["connected"] = false;
  settings["lastCheck"] = lastCheckView(s.lastPull);
  settings["setAside"] = setAsideView(s.setAside);
  if (s.ws == workspace::Workspace::firm) {
    j["header"]["store"] = storeShownView(s.sharedStore, s.storeLocation);
    settings["store"] = j["header"]["store"];
  }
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

// ---- the commands ----

ApiResponse cmdOpen(Context& x) {
  auto ws = workspaceArg(x.args);
  if (!ws) {
    const bool sample = flag(x.args, "sample");
    ws = !sample && x.defaultWorkspace ? *x.defaultWorkspace : x.c.chooseAtStart(sample);
  }
  if (*ws == workspace::Workspace::firm && !flag(x.args, "startEmpty")) {
    if (const std::optional<CopyOffer> offer = x.c.copyOffer())
      return json(
          Json{{"copyOffer",
                Json{{"to", offer->to}, {"from", offer->from}, {"matters", offer->matters}}}});
  }
  const auto state = x.c.open(*ws, optionalText(x.args, "selected"));
  if (!state)
    throw ApiError{409, "Another workspace was opened meanwhile; this opening was dropped."};
  Json j = stateView(x.env, *state);
  j["selected"] = state->selected ? Json(*state->selected) : Json(nullptr);
  j["tourSeen"] = x.c.tourSeen();
  j["pullDue"] = state->pullDue;
  return json(j);
}

ApiResponse cmdPull(Context& x) {
  const PullOutcome pulled = x.c.pull();
  Json j = stateView(x.env, pulled.state);
  j["selected"] = pulled.selected ? Json(*pulled.selected) : Json(nullptr);
  j["toast"] = pulled.toast ? Json(*pulled.toast) : Json(nullptr);
  return json(j);
}

ApiResponse cmdRetrySetAside(Context& x) {
  const PullOutcome retried = x.c.retrySetAside();
  Json j = stateView(x.env, retried.state);
  j["selected"] = retried.selected ? Json(*retried.selected) : Json(nullptr);
  j["toast"] = retried.toast ? Json(*retried.toast) : Json(nullptr);
  return json(j);
}

ApiResponse cmdList(Context& x) {
  return json(stateView(x.env, x.c.current()));
}

Matter needMatter(Context& x, const std::string& id) {
  auto m = x.c.matter(id);
  if (!m) throw ApiError{404, "No matter with the id " + id + "."};
  return *m;
}

// One matter's screen: its document and inspector as of today in the firm's zone.
Json matterAnswer(Context& x, const Matter& m) {
  const Firm firm = x.c.firm();
  const Zones zones = zonesOf(x.env, firm);
  std::optional<std::string> audio;
  if (auto key = x.c.recordingSource(m))
    audio = "/api/blob?key=" + text::percentEncode(*key, text::kUnreservedKept);
  const std::string day = today(x.env, firm);
  // A flag against a call the firm declined or referred says so; read as the matter is now.
  std::map<std::string, std::string> prospects;
  for (const ConflictFlag& f : m.conflicts) {
    if (prospects.count(f.matterId) != 0) continue;
    if (auto other = x.c.matter(f.matterId))
      if (auto note = formerProspectNote(*other, zones.firm)) prospects.emplace(f.matterId, *note);
  }
  return Json{{"today", day},
              {"document", matterDocument(m, zones, audio)},
              {"inspector", inspectorView(m, day, x.c.busy(), zones, prospects)},
              {"history", historyView(x.c.history(m.id), zones.local)}};
}

ApiResponse cmdMatter(Context& x) {
  return json(matterAnswer(x, needMatter(x, field(x.args, "id"))));
}

// A change answers with the changed matter's screen and its rail row, so that the page redraws
// that one row and that one matter instead of asking for the whole list and the matter again.
Json outcomeView(Context& x, const Outcome& o) {
  const Firm firm = x.c.firm();
  Json view{{"matterId", o.matter.id},
            {"updatedAt", o.matter.updatedAt},
            {"status", o.matter.status},
            {"toast", o.toast ? Json(*o.toast) : Json(nullptr)},
            {"railItem", railItem(workspace::summaryOf(o.matter), x.c.markedNew(o.matter.id),
                                  today(x.env, firm), zonesOf(x.env, firm))}};
  // Only a change that can be taken back says how.
  if (o.undo)
    view["undo"] = Json{
        {"entryId", o.undo->entryId},
        {"previousStatus", o.undo->previousStatus ? Json(*o.undo->previousStatus) : Json(nullptr)}};
  view["matter"] = matterAnswer(x, o.matter);
  return view;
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
  const Zones zones = zonesOf(x.env, view.firm);
  const std::string day = today(x.env, view.firm);
  Json items = Json::array();
  for (const workspace::SearchMatch& m : view.result.matches) {
    Json item = railItem(m.summary, view.newMarks.has(m.summary.id), day, zones);
    item["hits"] = searchHitsJson(m.hits);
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
  const Zones zones = zonesOf(x.env, view.firm);
  Json rail =
      railView(view.page.rows, view.newMarks.among(view.page.rows), today(x.env, view.firm), zones);
  rail["count"] = view.page.count;
  rail["offset"] = view.page.offset;
  return json(rail);
}

ApiResponse cmdMorningList(Context& x) {
  const MorningOutcome m = x.c.morningList();
  Json items = Json::array();
  for (const service::MorningItem& item : m.list.items) {
    Json j{{"id", item.id},
           {"no", item.no},
           {"title", item.title},
           {"priority", service::priorityKey(item.priority)},
           {"label", service::priorityLabel(item.priority)},
           {"reason", item.reason},
           {"calledAt", item.calledAt.empty() ? Json(nullptr) : Json(item.calledAt)}};
    if (item.afterHours) j["afterHours"] = "after hours";
    items.push_back(std::move(j));
  }
  Json notices = Json::array();
  for (const service::MorningNotice& n : m.notices)
    notices.push_back(Json{{"id", n.id}, {"title", n.title}, {"body", n.body}});
  const std::size_t n = m.list.items.size();
  std::string head = std::to_string(n);
  head.append(n == 1 ? " new matter" : " new matters");
  head.append(n == 0 ? " since you last looked." : " since you last looked, most pressing first");
  return json(Json{{"since", m.list.since},
                   {"head", head},
                   {"hours", firmHoursLine(m.hours)},
                   {"items", std::move(items)},
                   {"notices", std::move(notices)}});
}

ApiResponse cmdFirmHours(Context& x) {
  const FirmHours h = x.c.firmHours();
  Json j = firmHoursJson(h);
  j["line"] = firmHoursLine(h);
  return json(j);
}

ApiResponse cmdSaveFirmHours(Context& x) {
  const FirmHours h{static_cast<int>(wholeNumber(x.args, "opens", -1, 0, 24)),
                    static_cast<int>(wholeNumber(x.args, "closes", -1, 0, 24))};
  if (h.opens < 0 || h.closes < 0) throw ApiError{400, "Both opens and closes are needed."};
  FirmHours saved;
  try {
    saved = x.c.saveFirmHours(h);
  } catch (const OperationError& e) {
    throw ApiError{400, e.what(), true};
  }
  Json j = firmHoursJson(saved);
  j["line"] = firmHoursLine(saved);
  return json(j);
}

// The docket screen's rows, by place, for the filters chosen.
ApiResponse cmdDocket(Context& x) {
  workspace::DocketFilter filter;
  // The screen's "any" choice is an empty text.
  if (auto area = optionalField(x.args, "area"); area && !area->empty()) filter.area = area;
  const std::string chosen = optionalText(x.args, "flag").value_or("");
  if (!chosen.empty() && chosen != "urgent" && chosen != "conflicts")
    throw ApiError{400, "The flag must be \"urgent\" or \"conflicts\", not \"" + chosen + "\"."};
  filter.urgent = chosen == "urgent";
  filter.flagged = chosen == "conflicts";
  const std::int64_t offset =
      wholeNumber(x.args, "offset", 0, 0, std::numeric_limits<std::int64_t>::max() / 2);
  const std::int64_t limit = wholeNumber(x.args, "limit", kFirstRows, 1, kLongestPage);
  Json view = docketView(x.c.docket(filter), today(x.env, x.c.firm()),
                         filter.area || !chosen.empty(), offset, limit);
  view["filters"] = docketFilters(x.c.areasInUse());
  return json(view);
}

service::ReportPeriod reportPeriod(const Json& args) {
  service::ReportPeriod p;
  p.kind = optionalField(args, "period").value_or("this-month");
  p.from = optionalField(args, "from").value_or("");
  p.to = optionalField(args, "to").value_or("");
  return p;
}

ApiResponse cmdReport(Context& x) {
  Json out = service::reportJson(x.c.report(reportPeriod(x.args)));
  Json periods = Json::array();
  for (const service::PeriodChoice& c : service::reportPeriods())
    periods.push_back(Json{{"key", c.kind}, {"label", c.label}});
  out["periods"] = std::move(periods);
  return json(out);
}

ApiResponse cmdReportMatters(Context& x) {
  const Controller::ReportListView view =
      x.c.reportMatters(reportPeriod(x.args), field(x.args, "chart"), field(x.args, "key"));
  const Zones zones = zonesOf(x.env, view.firm);
  Json rail = railView(view.list.matters, view.newMarks.among(view.list.matters),
                       today(x.env, view.firm), zones);
  rail["heading"] = view.list.heading;
  rail["count"] = view.list.count;
  return json(rail);
}

ApiResponse cmdDialog(Context& x) {
  return json(
      Json{{"matterNo", x.c.nextMatterNumber()}, {"when", x.env.localMinute(x.env.nowInstant())}});
}

ApiResponse cmdReadTranscriptFile(Context& x) {
  const std::string body = field(x.args, "text");
  Json out = Json::object();
  const Json parsed = Json::parse(body, nullptr, false);
  if (parsed.is_object()) {
    if (auto it = parsed.find("started_at"); it != parsed.end() && it->is_string()) {
      if (auto ms = parseInstantMs(it->get<std::string>()))
        out["when"] = x.env.localMinute(formatInstant(*ms));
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
  auto instant = x.env.localDateTimeToInstant(when);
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

ApiResponse cmdUndo(Context& x) {
  UndoToken token{field(x.args, "entryId"), optionalField(x.args, "previousStatus")};
  return json(outcomeView(x, x.c.onUndo(field(x.args, "matterId"), token)));
}

ApiResponse cmdHistory(Context& x) {
  const std::string id = field(x.args, "matterId");
  needMatter(x, id);
  return json(Json{{"entries", historyView(x.c.history(id), x.env.localZone)}});
}

ApiResponse cmdPerson(Context& x) {
  return json(Json{{"name", x.c.person()}, {"suggested", x.c.suggestedPerson()}});
}

ApiResponse cmdSavePerson(Context& x) {
  try {
    return json(Json{{"name", x.c.onSavePerson(field(x.args, "name"))}});
  } catch (const OperationError& e) {
    throw ApiError{400, e.what(), true};
  }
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
                   {"card", workspaceCard(s.ws, saved, static_cast<std::size_t>(s.count),
                                          lineFailed(s.lastPull))},
                   {"settings", settingsView(s.ws, saved, s.lineUrl, s.busy)}});
}

ApiResponse cmdCopyToStore(Context& x) {
  try {
    const Controller::StoreCopied copied = x.c.copyToStore();
    return json(Json{{"matters", copied.matters}, {"message", copied.message}});
  } catch (const workspace::StoreError& e) {
    throw ApiError{500, std::string("The copy was not made: ") + e.what()};
  }
}

ApiResponse cmdCopyProgress(Context& x) {
  const Controller::CopyProgress p = x.c.copyProgress();
  return json(Json{{"running", p.running}, {"done", p.done}, {"total", p.total}});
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

ApiResponse cmdUpgradeStore(Context& x) {
  try {
    return json(x.c.onUpgradeStore());
  } catch (const StoreChoiceError& e) {
    throw ApiError{409, e.what(), false};
  }
}

ApiResponse cmdExport(Context& x) {
  const ExportOutcome e = x.c.onExport(field(x.args, "matterId"));
  Json j = outcomeView(x, Outcome{*e.matter, e.toast, std::nullopt});
  j["path"] = e.path;
  return json(j);
}

deliverables::LetterKind letterKindField(const Json& args) {
  const std::string given = field(args, "kind");
  const auto kind = deliverables::parseLetterKind(given);
  if (!kind)
    throw ApiError{400,
                   "The kind must be \"non-engagement\" or \"engagement\", not \"" + given + "\"."};
  return *kind;
}

ApiResponse cmdWriteLetter(Context& x) {
  const std::string matterId = field(x.args, "matterId");
  const deliverables::LetterKind kind = letterKindField(x.args);
  const ExportOutcome e =
      x.c.onWriteLetter(matterId, kind, optionalText(x.args, "by").value_or(""));
  Json j = outcomeView(x, Outcome{*e.matter, e.toast, std::nullopt});
  j["path"] = e.path;
  return json(j);
}

ApiResponse cmdLetterSettings(Context& x) {
  return json(Json{{"settings", letterSettingsJson(x.c.letterSettings())}});
}

ApiResponse cmdSaveLetterSettings(Context& x) {
  const Json* given = member(x.args, "settings");
  if (!given || !given->is_object()) throw ApiError{400, "Missing field: settings"};
  const deliverables::LetterSettings saved = x.c.onSaveLetterSettings(
      [&](deliverables::LetterSettings stored) { return letterSettingsFromJson(*given, stored); });
  return json(Json{{"settings", letterSettingsJson(saved)}});
}

Json lineAddressJson(const LineAddress& a) {
  return Json{{"url", a.url},
              {"saved", a.saved},
              {"builtIn", a.builtIn},
              {"fromEnvironment", a.fromEnvironment}};
}

ApiResponse cmdLineAddress(Context& x) {
  return json(lineAddressJson(x.c.lineAddress()));
}

ApiResponse cmdSaveLineAddress(Context& x) {
  const LineAddress saved = x.c.onSaveLineAddress(field(x.args, "url"));
  const WorkspaceState s = x.c.current();
  Json j = lineAddressJson(saved);
  j["settings"] = settingsView(s.ws, s.firm, s.lineUrl, s.busy);
  return json(j);
}

ApiResponse cmdExportAll(Context& x) {
  const ExportOutcome e = x.c.onExportAll();
  return json(Json{{"toast", e.toast}, {"path", e.path}});
}

ApiResponse cmdAddToCalendar(Context& x) {
  const ExportOutcome e =
      x.c.onAddToCalendar(field(x.args, "matterId"), field(x.args, "deadlineId"));
  return json(Json{{"toast", e.toast}, {"path", e.path}});
}

ApiResponse cmdExportDocket(Context& x) {
  const ExportOutcome e = x.c.onExportDocket();
  return json(Json{{"toast", e.toast}, {"path", e.path}});
}

ApiResponse cmdChanges(Context& x) {
  const std::optional<std::string> toast = x.c.takeBackupToast();
  return json(Json{{"mark", x.c.changeMark()}, {"toast", toast ? Json(*toast) : Json(nullptr)}});
}

// "January 4, 2027 at 9:07 AM", in the computer's zone.
std::string localWhen(const Environment& env, const std::string& instant) {
  const std::string minute = env.localMinute(instant);
  std::string out = text::longDate(minute.substr(0, 10));
  out.append(" at ").append(
      text::timeOfDay(std::stoi(minute.substr(11, 2)), std::stoi(minute.substr(14, 2))));
  return out;
}

Json backupsView(Context& x) {
  const Controller::BackupView v = x.c.backups();
  Json last = nullptr;
  if (v.record.lastAt && v.record.lastFile) {
    std::string when;
    try {
      when = localWhen(x.env, *v.record.lastAt);
    } catch (const std::exception&) {
      when = *v.record.lastAt;
    }
    last = Json{{"at", *v.record.lastAt},
                {"when", when},
                {"file", std::filesystem::path(*v.record.lastFile).filename().string()}};
  }
  Json files = Json::array();
  for (const service::BackupFile& f : service::backupsIn(x.c.locations(), x.c.current().ws)) {
    std::string label = text::longDate(f.day);
    label.append(f.automatic ? " · automatic" : " · by hand");
    files.push_back(Json{{"name", f.name}, {"label", label}, {"bytes", f.bytes}});
  }
  return Json{{"folder", v.folder},
              {"last", last},
              {"problem", v.problem ? Json(*v.problem) : Json(nullptr)},
              {"files", files}};
}

ApiResponse cmdBackups(Context& x) {
  return json(backupsView(x));
}

ApiResponse cmdBackupNow(Context& x) {
  const service::BackupDone done = x.c.onBackupNow();
  Json j = backupsView(x);
  j["toast"] = "Backed up to " + done.file.filename().string();
  return json(j);
}

ApiResponse cmdRestoreBackup(Context& x) {
  const service::RestoreDone done = x.c.onRestore(field(x.args, "name"));
  std::string toast = "Restored ";
  toast.append(field(x.args, "name"));
  if (done.keptBefore)
    toast.append("; the workspace as it was is kept as ")
        .append(done.keptBefore->filename().string());
  return json(Json{{"toast", toast}});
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
      {{"open", Upload::none,
        "`workspace` (\"firm\"/\"sample\", optional), `sample` (true when the page was "
        "opened at `#sample`), `selected` (the page's current selection, optional), "
        "`startEmpty` (true: open an empty shared store without the offer below)",
        "the workspace view (below) plus `selected` (id or null) and `tourSeen`. Runs "
        "the opening sequence: new marks against meta `lastOpened`, selection kept or "
        "the newest matter, `lastOpened` stamped, the choice remembered under "
        "`ordovan.ws`. Without `workspace`: `#sample`, else `serve --workspace`, else "
        "the remembered choice, else \"firm\". 409 when a later `open` overtook this "
        "one. Also `pullDue`: true when the workspace is connected to the intake line "
        "(not the sample workspace; firm key and signing secret set); `busy` then "
        "already reads \"pull\" and the page calls `pull` next (see below). The since "
        "message is cleared. For the firm workspace, unless `startEmpty` is true: when the "
        "firm store chosen for this workstation is a shared database that is still empty and "
        "this computer's file holds matters, nothing is opened and the answer is only "
        "`{copyOffer: {to, from, matters}}` (the database's address without password, the "
        "file, how many matters it holds): the page offers `copyToStore`, or opens again with "
        "`startEmpty`."},
       cmdOpen},
      {{"list", Upload::none, "–", "the workspace view"}, cmdList},
      {{"railPage", Upload::none,
        "`status`, `area` (filters, optional), `flagged`, `urgent` (true to keep only "
        "those), `offset` (default 0), `limit` (1–1000, default 200)",
        "the rail rows from `offset` of the list order among the matters the filters "
        "admit (`items` as in the workspace view, marked New first, then newest first), "
        "with `count` (the matters admitted) and `offset`"},
       cmdRailPage},
      {{"changes", Upload::none, "–",
        "`mark`: a text that moves whenever another process (a window, a terminal, a "
        "pull) changes the open workspace; the page asks now and then and reloads what "
        "it shows when it moves; `toast`: the failure of an automatic backup taken since "
        "the last ask (once), or null"},
       cmdChanges},
      {{"backups", Upload::none, "–",
        "`folder` (where backups go), `last` ({`at`, `when` (local text), `file`} of the "
        "last backup this desk took of the open workspace, or null), `problem` (the failed "
        "automatic backup's line, or null) and `files` [{`name`, `label`, `bytes`}]: the "
        "open workspace's backups in the folder, newest first"},
       cmdBackups},
      {{"backupNow", Upload::none, "–",
        "the `backups` answer after a backup of the open workspace into the folder, plus "
        "`toast` \"Backed up to <file name>\""},
       cmdBackupNow},
      {{"restoreBackup", Upload::none, "`name` (a file of `files`)",
        "`toast`: the backup restored over the open workspace, whose file is first kept "
        "beside it as `…before-restore-<instant>`; the page opens the workspace again. 404 "
        "for a name not in the folder, 400 for the firm workspace on a shared database"},
       cmdRestoreBackup},
      {{"matter", Upload::none, "`id`",
        "`today` (the firm's calendar date), `document` (the matter document), "
        "`inspector` and `history` (as `history` answers its `entries`)"},
       cmdMatter},
      {{"dialog", Upload::none, "–",
        "`matterNo` (the next number for this year) and `when` (now, local, "
        "`YYYY-MM-DDTHH:MM`) for the add-a-call dialog"},
       cmdDialog},
      {{"search", Upload::none, "`text`, `status`, `area` (optional), `flagged`, `urgent`",
        "`total` (the matters the filters admit), `count` (those that match `text`) and "
        "`items`: rail rows, best first, each with `hits` [{`field`, `label`, `text`, "
        "`marks` [[from, to]]}] saying where it matched. A query the index refuses: 400 "
        "with `form`"},
       cmdSearch},
      {{"report", Upload::none,
        "`period` (\"this-week\", \"this-month\" (default), \"last-month\", \"this-year\" "
        "or \"custom\"), `from`, `to` (custom only: YYYY-MM-DD, the firm's days)",
        "the intake report of the calls that started in the period, days reckoned in the "
        "firm's zone: `from`, `to`, `heading`, `calls`, `afterHours`, `afterHoursPercent`, "
        "`officeHours`, `days` and `hours` [{`key`, `label`, `calls`, `afterHours`}] (hours "
        "with `officeHour`), `areas`, `decisions`, `statuses` [{`key`, `label`, `matters`}], "
        "`engaged` {`matters`, `of`, `percent`}, `firstStatusChange` {`matters`, "
        "`medianSecs`, `p90Secs`, `median`, `p90`}, `escalations` [{…, `escalations`}], "
        "`deadlines` [{`key` (rule id), `label`, `deadlines`}], `conflicts` [{…, `flags`}], "
        "and `periods` [{`key`, `label`}] (what `ordovan report --json` prints, with "
        "`periods`). 400 for an unknown period or custom days that are not a period"},
       cmdReport},
      {{"reportMatters", Upload::none,
        "the period as for `report`, `chart` (\"day\", \"hour\", \"area\", \"decision\", "
        "\"status\", \"engaged\", \"escalation\", \"deadline\", \"conflict\") and `key` "
        "(the bar's key)",
        "the matters behind the bar, latest call first: `heading` (\"Personal injury: 3 "
        "matters\"), `count` and the first 200 as rail `items`"},
       cmdReportMatters},
      {{"checkName", Upload::none, "`name`, `phone`, `email` (optional)",
        "`matters` (how many were checked) and `hits` [{`matterId`, `matterNo`, "
        "`title`, `status`, `party`, `role`, `side`, `basis`, `score`, `reason`}], and "
        "`message` (\"No matches against 5 matters.\") when there are none; records "
        "nothing. An empty name: 400 with `form`"},
       cmdCheckName},
      {{"readTranscriptFile", Upload::none, "`text`",
        "`when` and `callerNumber` from a JSON transcript's `started_at` and "
        "`caller_number`, when present"},
       cmdReadTranscriptFile},
      {{"addCall", Upload::optional,
        "`transcript` (text), `when` (local `YYYY-MM-DDTHH:MM`, or an instant with its "
        "offset), `callerNumber` (optional); optional file: the recording",
        "`matterId`, `no`, `title`, `steps` (the six step texts). The matter is stored, "
        "marked New."},
       cmdAddCall},
      {{"attach", Upload::required, "`matterId`; file required",
        "`{matterId, updatedAt, status, toast}`; toast \"Attached <name>\""},
       cmdAttach},
      {{"resolve", Upload::none,
        "`matterId`, `flagId`, `state` (\"cleared\"/\"confirmed\"), `note` (trimmed, "
        "not empty)",
        "same shape; toast \"Flag cleared\" or \"Conflict confirmed\", and `undo` "
        "{`entryId`}. 409 for a flag already resolved"},
       cmdResolve},
      {{"complete", Upload::none, "`matterId`",
        "same shape; toast \"Intake complete\". 409 unless the status is \"new\" and "
        "nothing is missing"},
       cmdComplete},
      {{"status", Upload::none, "`matterId`, `status` (a status key)",
        "same shape; toast \"Status: <label>\", and `undo` {`entryId`, `previousStatus`} "
        "for `undo`. 409 for \"intake-complete\" (reached only by `complete`)"},
       cmdStatus},
      {{"undo", Upload::none,
        "`matterId`, `entryId` (the `undo` of a `status` or `resolve` answer), "
        "`previousStatus` (for a status change)",
        "same shape; toast \"Undone\". The status goes back, or the flag is open again, "
        "with the timeline entry \"Undone: <title>\". 409 once the matter's timeline has "
        "moved on"},
       cmdUndo},
      {{"history", Upload::none, "`matterId`",
        "`entries`: the matter's audit trail, newest first, each {`seq`, `when` (local), "
        "`person`, `desk`, `change`, `what`}"},
       cmdHistory},
      {{"person", Upload::none, "–",
        "`name` (the person at this desk, \"\" until named) and `suggested` (the computer "
        "account's full name, else its login name)"},
       cmdPerson},
      {{"savePerson", Upload::none, "`name`",
        "`name` as saved on this computer (blanks folded); the changes that follow are "
        "recorded under it. A name with nothing in it: 400 with `form`"},
       cmdSavePerson},
      {{"saveFirm", Upload::none,
        "`firm` (a Firm profile), `keepSecret` (true: an empty signing secret keeps the "
        "stored one)",
        "`firm` (public form), the workspace `card` and `settings` (below). 400 for an "
        "unknown time zone. \"Save and check for new calls\" is `saveFirm` followed by "
        "`pull`: the pull uses the profile just saved."},
       cmdSaveFirm},
      {{"storeChoice", Upload::none, "–",
        "`address` (the saved PostgreSQL address, or \"\" for this computer), "
        "`passwordSaved`, `inEffect` (the address the next opening uses, or null), "
        "`source` (\"option\", \"settings\" or \"computer\"), and `note` when --store "
        "or $ORDOVAN_STORE override the saved choice"},
       cmdStoreChoice},
      {{"copyToStore", Upload::none, "–",
        "`{matters, message}`: this computer's firm workspace copied into the empty shared "
        "database chosen for this workstation and checked, as `ordovan store migrate` does "
        "(message \"Copied 12 matters, 0 files and 9 settings from … to …; every count and "
        "the SHA-256 digest … match.\"); the next `open` of the firm workspace opens the copy. "
        "500 \"The copy was not made: …\" with nothing kept in the database; 409 while "
        "another copy runs"},
       cmdCopyToStore},
      {{"copyProgress", Upload::none, "–",
        "`{running, done, total}`: how many matters of how many the running copy has "
        "written"},
       cmdCopyProgress},
      {{"testStore", Upload::none, "`address`, `password` (optional: else the saved one)",
        "`{ok: true, empty, matters, version, location, message}` or `{ok: false, "
        "message}`; connects, reads what is there and writes nothing anywhere. An "
        "address that is not one: 400 with `form`"},
       cmdTestStore},
      {{"upgradeStore", Upload::none, "–",
        "`{upgraded, message}`: brings the shared firm store in effect up to this "
        "version's schema, which opening never does (any command on an older shared "
        "store answers 409 with `upgradeStore: true` and why; the window asks before "
        "it calls this). A store already up to date is left as it is; 409 when the "
        "firm workspace is on this computer or the store refuses, nothing changed"},
       cmdUpgradeStore},
      {{"saveStore", Upload::none,
        "`address` (\"\" for this computer), `password` (optional, sealed apart, never "
        "answered)",
        "`{store, message}` (`store` as `storeChoice` answers): the choice for the next "
        "opening of the firm workspace, saved only after a test finds an empty database "
        "or an Ordovan store this version opens; otherwise 400 with `form` and the "
        "reason, nothing saved"},
       cmdSaveStore},
      {{"pull", Upload::none, "–",
        "the workspace view after the pull, plus `selected` (the last matter that "
        "arrived, which the page selects; null: the selection stays) and `toast` (the "
        "failure text, or null). See \"The intake-line pull\"."},
       cmdPull},
      {{"retrySetAside", Upload::none, "–",
        "as `pull`, for the calls the pull kept aside (`settings.setAside`), tried again "
        "without asking the line: those now stored leave the list, are marked New and the "
        "last one is `selected`; the others stay with this try's reason. `toast`: \"Stored 2 "
        "calls that were kept aside.\", then the calls still kept (\"1 call could not be "
        "stored: …\"), or \"No call is kept aside.\""},
       cmdRetrySetAside},
      {{"export", Upload::none, "`matterId`",
        "`{matterId, updatedAt, status, toast, path}`: the matter bundle, built from "
        "the matter as stored when the export starts, saved as `<no> <title head> — "
        "matter bundle.zip` in the subfolder `<no>` of the deliverables folder (`path` "
        "is where); then the timeline entry `<id>-x<ms>` (kind \"export\", \"Matter "
        "bundle exported\") is appended to the matter as stored at that moment and "
        "`updatedAt` stamped. Toast \"Saved <file name>\". The busy marker reads "
        "\"export\" meanwhile. 500 \"The export failed: …\" when building or saving "
        "fails; then nothing is recorded"},
       cmdExport},
      {{"writeLetter", Upload::none,
        "`matterId`, `kind` (\"non-engagement\"/\"engagement\"), `by` (who signs, optional: "
        "else the workspace's signer, else \"Attorney\")",
        "`{matterId, updatedAt, status, toast, path}`: the letter, dated today in the firm's "
        "zone, saved as `<no> <title head> — non-engagement letter.pdf` (or `— engagement "
        "letter.pdf`) in the subfolder `<no>` of the deliverables folder (`path` is where), "
        "attached to the matter as a document (so its bundle carries it) with the timeline "
        "entry \"Non-engagement letter written · by <signer>\" (kind \"letter\"). Toast "
        "\"Saved <file name>\". 500 \"The export failed: …\" when building or saving fails; "
        "then nothing is recorded"},
       cmdWriteLetter},
      {{"letterSettings", Upload::none, "–",
        "`settings`: the open workspace's letter settings (meta `letters`): `address`, "
        "`telephone`, `website`, `referralService`, `signedBy`, and `nonEngagement` and "
        "`engagement`, each `{opening, closing}` (the wording around the fixed clauses, with "
        "{callerName}, {callDate} and {firmName}); the defaults until saved"},
       cmdLetterSettings},
      {{"saveLetterSettings", Upload::none,
        "`settings` (any of the members above; those left out or not texts keep their "
        "stored value)",
        "`settings` as saved"},
       cmdSaveLetterSettings},
      {{"lineAddress", Upload::none, "–",
        "`{url, saved, builtIn, fromEnvironment}`: the open workspace's intake-line address "
        "(`url`, what a pull contacts): the environment's ORDOVAN_APP_URL when set "
        "(`fromEnvironment`), else the workspace's own (`saved`, meta `lineUrl`; empty when "
        "none), else the build's (`builtIn`)"},
       cmdLineAddress},
      {{"saveLineAddress", Upload::none, "`url` (empty: back to the build's address)",
        "the same, plus `settings` (the settings block with the new post-call address), once "
        "saved; 400 with the reason, nothing saved, when the address is neither https nor http "
        "on the loopback interface, has a query or a fragment, or the workspace is the sample"},
       cmdSaveLineAddress},
      {{"exportAll", Upload::none, "–",
        "`{toast, path}`: every matter of the open workspace (the firm's own) in `<firm "
        "name> — all matters.zip`, directly in the deliverables folder. Toast "
        "\"Exported n matters\" (\"1 matter\"). No busy marker, no timeline entry"},
       cmdExportAll},
      {{"morningList", Upload::none, "–",
        "`{since, head, hours, items, notices}`: the matters created since the opening before "
        "this one (else in the day before now) and by now, most pressing first as `ordovan "
        "digest` orders them; each item `{id, no, title, priority, label, reason, calledAt, "
        "afterHours?}` (`afterHours` \"after hours\" for a call outside the firm's hours, "
        "`hours` their line, as `firmHours`); `notices` `{id, title, body}` for each urgent "
        "matter not announced before in this workspace, recorded as announced (meta "
        "`urgentNoticed`), so the window gives each one desktop notification"},
       cmdMorningList},
      {{"firmHours", Upload::none, "–",
        "`{opens, closes, line}`: the firm's office hours (meta `firmHours`, not the firm "
        "profile), whole hours Monday to Friday in the firm's zone; 9 and 17 until saved; "
        "`line` \"9 AM to 5 PM, Monday to Friday\""},
       cmdFirmHours},
      {{"saveFirmHours", Upload::none, "`opens`, `closes` (whole hours, 0–24)",
        "the same shape as saved; 400 with `form` unless opens comes before closes"},
       cmdSaveFirmHours},
      {{"docket", Upload::none,
        "`area` (a practice-area key), `flag` (\"urgent\" or \"conflicts\"), `offset`, "
        "`limit` (as `railPage`), all optional",
        "`{count, offset, rows, filters: {areas, flags}, emptyLine?}`: every open matter's "
        "candidate deadlines and dated next action by date, in the stretches \"Overdue\", "
        "\"This week\" (today and six days on, in the firm's zone), \"The next 30 days\" and "
        "\"Later\"; each stretch that holds an entry starts with a row `{heading: \"This week · "
        "3\", section}`, then its entries `{matterId, deadlineId (null for a next action), date, "
        "what, meta, section}`. `count` counts both kinds of row"},
       cmdDocket},
      {{"addToCalendar", Upload::none, "`matterId`, `deadlineId`",
        "`{toast, path}`: the one deadline as an iCalendar file `<no> <title head> — <deadline "
        "title>.ics` in the subfolder `<no>` of the deliverables folder, its event the one "
        "`exportDocket` gives it (same UID). Toast \"Saved <file name>\". 400 for a deadline "
        "the matter lacks or a matter that is closed, declined or referred"},
       cmdAddToCalendar},
      {{"exportDocket", Upload::none, "–",
        "`{toast, path}`: every open matter's candidate deadlines and next action as an "
        "iCalendar file `<firm name> — docket.ics`, directly in the deliverables folder "
        "(replaced by the next export; UIDs stay, so a calendar updates its events). Toast "
        "\"Saved <file name>\""},
       cmdExportDocket},
      {{"tour", Upload::none, "–",
        "`seen` (the settings entry `tarrow.ordovan.coachmarks.v1` holds \"done\")"},
       cmdTour},
      {{"tourDone", Upload::none, "–", "`seen: true`, after writing \"done\""}, cmdTourDone},
      {{"tourReset", Upload::none, "–",
        "`seen: false`, after removing the entry (\"Show the tour again\")"},
       cmdTourReset},
      {{"about", Upload::none, "–",
        "`name`, `descriptor`, `slug`, `version` and `appUrl` (the build's intake-line "
        "address, or the environment's ORDOVAN_APP_URL; a workspace's own is `lineAddress`'s) "
        "for the help screen"},
       cmdAbout},
      {{"blob", Upload::none, "`key`",
        "the bytes with their MIME type; `Range: bytes=a-b`, `a-` or `-n` gives 206 "
        "with `Content-Range`. Kinds a browser would run as a page are sent with "
        "`Content-Disposition: attachment`.",
        true},
       cmdBlob},
  };
  return rows;
}

}  // namespace

std::vector<ApiCommand> apiCommands() {
  std::vector<ApiCommand> out;
  for (const Row& r : table()) out.push_back(r.info);
  return out;
}

std::string apiCommandsMarkdown() {
  std::string out = "| Command | Arguments | Answer |\n|---|---|---|\n";
  for (const Row& r : table()) {
    const ApiCommand& c = r.info;
    if (std::string_view(c.arguments).empty() || std::string_view(c.answer).empty())
      throw std::runtime_error(std::string("the command ") + c.name +
                               " has no arguments or answer to document");
    // Appended piece by piece: GCC 12 misreads a chain of + on literals as overlapping copies.
    for (const std::string_view piece :
         {std::string_view("| `"), std::string_view(c.name), std::string_view("`"),
          std::string_view(c.viaGet ? " (GET)" : ""), std::string_view(" | "),
          std::string_view(c.arguments), std::string_view(" | "), std::string_view(c.answer),
          std::string_view(" |\n")})
      out.append(piece);
  }
  return out;
}

std::string withApiCommands(std::string_view doc) {
  const std::size_t start = doc.find(kApiTableStart);
  const std::size_t end = doc.find(kApiTableEnd);
  if (start == std::string_view::npos || end == std::string_view::npos || end < start)
    throw std::runtime_error("the command table's markers are missing");
  std::string out(doc.substr(0, start + kApiTableStart.size()));
  out.append("\n");
  out.append(apiCommandsMarkdown());
  out.append(doc.substr(end));
  return out;
}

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
      return error(413, std::string("The file is larger than ") + kMaxUploadShown + ".");
    Context x{controller_, controller_.environment(), defaultWorkspace_, req, args};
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
  } catch (const workspace::OlderSharedStoreError& e) {
    Json body{{"error", e.what()}, {"upgradeStore", true}};
    return json(body, 409);
  } catch (const workspace::StoreError& e) {
    return error(500, std::string("The workspace store failed: ") + e.what());
  } catch (const std::exception& e) {
    return error(500, std::string("The command failed: ") + e.what());
  }
}

}  // namespace ordovan::app
