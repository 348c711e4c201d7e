// The two letters a firm sends after a call: the non-engagement letter for a caller the firm does
// not take (no representation, no opinion on the merits, time limits may be running, each
// candidate deadline restated as a date to verify, where to find another lawyer), and the
// engagement letter skeleton for a caller it does (scope, next step, fees and signatures to fill
// in). Both are written with the page composer, in the matter file's fonts, margins and footer.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "records/records.hpp"

namespace ordovan::deliverables {

enum class LetterKind { nonEngagement, engagement };

// "non-engagement" or "engagement", as the command line and the command API name them.
std::string_view letterKindKey(LetterKind kind);
std::optional<LetterKind> parseLetterKind(std::string_view key);
// "Non-engagement letter", "Engagement letter".
std::string_view letterKindTitle(LetterKind kind);

// The firm's own wording around the fixed clauses: paragraphs (split at blank lines) before and
// after them, with {callerName}, {callDate} and {firmName} filled in.
struct LetterWording {
  std::string opening;
  std::string closing;
  bool operator==(const LetterWording&) const = default;
};

// What the firm keeps for its letters (in the workspace, beside the firm profile): its contact
// block, the referral service it points declined callers to, who signs when nobody is named, and
// the editable wording of each kind.
struct LetterSettings {
  std::string address;  // line feeds between its lines
  std::string telephone;
  std::string website;
  std::string referralService;
  std::string signedBy;
  LetterWording nonEngagement;
  LetterWording engagement;
  bool operator==(const LetterSettings&) const = default;
};

LetterSettings defaultLetterSettings();

const LetterWording& wordingOf(const LetterSettings& settings, LetterKind kind);
LetterWording& wordingOf(LetterSettings& settings, LetterKind kind);

// Every {callerName}, {callDate} and {firmName} replaced; any other braces are left as written.
struct LetterPlaceholders {
  std::string callerName;
  std::string callDate;
  std::string firmName;
};
std::string fillPlaceholders(std::string_view text, const LetterPlaceholders& values);

// The caller as the letter addresses them: the client name the call gave, else the party in the
// client's role, else "Caller".
std::string callerNameOf(const Matter& matter);

// Who signs: `by` when it is not blank, else the settings' signer, else "Attorney".
std::string letterSigner(const LetterSettings& settings, std::string_view by);

// The letter's PDF bytes, dated at the calendar date of `now` in the firm's zone and signed by
// letterSigner(settings, signer). Reads the matter only. Throws std::runtime_error when the firm's
// zone is unknown or `now` is not an instant.
std::string buildLetterPdf(LetterKind kind, const Matter& matter, const Firm& firm,
                           const LetterSettings& settings, std::string_view signer,
                           std::string_view now);

// "<no> <title head> — non-engagement letter.pdf" (or "— engagement letter.pdf"), one plain
// path segment.
std::string letterFileName(LetterKind kind, const Matter& matter);

}  // namespace ordovan::deliverables
