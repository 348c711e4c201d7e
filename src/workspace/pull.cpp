#include "workspace/pull.hpp"

#include <ctime>
#include <exception>
#include <set>

#include "analysis/assemble.hpp"
#include "app/clock.hpp"
#include "records/instant.hpp"
#include "text/calendar.hpp"
#include "workspace/inbox_request.hpp"
#include "workspace/numbering.hpp"

namespace ordovan::workspace {
namespace {

std::string cursorOf(const WorkspaceStore& store) {
  const std::optional<Json> stored = store.getMeta(kInboxCursorKey);
  if (stored && stored->is_string()) return stored->get<std::string>();
  return std::string(kInboxEpoch);
}

PullResult failure(const char* message, std::string detail) {
  PullResult r;
  r.outcome = PullResult::Outcome::failed;
  r.toast = message;
  r.detail = std::move(detail);
  return r;
}

}  // namespace

std::optional<int> localYearOf(const std::string& instant) {
  const std::optional<std::int64_t> ms = parseInstantMs(instant);
  if (!ms) return std::nullopt;
  const std::int64_t ms0 = *ms;
  const auto seconds = static_cast<std::time_t>(ms0 >= 0 ? ms0 / 1000 : -((-ms0 + 999) / 1000));
  std::tm local{};
  if (localtime_r(&seconds, &local) == nullptr) return std::nullopt;
  return local.tm_year + 1900;
}

Intake readReceivedIntake(const Json& j) {
  Intake intake = fromJson<Intake>(j);
  if (intake.id.empty()) throw JsonError("intake: empty id");
  if (intake.startedAt.empty()) throw JsonError("intake: empty startedAt");
  for (std::size_t i = 0; i < intake.lines.size(); ++i) {
    const TranscriptLine& line = intake.lines[i];
    const std::string where = "intake.lines[" + std::to_string(i) + "]";
    if (line.n != static_cast<int>(i) + 1) throw JsonError(where + ".n: lines are not numbered 1…n");
    if (line.text.empty()) throw JsonError(where + ".text: empty");
  }
  return intake;
}

std::string sinceYouLastLooked(const std::vector<Matter>& added, const std::string& timeZone) {
  std::string out = "Since you last looked: " + std::to_string(added.size()) + " new matter" +
                    (added.size() > 1 ? "s" : "") + ", ";
  bool first = true;
  for (const Matter& m : added) {
    if (!first) out += ", ";
    first = false;
    const std::string start = m.intakes.empty() ? std::string() : m.intakes.front().startedAt;
    const text::ZonedParts parts = text::zonedParts(start, timeZone);
    out += text::timeOfDay(parts.hour, parts.minute);
  }
  return out;
}

bool pullConfigured(Workspace ws, const Firm& firm) {
  return ws != Workspace::sample && firm.intakeLine && !firm.intakeLine->secret.empty() &&
         !firm.intakeLine->firmKey.empty();
}

std::string inboxCursor(const WorkspaceStore& store) { return cursorOf(store); }

InboxFetch fetchInbox(const Firm& firm, const std::string& cursor, const PullOptions& options) {
  InboxFetch fetch;
  if (!firm.intakeLine) return fetch;
  const IntakeLine& line = *firm.intakeLine;
  if (auto problem = serviceUrlProblem(options.baseUrl)) {
    fetch.failure = failure(kPullUnreachable, *problem);
    return fetch;
  }
  HttpResponse response;
  try {
    const std::string pathAndQuery = inboxPathAndQuery(line.firmKey, cursor);
    const std::string signature = inboxSignature(line.secret, pathAndQuery);
    response = httpGet(options.baseUrl + pathAndQuery,
                       {{std::string(kSignatureHeader), signature}}, options.limits);
  } catch (const std::exception& e) {
    fetch.failure = failure(kPullUnreachable, e.what());
    return fetch;
  }
  if (response.status == 401) {
    fetch.failure = failure(kPullRefused, "status 401");
  } else if (response.status < 200 || response.status > 299) {
    fetch.failure = failure(kPullUnreachable, "status " + std::to_string(response.status));
  } else {
    fetch.body = std::move(response.body);
  }
  return fetch;
}

PullResult pullInbox(WorkspaceStore& store, const Firm& firm, const std::vector<Matter>& matters,
                     const PullOptions& options) {
  if (!pullConfigured(store.workspace(), firm)) return PullResult{};
  InboxFetch fetch = fetchInbox(firm, cursorOf(store), options);
  if (!fetch.body) return fetch.failure;
  return applyInbox(store, firm, matters, *fetch.body);
}

PullResult applyInbox(WorkspaceStore& store, const Firm& firm, const std::vector<Matter>& matters,
                      const std::string& body) {
  PullResult result;
  std::optional<Json> nextCursor;
  try {
    const Json answer = parseJson(body);
    if (!answer.is_object() || !answer.contains("intakes") || !answer["intakes"].is_array()) {
      return failure(kPullUnreachable, "the answer has no intakes list");
    }
    // The known ids grow with each intake taken, so that an answer listing one intake twice
    // still yields one matter.
    std::set<std::string> known;
    for (const Matter& m : matters) {
      for (const Intake& in : m.intakes) known.insert(in.id);
    }
    std::vector<Matter> list = matters;
    std::vector<Matter> added;
    const std::string now = app::nowInstant();
    const Json& intakes = answer["intakes"];
    for (std::size_t i = 0; i < intakes.size(); ++i) {
      const Json& element = intakes[i];
      if (!element.is_object() || !element.contains("intake")) {
        throw JsonError("intakes[" + std::to_string(i) + "]: no intake");
      }
      Intake intake = readReceivedIntake(element["intake"]);
      if (known.count(intake.id) != 0) continue;
      known.insert(intake.id);
      intake.firmId = firm.id;
      const std::optional<int> year = localYearOf(intake.startedAt);
      if (!year) throw JsonError("intakes[" + std::to_string(i) + "].intake.startedAt: not an instant");
      Matter m = analysis::buildMatter(intake, firm, list, nextMatterNo(list, *year), now);
      list.push_back(m);
      added.push_back(std::move(m));
    }
    std::optional<std::string> message;
    if (!added.empty()) {
      message = sinceYouLastLooked(added, firm.timezone);
      store.putMatters(added);
      result.matters = std::move(list);
      result.added = std::move(added);
      result.sinceMessage = std::move(message);
    }
    // An answer without `now` leaves no usable cursor: the next pull asks from the beginning
    // again and skips what it already holds by id.
    nextCursor = answer.contains("now") ? answer["now"] : Json();
  } catch (const std::exception& e) {
    return failure(kPullUnreachable, e.what());
  }

  try {
    store.setMeta(kInboxCursorKey, *nextCursor);
  } catch (const std::exception& e) {
    result.outcome = PullResult::Outcome::failed;
    result.toast = kPullUnreachable;
    result.detail = e.what();
    return result;
  }
  result.outcome = PullResult::Outcome::done;
  return result;
}

}  // namespace ordovan::workspace
