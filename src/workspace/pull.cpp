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

PullResult failure(PullFailure kind, std::string detail) {
  PullResult r;
  r.outcome = PullResult::Outcome::failed;
  r.failure = kind;
  switch (kind) {
    case PullFailure::refused:
      r.toast = kPullRefused;
      break;
    case PullFailure::store:
      r.toast = kPullNotStored;
      break;
    default:
      r.toast = kPullUnreachable;
      break;
  }
  r.detail = std::move(detail);
  return r;
}

PullResult failure(const char* message, std::string detail) {
  PullResult r = failure(PullFailure::network, std::move(detail));
  r.toast = message;
  return r;
}

constexpr const char* kRefusedReason = "the workspace refused it: ";

const char* kindName(SetAsideKind kind) {
  return kind == SetAsideKind::store ? "store" : "input";
}

// Entries kept before the kind was recorded tell it by their reason.
SetAsideKind kindOf(const Json& entry) {
  const std::string kind = entry.value("kind", std::string());
  if (kind == "store") return SetAsideKind::store;
  if (kind == "input") return SetAsideKind::input;
  return entry.value("reason", std::string()).rfind(kRefusedReason, 0) == 0 ? SetAsideKind::store
                                                                            : SetAsideKind::input;
}

Json setAsideEntry(const SetAsideCall& call, const Intake& intake, const std::string& at) {
  Json j = Json::object();
  j["intake"] = toJson(intake);
  j["reason"] = call.reason;
  j["kind"] = kindName(call.kind);
  j["at"] = at;
  return j;
}

bool wellFormedEntry(const Json& e) {
  return e.is_object() && e.contains("intake") && e["intake"].is_object() &&
         e["intake"].contains("id") && e["intake"]["id"].is_string();
}

// How many whole minutes (rounded) the service's clock, as a refusal's answer gives it, stands
// from `nowMs`; nothing when the answer has no readable `now` or the two agree within the
// signature's window (the refusal is then the key's or the secret's).
struct ClockDifference {
  std::int64_t minutes;
  std::string serviceNow;
};
std::optional<ClockDifference> clockDifference(const std::string& body, std::int64_t nowMs) {
  Json answer;
  try {
    answer = parseJson(body);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  if (!answer.is_object() || !answer.contains("now") || !answer["now"].is_string())
    return std::nullopt;
  std::string serviceNow = answer["now"].get<std::string>();
  const std::optional<std::int64_t> serviceMs = parseInstantMs(serviceNow);
  if (!serviceMs) return std::nullopt;
  // Compared as unsigned, shifted so that the order is kept: two instants far apart in either
  // direction cannot overflow.
  constexpr std::uint64_t kBias = std::uint64_t{1} << 63;
  const std::uint64_t a = static_cast<std::uint64_t>(*serviceMs) ^ kBias;
  const std::uint64_t b = static_cast<std::uint64_t>(nowMs) ^ kBias;
  const std::uint64_t apart = a > b ? a - b : b - a;
  if (apart <= static_cast<std::uint64_t>(kSignatureWindowSecs) * 1000) return std::nullopt;
  return ClockDifference{static_cast<std::int64_t>(apart / 60'000 + (apart % 60'000 >= 30'000)),
                         std::move(serviceNow)};
}

// Appends to the calls kept aside, inside the caller's write.
void keepAside(WorkspaceStore& store, const std::vector<Json>& entries) {
  if (entries.empty()) return;
  Json kept = store.getMeta(kInboxSetAsideKey).value_or(Json::array());
  if (!kept.is_array()) kept = Json::array();
  std::set<std::string> ids;  // a page asked for again keeps each call aside once
  for (const Json& e : kept)
    if (e.is_object() && e.contains("intake") && e["intake"].is_object())
      ids.insert(e["intake"].value("id", std::string()));
  for (const Json& e : entries)
    if (ids.insert(e["intake"]["id"].get<std::string>()).second) kept.push_back(e);
  store.setMeta(kInboxSetAsideKey, kept);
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

std::string clockOffMessage(std::int64_t minutes) {
  std::string out = "This computer's clock is ";
  out.append(std::to_string(minutes)).append(" minutes off; correct it and try again.");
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
    fetch.failure = failure(PullFailure::network, *problem);
    return fetch;
  }
  HttpResponse response;
  try {
    const std::string pathAndQuery = inboxPathAndQuery(line.firmKey, cursor);
    const std::string signature = inboxSignature(line.secret, pathAndQuery, nowMs);
    response = httpGet(options.baseUrl + pathAndQuery, {{std::string(kSignatureHeader), signature}},
                       options.limits);
  } catch (const std::exception& e) {
    fetch.failure = failure(PullFailure::network, e.what());
    return fetch;
  }
  if (response.status == 401) {
    fetch.failure = failure(PullFailure::refused, "status 401");
    if (auto off = clockDifference(response.body, nowMs)) {
      fetch.failure.toast = clockOffMessage(off->minutes);
      fetch.failure.detail = "status 401; the intake line's clock reads " + off->serviceNow;
    }
  } else if (response.status < 200 || response.status > 299) {
    fetch.failure = failure(PullFailure::network, "status " + std::to_string(response.status));
  } else {
    fetch.body = std::move(response.body);
  }
  return fetch;
}

std::string setAsideMessage(const std::vector<SetAsideCall>& calls) {
  std::string out = std::to_string(calls.size()) + (calls.size() == 1 ? " call" : " calls") +
                    " could not be stored: ";
  bool first = true;
  for (const SetAsideCall& c : calls) {
    if (!first) out += "; ";
    first = false;
    out += c.intakeId + " (started " + c.startedAt + "): " + c.reason;
  }
  return out;
}

std::string retriedMessage(const PullResult& retried) {
  const std::size_t stored = retried.added.size();
  if (stored == 0 && retried.setAside.empty()) return "No call is kept aside.";
  std::string out;
  if (stored > 0)
    out = "Stored " + std::to_string(stored) +
          (stored == 1 ? " call that was" : " calls that were") + " kept aside.";
  if (!retried.setAside.empty()) {
    if (!out.empty()) out += " ";
    out += setAsideMessage(retried.setAside);
  }
  return out;
}

std::vector<SetAsideCall> setAsideCalls(const WorkspaceStore& store) {
  std::vector<SetAsideCall> out;
  const std::optional<Json> kept = store.getMeta(kInboxSetAsideKey);
  if (!kept || !kept->is_array()) return out;
  for (const Json& e : *kept) {
    if (!e.is_object()) continue;
    SetAsideCall c;
    if (e.contains("intake") && e["intake"].is_object()) {
      const Json& in = e["intake"];
      if (in.contains("id") && in["id"].is_string()) c.intakeId = in["id"].get<std::string>();
      if (in.contains("startedAt") && in["startedAt"].is_string())
        c.startedAt = in["startedAt"].get<std::string>();
    }
    if (e.contains("reason") && e["reason"].is_string()) c.reason = e["reason"].get<std::string>();
    c.kind = kindOf(e);
    out.push_back(std::move(c));
  }
  return out;
}

PullResult pullPages(const Firm& firm, const PullOptions& options, std::int64_t nowMs,
                     const std::string& localZone, const PullSteps& steps) {
  PullResult total;
  total.outcome = PullResult::Outcome::done;
  for (int page = 0; page < kMostPullPages; ++page) {
    const std::string cursor = steps.cursor();
    InboxFetch fetch = fetchInbox(firm, cursor, options, nowMs);
    PullResult r;
    bool again = false;
    if (!fetch.body) {
      r = std::move(fetch.failure);
    } else {
      InboxAnswer answer = readInbox(firm, *fetch.body, localZone, steps.held);
      // Asked again only when the line has more and the cursor moves: a line that repeats its
      // cursor is not asked for ever.
      again = answer.more && answer.nextCursor.is_string() &&
              answer.nextCursor.get<std::string>() != cursor;
      r = steps.apply(std::move(answer));
    }
    for (Matter& m : r.added) total.added.push_back(std::move(m));
    for (SetAsideCall& c : r.setAside) total.setAside.push_back(std::move(c));
    if (r.outcome != PullResult::Outcome::done) {
      total.outcome = r.outcome;
      total.toast = std::move(r.toast);
      total.failure = r.failure;
      total.detail = std::move(r.detail);
      break;
    }
    if (!again) break;
  }
  // The workspace took the line's answers, so whatever refused a call before may have passed.
  if (total.outcome == PullResult::Outcome::done && steps.retryRefused) {
    std::set<std::string> justKept;
    for (const SetAsideCall& c : total.setAside) justKept.insert(c.intakeId);
    PullResult r = steps.retryRefused(justKept);
    for (Matter& m : r.added) total.added.push_back(std::move(m));
  }
  if (!total.added.empty()) {
    try {
      total.sinceMessage = sinceYouLastLooked(total.added, firm.timezone);
    } catch (const std::exception&) {
      // The matters are stored; a zone the message cannot use only leaves it out.
    }
  }
  return total;
}

PullResult pullInbox(WorkspaceStore& store, const Firm& firm, const PullOptions& options,
                     std::int64_t nowMs, const std::string& localZone) {
  if (!pullConfigured(store.workspace(), firm)) return PullResult{};
  const std::string now = formatInstant(nowMs);
  PullSteps steps;
  steps.cursor = [&] { return cursorOf(store); };
  steps.held = [&](const std::string& id) { return store.holdsIntake(id); };
  steps.apply = [&](InboxAnswer answer) { return applyInbox(store, firm, std::move(answer), now); };
  steps.retryRefused = [&](const std::set<std::string>& leave) {
    return retrySetAside(store, firm, now, localZone, true, leave);
  };
  return pullPages(firm, options, nowMs, localZone, steps);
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
      out.failure = failure(PullFailure::input, "the answer has no intakes list");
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
      out.calls.push_back(InboxAnswer::Call{std::move(intake), *year, std::nullopt, std::nullopt});
    }
    // The answer's `now` is the service's cursor, sent back as it came whatever its form. An
    // answer without a text there leaves no usable cursor: the next pull asks from the
    // beginning again and skips what it already holds by id.
    if (answer.contains("now") && answer["now"].is_string()) out.nextCursor = answer["now"];
    out.more = answer.contains("more") && answer["more"].is_boolean() && answer["more"].get<bool>();
  } catch (const std::exception& e) {
    out.failure = failure(PullFailure::input, e.what());
    return out;
  }
  // Each call is analysed here, while nothing of the workspace is held; an intake the workspace
  // holds already, or one listed before in the same answer, is never built and not analysed.
  // A call whose analysis fails is kept aside, and the others go on.
  try {
    std::set<std::string> seen;
    for (InboxAnswer::Call& call : out.calls) {
      if (!seen.insert(call.intake.id).second || held(call.intake.id)) continue;
      try {
        call.reading = analysis::readCall(call.intake, firm);
      } catch (const text::ZoneError&) {
        throw;  // the firm's zone, which no call of the answer can be read in
      } catch (const std::exception& e) {
        call.setAside = std::string("it could not be read: ") + e.what();
      }
    }
  } catch (const std::exception& e) {
    out.failure = failure(PullFailure::input, e.what());
  }
  return out;
}

namespace {

// The matters of one answer, built and stored in the caller's write: each new matter is stored
// as it is built, so the next call of the answer is checked against it too; the check reads only
// the stored matters that may match, those found before in id order and this answer's own after
// them. Numbers come from the number index, one year at a time. With `eachAlone`, every call is
// stored in a write of its own, and one the store refuses is kept aside.
void buildAnswer(WorkspaceStore& store, const Firm& firm, InboxAnswer& answer,
                 const std::string& now, bool eachAlone, PullResult& result,
                 std::vector<Json>& aside) {
  StoredConflictSource existing(store, {}, WorkspaceStore::PartyOrder::byIdThenMarks);
  std::map<int, std::vector<std::string>> numbers;
  std::set<std::string> taken;  // an answer that lists one intake twice still yields one matter
  auto setAside = [&](const Intake& intake, const std::string& reason,
                      SetAsideKind kind = SetAsideKind::input) {
    result.setAside.push_back(SetAsideCall{intake.id, intake.startedAt, reason, kind});
    aside.push_back(setAsideEntry(result.setAside.back(), intake, now));
  };
  for (InboxAnswer::Call& call : answer.calls) {
    const Intake& intake = call.intake;
    if (taken.count(intake.id) != 0) continue;
    if (call.setAside) {
      taken.insert(intake.id);
      if (!store.holdsIntake(intake.id)) setAside(intake, *call.setAside);
      continue;
    }
    if (!call.reading || store.holdsIntake(intake.id)) continue;
    taken.insert(intake.id);
    std::optional<Matter> built;
    try {
      auto issued = numbers.find(call.year);
      if (issued == numbers.end())
        issued = numbers.emplace(call.year, store.matterNumbersOfYear(call.year)).first;
      built = analysis::buildMatter(*call.reading, intake, firm, existing,
                                    nextMatterNo(issued->second, call.year), now);
    } catch (const StoreError&) {
      throw;
    } catch (const std::exception& e) {
      setAside(intake, std::string("it could not be built into a matter: ") + e.what());
      continue;
    }
    if (eachAlone) {
      try {
        store.transact([&] { store.insertMatter(*built); });
      } catch (const std::exception& e) {
        setAside(intake, kRefusedReason + std::string(e.what()), SetAsideKind::store);
        continue;
      }
    } else {
      store.insertMatter(*built);
    }
    // The number just issued is above every other of its year, so it alone gives the next:
    // each later call of the answer parses one number, not the whole year again.
    numbers[call.year].assign(1, built->no);
    existing.mark(built->id);
    result.added.push_back(std::move(*built));
  }
}

}  // namespace

PullResult retrySetAside(WorkspaceStore& store, const Firm& firm, const std::string& now,
                         const std::string& localZone, bool storeRefusedOnly,
                         const std::set<std::string>& leave) {
  PullResult result;
  result.outcome = PullResult::Outcome::done;
  const std::optional<Json> kept = store.getMeta(kInboxSetAsideKey);
  if (!kept || !kept->is_array() || kept->empty()) return result;
  // The kept record is read as it was stored; an entry that cannot be tried stays as it is.
  InboxAnswer answer;
  Json stay = Json::array();
  for (const Json& e : *kept) {
    if (!wellFormedEntry(e) || (storeRefusedOnly && kindOf(e) != SetAsideKind::store) ||
        leave.count(e["intake"]["id"].get<std::string>()) != 0) {
      stay.push_back(e);
      continue;
    }
    std::optional<InboxAnswer::Call> call;
    try {
      Intake intake = fromJson<Intake>(e["intake"]);
      intake.firmId = firm.id;
      if (const std::optional<int> year = localYearOf(intake.startedAt, localZone))
        call = InboxAnswer::Call{std::move(intake), *year, std::nullopt, std::nullopt};
    } catch (const std::exception&) {
    }
    if (!call) {
      stay.push_back(e);
      continue;
    }
    if (!store.holdsIntake(call->intake.id)) {
      try {
        call->reading = analysis::readCall(call->intake, firm);
      } catch (const text::ZoneError& z) {
        return failure(PullFailure::input, z.what());  // the firm's zone: no call can be read
      } catch (const std::exception& x) {
        call->setAside = std::string("it could not be read: ") + x.what();
      }
    }
    answer.calls.push_back(std::move(*call));
  }
  // As a pull takes an answer: all in one write, else each call in a write of its own and the
  // list last, so that a call the store refuses again does not hold back the others.
  const auto keep = [&](std::vector<Json>& aside) {
    Json next = stay;
    for (Json& e : aside) next.push_back(std::move(e));
    store.setMeta(kInboxSetAsideKey, next);
  };
  try {
    store.transact([&] {
      std::vector<Json> aside;
      buildAnswer(store, firm, answer, now, false, result, aside);
      keep(aside);
    });
  } catch (const std::exception&) {
    result = PullResult{};
    result.outcome = PullResult::Outcome::done;
    try {
      std::vector<Json> aside;
      buildAnswer(store, firm, answer, now, true, result, aside);
      store.transact([&] { keep(aside); });
    } catch (const std::exception& e) {
      PullResult failed = failure(PullFailure::store, e.what());
      failed.added = std::move(result.added);
      return failed;
    }
  }
  return result;
}

PullResult applyInbox(WorkspaceStore& store, const Firm& firm, InboxAnswer answer,
                      const std::string& now) {
  if (answer.failure) return std::move(*answer.failure);
  PullResult result;
  try {
    // Decided and stored in one write: an intake another process took meanwhile (a second
    // window, the command line) is skipped, and every number is read where it is issued.
    store.transact([&] {
      std::vector<Json> aside;
      buildAnswer(store, firm, answer, now, false, result, aside);
      keepAside(store, aside);
      store.setMeta(kInboxCursorKey, answer.nextCursor);
    });
  } catch (const std::exception& first) {
    // The write as a whole was refused: each call in a write of its own, the cursor last.
    result = PullResult{};
    try {
      std::vector<Json> aside;
      buildAnswer(store, firm, answer, now, true, result, aside);
      store.transact([&] {
        keepAside(store, aside);
        store.setMeta(kInboxCursorKey, answer.nextCursor);
      });
    } catch (const std::exception& e) {
      PullResult failed = failure(PullFailure::store, e.what());
      failed.added = std::move(result.added);
      return failed;
    }
  }
  result.outcome = PullResult::Outcome::done;
  return result;
}

}  // namespace ordovan::workspace
