#include "deliverables/letters.hpp"

#include <array>

#include "deliverables/bundle_names.hpp"
#include "text/utf8.hpp"

namespace ordovan::deliverables {
namespace {

struct KindRow {
  LetterKind kind;
  std::string_view key;
  std::string_view title;
  std::string_view fileSuffix;
};

constexpr std::array<KindRow, 2> kKinds{{
    {LetterKind::nonEngagement, "non-engagement", "Non-engagement letter",
     " \u2014 non-engagement letter.pdf"},
    {LetterKind::engagement, "engagement", "Engagement letter", " \u2014 engagement letter.pdf"},
}};

const KindRow& rowOf(LetterKind kind) {
  for (const KindRow& r : kKinds)
    if (r.kind == kind) return r;
  return kKinds.front();
}

}  // namespace

std::string_view letterKindKey(LetterKind kind) {
  return rowOf(kind).key;
}

std::string_view letterKindTitle(LetterKind kind) {
  return rowOf(kind).title;
}

std::optional<LetterKind> parseLetterKind(std::string_view key) {
  for (const KindRow& r : kKinds)
    if (r.key == key) return r.kind;
  return std::nullopt;
}

LetterSettings defaultLetterSettings() {
  LetterSettings s;
  s.referralService =
      "The lawyer referral service of your state or local bar association can put you in touch "
      "with a lawyer who handles matters like yours.";
  s.nonEngagement.opening =
      "Dear {callerName},\n\nThank you for calling {firmName} on {callDate}. After considering "
      "your call, the firm has decided not to take on the matter you described.";
  s.nonEngagement.closing =
      "We regret that we cannot help you with this matter. If you have a question about this "
      "letter, you can reach {firmName} at the address or telephone number above.\n\nSincerely,";
  s.engagement.opening =
      "Dear {callerName},\n\nThank you for calling {firmName} on {callDate}. The firm is "
      "prepared to represent you on the terms below, once you have signed and returned this "
      "letter.";
  s.engagement.closing =
      "Please read this letter carefully. If it sets out your understanding, sign it below and "
      "return a copy to {firmName}. If you have a question, you can reach us at the address or "
      "telephone number above.";
  return s;
}

const LetterWording& wordingOf(const LetterSettings& settings, LetterKind kind) {
  return kind == LetterKind::engagement ? settings.engagement : settings.nonEngagement;
}

LetterWording& wordingOf(LetterSettings& settings, LetterKind kind) {
  return kind == LetterKind::engagement ? settings.engagement : settings.nonEngagement;
}

std::string fillPlaceholders(std::string_view text, const LetterPlaceholders& values) {
  const std::array<std::pair<std::string_view, const std::string*>, 3> names{{
      {"{callerName}", &values.callerName},
      {"{callDate}", &values.callDate},
      {"{firmName}", &values.firmName},
  }};
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  // One pass, so a value that itself holds a placeholder's name is printed as it is.
  while (i < text.size()) {
    bool replaced = false;
    if (text[i] == '{') {
      for (const auto& [name, value] : names) {
        if (text.substr(i, name.size()) == name) {
          out.append(*value);
          i += name.size();
          replaced = true;
          break;
        }
      }
    }
    if (!replaced) out.push_back(text[i++]);
  }
  return out;
}

std::string callerNameOf(const Matter& matter) {
  if (matter.facts.clientName && !matter.facts.clientName->empty()) return *matter.facts.clientName;
  for (const Party& p : matter.parties)
    if (p.role == "client" && !p.name.empty()) return p.name;
  return "Caller";
}

std::string letterSigner(const LetterSettings& settings, std::string_view by) {
  if (const std::string_view named = text::trim(by); !named.empty()) return std::string(named);
  if (const std::string_view kept = text::trim(settings.signedBy); !kept.empty())
    return std::string(kept);
  return "Attorney";
}

std::string letterFileName(LetterKind kind, const Matter& matter) {
  // The same stem as the matter's bundle, so the letter sits beside it in the matter's folder.
  std::string name = matterFolderName(matter);
  name.append(" ").append(titleHead(matter.title)).append(rowOf(kind).fileSuffix);
  return cleanFileName(name);
}

}  // namespace ordovan::deliverables
