#include "app/letters.hpp"

#include <array>

#include "app/matter_changes.hpp"
#include "deliverables/bundle_names.hpp"
#include "deliverables/save.hpp"
#include "records/instant.hpp"

namespace ordovan::app {

using deliverables::LetterKind;
using deliverables::LetterSettings;
using deliverables::LetterWording;

namespace {

// The settings' texts by their JSON names, so that writing and reading cannot drift apart.
struct TextMember {
  const char* name;
  std::string LetterSettings::*field;
};
constexpr std::array<TextMember, 5> kTexts{{
    {"address", &LetterSettings::address},
    {"telephone", &LetterSettings::telephone},
    {"website", &LetterSettings::website},
    {"referralService", &LetterSettings::referralService},
    {"signedBy", &LetterSettings::signedBy},
}};

struct WordingMember {
  const char* name;
  LetterKind kind;
};
constexpr std::array<WordingMember, 2> kWordings{{
    {"nonEngagement", LetterKind::nonEngagement},
    {"engagement", LetterKind::engagement},
}};

void readText(const Json& j, const char* name, std::string& into) {
  if (!j.is_object()) return;
  const auto it = j.find(name);
  if (it != j.end() && it->is_string()) into = it->get<std::string>();
}

}  // namespace

Json letterSettingsJson(const LetterSettings& s) {
  Json j = Json::object();
  for (const TextMember& t : kTexts) j[t.name] = s.*t.field;
  for (const WordingMember& w : kWordings) {
    const LetterWording& words = deliverables::wordingOf(s, w.kind);
    j[w.name] = Json{{"opening", words.opening}, {"closing", words.closing}};
  }
  return j;
}

LetterSettings letterSettingsFromJson(const Json& j, LetterSettings base) {
  LetterSettings s = std::move(base);
  for (const TextMember& t : kTexts) readText(j, t.name, s.*t.field);
  for (const WordingMember& w : kWordings) {
    if (!j.is_object() || !j.contains(w.name)) continue;
    LetterWording& words = deliverables::wordingOf(s, w.kind);
    readText(j[w.name], "opening", words.opening);
    readText(j[w.name], "closing", words.closing);
  }
  return s;
}

std::string letterWrittenTitle(LetterKind kind, const std::string& signer) {
  std::string title(deliverables::letterKindTitle(kind));
  title.append(" written · by ").append(signer);
  return title;
}

std::optional<LetterKind> offeredLetter(const Matter& m) {
  const std::string& decision = m.qualification.decision;
  if (m.status == "declined" || m.status == "referred" || decision == "refer" || decision == "out")
    return LetterKind::nonEngagement;
  if (decision == "in") return LetterKind::engagement;
  return std::nullopt;
}

std::string writeLetterLabel(LetterKind kind) {
  return kind == LetterKind::engagement ? "Write engagement letter" : "Write non-engagement letter";
}

namespace service {

LetterSettings letterSettings(const StoreAccess& access) {
  return inStore(access, [](workspace::WorkspaceStore& store) {
    const auto stored = store.getMeta(kLetterSettingsKey);
    return stored ? letterSettingsFromJson(*stored) : deliverables::defaultLetterSettings();
  });
}

LetterSettings updateLetterSettings(const StoreAccess& access,
                                    const std::function<LetterSettings(LetterSettings)>& change) {
  return inStore(access, [&](workspace::WorkspaceStore& store) {
    return store.transact([&] {
      const auto stored = store.getMeta(kLetterSettingsKey);
      LetterSettings next =
          change(stored ? letterSettingsFromJson(*stored) : deliverables::defaultLetterSettings());
      store.setMeta(kLetterSettingsKey, letterSettingsJson(next));
      return next;
    });
  });
}

std::optional<std::string> letterPdf(const Environment& env, const StoreAccess& access,
                                     const std::string& wanted, MatterName name, const Firm& firm,
                                     LetterKind kind, const std::string& by) {
  const auto m = findMatter(access, wanted, name);
  if (!m) return std::nullopt;
  return deliverables::buildLetterPdf(kind, *m, firm, letterSettings(access), by, env.nowInstant());
}

std::optional<LetterWritten> writeLetter(const Environment& env, const StoreAccess& access,
                                         const std::string& wanted, MatterName name,
                                         const Firm& firm, LetterKind kind, const std::string& by) {
  deliverables::SaveServices services = env.save;
  if (!services.folder) services = deliverables::defaultSaveServices();
  const auto m = findMatter(access, wanted, name);
  if (!m) return std::nullopt;
  const LetterSettings settings = letterSettings(access);
  FileUpload file;
  file.name = deliverables::letterFileName(kind, *m);
  file.type = "application/pdf";
  file.bytes = deliverables::buildLetterPdf(kind, *m, firm, settings, by, env.nowInstant());
  LetterWritten out;
  out.path = deliverables::saveDeliverable(file.name, file.bytes, file.type,
                                           deliverables::matterFolderName(*m), services);
  out.matter = attachDocument(
      env, access, m->id, file,
      TimelineNote{"letter", letterWrittenTitle(kind, deliverables::letterSigner(settings, by)),
                   "letter"});
  return out;
}

}  // namespace service
}  // namespace ordovan::app
