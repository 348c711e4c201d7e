// The intake-line pull: signed GETs for the intakes received since the workspace's cursor, a page
// at a time until the line says no more wait, each new one built into a matter and each page's
// matters stored with the page's cursor in one write. A call that cannot be built or stored is
// kept aside with its reason (in the workspace, with its whole record) rather than holding back
// the others. It returns what the controller must apply (the grown list, the new matters, the
// message, the calls kept aside or the failure toast) rather than touching any screen state
// itself.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "analysis/assemble.hpp"
#include "records/records.hpp"
#include "workspace/http_get.hpp"
#include "workspace/store.hpp"

namespace ordovan::workspace {

inline constexpr const char* kInboxCursorKey = "inboxSince";
// The calls kept aside: [{"intake": <Intake>, "reason": "…", "kind": "store" | "input",
// "at": "<instant>"}, …].
inline constexpr const char* kInboxSetAsideKey = "inboxSetAside";
inline constexpr const char* kPullRefused = "The intake line refused this firm key or secret.";
// A refusal whose answer gives the service's time, outside the signature's window of this
// computer's: "This computer's clock is N minutes off; correct it and try again."
std::string clockOffMessage(std::int64_t minutes);
inline constexpr const char* kPullUnreachable = "Couldn't reach the intake line just now.";
inline constexpr const char* kPullNotStored =
    "Couldn't store the new calls just now; they wait on the intake line.";
inline constexpr const char* kRetryNotStored =
    "Couldn't store the calls kept aside just now; they stay kept aside.";
// The most answers one pull asks for: a line that keeps saying more is not followed for ever.
inline constexpr int kMostPullPages = 1000;

// What kind of failure stopped a pull: the line could not be reached or answered with a failure
// status (network), refused the firm (refused), answered what cannot be read (input), or the
// workspace could not take the answer (store).
enum class PullFailure { none, network, refused, input, store };

// Why a call was kept aside: the workspace refused to store it (which may pass: a full disk, a
// server restarting), or it cannot be read or built into a matter (which trying again does not
// change until the program does).
enum class SetAsideKind { store, input };

// A pulled call that could not be built into a matter or stored.
struct SetAsideCall {
  std::string intakeId;
  std::string startedAt;
  std::string reason;
  SetAsideKind kind = SetAsideKind::input;
};

struct PullOptions {
  std::string baseUrl;  // the service's base address, normally app::appUrl()
  HttpLimits limits;
};

struct PullResult {
  enum class Outcome {
    notConnected,  // no intake line, firm key or secret: nothing was requested
    done,          // the answer was processed and the cursor advanced
    failed,        // see toast; the cursor stayed
  };
  Outcome outcome = Outcome::notConnected;
  // The new matters, in the answer's order, all stored (a pull stores its matters and advances
  // the cursor in one write, or does neither). The controller marks them New and selects the last.
  std::vector<Matter> added;
  // "Since you last looked: …" when something arrived.
  std::optional<std::string> sinceMessage;
  // The failure message for the user.
  std::optional<std::string> toast;
  PullFailure failure = PullFailure::none;
  // What went wrong, for diagnostics; never holds the secret.
  std::string detail;
  // The calls this pull kept aside, in the answers' order.
  std::vector<SetAsideCall> setAside;
};

// "1 call could not be stored: <id> (started <instant>): <reason>", the calls joined by "; ".
std::string setAsideMessage(const std::vector<SetAsideCall>& calls);
// What a retry of the calls kept aside did: "Stored 2 calls that were kept aside.", then the
// calls still kept (setAsideMessage), or "No call is kept aside." when there was none.
std::string retriedMessage(const PullResult& retried);
// The calls kept aside in the workspace so far.
std::vector<SetAsideCall> setAsideCalls(const WorkspaceStore& store);

// "Since you last looked: 2 new matters, 2:14 AM, 11:03 PM" for the new matters' first calls,
// in the firm's time zone. Throws text::ZoneError for an unusable zone or start.
std::string sinceYouLastLooked(const std::vector<Matter>& added, const std::string& timeZone);

// Reads one intake of an answer strictly: every field of the record with its type, a non-empty
// id and start, lines numbered 1…n, no empty text. Throws JsonError.
Intake readReceivedIntake(const Json& j);

// The calendar year of an instant in `localZone` (the computer's own zone); nothing for a text
// that is not an instant or a zone the database lacks.
std::optional<int> localYearOf(const std::string& instant, const std::string& localZone);

// Whether a pull of this workspace asks the service at all: never in the sample workspace, and
// only with an intake line that has both a firm key and a secret.
bool pullConfigured(Workspace ws, const Firm& firm);

// The workspace's cursor, or the epoch when it was never pulled (or holds no usable text).
std::string inboxCursor(const WorkspaceStore& store);

// The service's answer to one signed request, or the failure to show.
struct InboxFetch {
  std::optional<std::string> body;  // set for a success status
  PullResult failure;               // otherwise
};

// Sends the request from `cursor`, signed at `nowMs` (milliseconds since the epoch). Touches no
// store, so the controller can wait for the service without holding the workspace's write lock.
InboxFetch fetchInbox(const Firm& firm, const std::string& cursor, const PullOptions& options,
                      std::int64_t nowMs);

// A success answer read before the workspace is taken: each intake read strictly, with its
// numbering year, and analysed (the long part of a pull) unless `held` says the workspace holds
// it already or the answer listed it before; the cursor to advance to (the answer's `now`, an
// opaque text of the service's, stored as it is); whether the line has more after it; or the
// failure to show.
struct InboxAnswer {
  struct Call {
    Intake intake;
    int year = 0;
    std::optional<analysis::CallReading> reading;  // none for an intake that is not built
    std::optional<std::string> setAside;           // why it could not be analysed
  };
  std::vector<Call> calls;
  Json nextCursor;
  bool more = false;
  std::optional<PullResult> failure;
};
InboxAnswer readInbox(const Firm& firm, const std::string& body, const std::string& localZone,
                      const std::function<bool(const std::string&)>& held);

// Takes a read answer into the store, in one write transaction: builds each intake that no
// stored matter holds against the matters as stored at that moment, stores the new ones, keeps
// aside those that cannot be built and advances the cursor. Should the store refuse one of
// them, each call is then stored in a write of its own, those it refuses kept aside, and the
// cursor advanced last: a pull stopped on the way has stored nothing twice and passed over
// nothing. The new matters are built at the instant `now`. An answer that could not be read
// stores nothing and keeps the cursor.
PullResult applyInbox(WorkspaceStore& store, const Firm& firm, InboxAnswer answer,
                      const std::string& now);
// readInbox, then applyInbox, for a caller that holds the store throughout.
PullResult applyInbox(WorkspaceStore& store, const Firm& firm, const std::string& body,
                      const std::string& now, const std::string& localZone);

// Builds and stores again the calls kept aside (every one, or with `storeRefusedOnly` only those
// the workspace refused; never those named in `leave`), in one write: each stored, or found held
// already, leaves the list; the others stay, with the reason of this try. The cursor does not
// move. Should the write be refused, nothing changes and the failure is the result.
PullResult retrySetAside(WorkspaceStore& store, const Firm& firm, const std::string& now,
                         const std::string& localZone, bool storeRefusedOnly,
                         const std::set<std::string>& leave = {});

// What the page loop asks of the workspace, each a step of its own, so that the service is waited
// for while nothing of the workspace is held: the cursor, whether an intake is held, the taking
// of one read answer (applyInbox), and, once the line has answered, the retry of the calls the
// workspace refused before this pull (retrySetAside, leaving the ids this pull kept aside; none
// when unset). The calls the retry keeps again were reported by the pull that kept them.
struct PullSteps {
  std::function<std::string()> cursor;
  std::function<bool(const std::string&)> held;
  std::function<PullResult(InboxAnswer)> apply;
  std::function<PullResult(const std::set<std::string>& leave)> retryRefused;
};
// Asks from the stored cursor, reads and applies the answer, and asks again while the line says
// more wait and the cursor moves (at most kMostPullPages answers). The result holds every page's
// matters and calls kept aside, the message over all of them, and the failure that stopped it,
// if any (the pages before it stay stored).
PullResult pullPages(const Firm& firm, const PullOptions& options, std::int64_t nowMs,
                     const std::string& localZone, const PullSteps& steps);

// Pulls for the workspace with its profile: the steps above, both at `nowMs`, the calls numbered
// by their years in `localZone`.
PullResult pullInbox(WorkspaceStore& store, const Firm& firm, const PullOptions& options,
                     std::int64_t nowMs, const std::string& localZone);

}  // namespace ordovan::workspace
