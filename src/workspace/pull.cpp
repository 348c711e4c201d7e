#include "workspace/pull.hpp"

#include <exception>
#include <map>
#include <set>

#include "analysis/assemble.hpp"
#include "records/instant.hpp"
#include "text/calendar.hpp"
#include "workspace/inbox_request.hpp"
#include "workspace/numbering.hpp"
#include "workspace/secret_vault.hpp"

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

std::optional<int> localYearOf(const std::string& instant, const std::string& localZone) {
  if (!parseInstantMs(instant)) return std::nullopt;
  try {
    const std::string date = text::TimeZone(localZone).place(instant).date;
    return std::stoi(date.substr(0, date.size() - 6));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

Intake readReceivedIntake(const Json& j) {
  Intake intake = fromJson<Intake>(j);
  if (intake.id.empty()) throw JsonError("intake: empty id");
  if (intake.startedAt.empty()) throw JsonError("intake: empty startedAt");
  for (std::size_t i = 0; i < intake.lines.size(); ++i) {
    const TranscriptLine& line = intake.lines[i];
    const std::string where = "intake.lines[" + std::to_string(i) + "]";
    if (line.n != static_cast<int>(i) + 1)
      throw JsonError(where + ".n: lines are not numbered 1…n");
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

std::string inboxCursor(const WorkspaceStore& store) {
  return cursorOf(store);
}

InboxFetch fetchInbox(const Firm& firm, const std::string& cursor, const PullOptions& options,
                      std::int64_t nowMs) {
  InboxFetch fetch;
  if (!firm.intakeLine) return fetch;
  const IntakeLine& line = *firm.intakeLine;
  if (isUnopenedSecret(line.secret)) {
    fetch.failure =
        failure(kSecretUnreadable, "the key that seals the secret is missing or damaged");
    return fetch;
  }
  if (auto problem = serviceUrlProblem(options.baseUrl)) {
    fetch.failure = failure(kPullUnreachable, *problem);
    return fetch;
  }
  HttpResponse response;
  try {
    const std::string pathAndQuery = inboxPathAndQuery(line.firmKey, cursor);
    const std::string signature = inboxSignature(line.secret, pathAndQuery, nowMs);
    response = httpGet(options.baseUrl + pathAndQuery, {{std::string(kSignatureHeader), signature}},
                       options.limits);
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

PullResult pullInbox(WorkspaceStore& store, const Firm& firm, const PullOptions& options,
                     std::int64_t nowMs, const std::string& localZone) {
  if (!pullConfigured(store.workspace(), firm)) return PullResult{};
  InboxFetch fetch = fetchInbox(firm, cursorOf(store), options, nowMs);
  if (!fetch.body) return fetch.failure;
  return applyInbox(store, firm, *fetch.body, formatInstant(nowMs), localZone);
}

PullResult applyInbox(WorkspaceStore& store, const Firm& firm, const std::string& body,
                      const std::string& now, const std::string& localZone) {
  return applyInbox(store, firm,
                    readInbox(firm, body, localZone,
                              [&](const std::string& id) { return store.holdsIntake(id); }),
                    now);
}

InboxAnswer readInbox(const Firm& firm, const std::string& body, const std::string& localZone,
                      const std::function<bool(const std::string&)>& held) {
  // The answer is read whole and strictly before anything is decided: a malformed answer stores
  // nothing and keeps the cursor.
  InboxAnswer out;
  try {
    const Json answer = parseJson(body);
    if (!answer.is_object() || !answer.contains("intakes") || !answer["intakes"].is_array()) {
      out.failure = failure(kPullUnreachable, "the answer has no intakes list");
      return out;
    }
    const Json& intakes = answer["intakes"];
    for (std::size_t i = 0; i < intakes.size(); ++i) {
      const Json& element = intakes[i];
      if (!element.is_object() || !element.contains("intake")) {
        throw JsonError("intakes[" + std::to_string(i) + "]: no intake");
      }
      Intake intake = readReceivedIntake(element["intake"]);
      const std::optional<int> year = localYearOf(intake.startedAt, localZone);
      if (!year)
        throw JsonError("intakes[" + std::to_string(i) + "].intake.startedAt: not an instant");
      intake.firmId = firm.id;
      out.calls.push_back(InboxAnswer::Call{std::move(intake), *year, std::nullopt});
    }
    // An answer without `now` leaves no usable cursor: the next pull asks from the beginning
    // again and skips what it already holds by id. A `now` that is not an instant would make
    // every later request fail, so it fails this one instead.
    if (answer.contains("now") && !answer["now"].is_null()) {
      const Json& serviceNow = answer["now"];
      if (!serviceNow.is_string() || !parseInstantMs(serviceNow.get<std::string>()))
        throw JsonError("now: not an instant");
      out.nextCursor = serviceNow;
    }
  } catch (const std::exception& e) {
    out.failure = failure(kPullUnreachable, e.what());
    return out;
  }
  // Each call is analysed here, while nothing of the workspace is held; an intake the workspace
  // holds already, or one listed before in the same answer, is never built and not analysed.
  try {
    std::set<std::string> seen;
    for (InboxAnswer::Call& call : out.calls) {
      if (!seen.insert(call.intake.id).second || held(call.intake.id)) continue;
      call.reading = analysis::readCall(call.intake, firm);
    }
  } catch (const std::exception& e) {
    out.failure = failure(kPullUnreachable, e.what());
  }
  return out;
}

PullResult applyInbox(WorkspaceStore& store, const Firm& firm, InboxAnswer answer,
                      const std::string& now) {
  if (answer.failure) return std::move(*answer.failure);
  PullResult result;
  try {
    // Decided and stored in one write: an intake another process took meanwhile (a second
    // window, the command line) is skipped, and every number is read where it is issued.
    store.transact([&] {
      // Each new matter is stored as it is built, so the next call of the answer is checked
      // against it too; the check reads only the stored matters that may match, those found
      // before in id order and this answer's own after them. Numbers come from the number
      // index, one year at a time.
      StoredConflictSource existing(store, {}, WorkspaceStore::PartyOrder::byIdThenMarks);
      std::map<int, std::vector<std::string>> numbers;
      std::vector<Matter> added;
      std::set<std::string> taken;  // an answer that lists one intake twice still yields one matter
      for (InboxAnswer::Call& call : answer.calls) {
        const Intake& intake = call.intake;
        if (!call.reading || taken.count(intake.id) != 0 || store.holdsIntake(intake.id)) continue;
        taken.insert(intake.id);
        auto issued = numbers.find(call.year);
        if (issued == numbers.end())
          issued = numbers.emplace(call.year, store.matterNumbersOfYear(call.year)).first;
        Matter m = analysis::buildMatter(std::move(*call.reading), intake, firm, existing,
                                         nextMatterNo(issued->second, call.year), now);
        // The number just issued is above every other of its year, so it alone gives the next:
        // each later call of the answer parses one number, not the whole year again.
        issued->second.assign(1, m.no);
        store.insertMatter(m);
        existing.mark(m.id);
        added.push_back(std::move(m));
      }
      if (!added.empty()) result.sinceMessage = sinceYouLastLooked(added, firm.timezone);
      store.setMeta(kInboxCursorKey, answer.nextCursor);
      result.added = std::move(added);
    });
  } catch (const std::exception& e) {
    return failure(kPullUnreachable, e.what());
  }
  result.outcome = PullResult::Outcome::done;
  return result;
}

}  // namespace ordovan::workspace
