#include "app/export.hpp"

#include <algorithm>
#include <chrono>

#include "deliverables/bundle_names.hpp"
#include "text/join.hpp"

namespace ordovan::app {

namespace {

deliverables::BundleTime timeOf(std::int64_t ms, const std::string& localZone) {
  return deliverables::bundleTimeAt(
      std::chrono::system_clock::time_point(std::chrono::milliseconds(ms)), localZone);
}

constexpr std::string_view kZipType = "application/zip";
// Ids read from the store at a time by an all-matters export.
constexpr std::size_t kFeedPage = 256;

}  // namespace

std::string saveMatterBundle(const Matter& matter, const Firm& firm,
                             const deliverables::BlobReader& readBlob,
                             const deliverables::SaveServices& services, std::int64_t nowMs,
                             const std::string& localZone, const deliverables::AuditLines& audit) {
  const deliverables::BundleTime time = timeOf(nowMs, localZone);
  const deliverables::PdfMakers pdfs = deliverables::standardPdfMakers(time.generatedAt);
  return deliverables::saveDeliverableStreamed(
      deliverables::matterBundleFileName(matter),
      [&](const deliverables::ByteSink& sink) {
        deliverables::writeMatterBundle(matter, firm, readBlob, time, pdfs, sink, audit);
      },
      kZipType, deliverables::matterFolderName(matter), services);
}

MatterFeed storeMatterFeed(const StoreAccess& access) {
  MatterFeed feed;
  feed.page = [access](const std::string& after) {
    std::vector<std::string> ids;
    access([&](workspace::WorkspaceStore& store) { ids = store.matterIdsAfter(after, kFeedPage); });
    return ids;
  };
  feed.load = [access](const std::string& id) {
    std::optional<Matter> m;
    access([&](workspace::WorkspaceStore& store) { m = store.findMatter(id); });
    // findMatter falls back to matter numbers; only the matter of this very id will do.
    if (m && m->id != id) m.reset();
    return m;
  };
  return feed;
}

deliverables::BlobReader storeBlobReader(const StoreAccess& access) {
  auto holds = [access](const std::string& key) {
    bool held = false;
    access([&](workspace::WorkspaceStore& store) { held = store.blobInfo(key).has_value(); });
    return held;
  };
  auto stream = [access](const std::string& key, const deliverables::ByteSink& sink) {
    std::optional<workspace::BlobInfo> info;
    access([&](workspace::WorkspaceStore& store) { info = store.blobInfo(key); });
    if (!info) return false;
    constexpr auto piece = static_cast<std::int64_t>(workspace::kBlobChunkBytes);
    for (std::int64_t from = 0; from < info->length; from += piece)
      access([&](workspace::WorkspaceStore& store) { store.readBlob(key, from, piece, sink); });
    return true;
  };
  return deliverables::BlobReader(std::move(holds), std::move(stream));
}

AllMattersSaved saveAllMattersBundle(
    const MatterFeed& feed, const Firm& firm, const deliverables::BlobReader& readBlob,
    const deliverables::SaveServices& services, std::int64_t nowMs, const std::string& localZone,
    const std::function<void(const deliverables::AllMattersWritten&)>& accept,
    const deliverables::AuditLines& audit) {
  const deliverables::BundleTime time = timeOf(nowMs, localZone);
  const deliverables::PdfMakers pdfs = deliverables::standardPdfMakers(time.generatedAt);
  std::vector<std::string> ids;
  std::size_t at = 0;
  bool ended = false;
  // An id that no longer loads is passed over, not taken for the end of the list.
  const deliverables::MatterSource next = [&]() -> std::optional<Matter> {
    while (!ended) {
      if (at == ids.size()) {
        std::vector<std::string> more = feed.page(ids.empty() ? std::string() : ids.back());
        ended = more.empty();
        ids = std::move(more);
        at = 0;
        continue;
      }
      if (std::optional<Matter> m = feed.load(ids[at++])) return m;
    }
    return std::nullopt;
  };
  AllMattersSaved saved;
  saved.path = deliverables::saveDeliverableStreamed(
      deliverables::allMattersBundleFileName(firm),
      [&](const deliverables::ByteSink& sink) {
        saved.written =
            deliverables::writeAllMattersBundle(next, firm, readBlob, time, pdfs, sink, audit);
        if (accept) accept(saved.written);
      },
      kZipType, std::nullopt, services);
  return saved;
}

Matter withExportRecorded(Matter matter, std::int64_t ms, const std::string& at,
                          const std::optional<std::string>& by) {
  // Two exports within one millisecond (or under a fixed clock) keep distinct entry ids.
  auto taken = [&](const std::string& id) {
    return std::any_of(matter.timeline.begin(), matter.timeline.end(),
                       [&](const TimelineEntry& e) { return e.id == id; });
  };
  std::int64_t stamp = ms;
  while (taken(matter.id + std::string("-x") + std::to_string(stamp))) ++stamp;
  TimelineEntry entry;
  entry.id = matter.id + std::string("-x") + std::to_string(stamp);
  entry.at = at;
  entry.kind = "export";
  entry.title = "Matter bundle exported";
  entry.by = by;
  matter.timeline.push_back(entry);
  matter.updatedAt = at;
  return matter;
}

std::string savedToast(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return "Saved " + std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string exportedToast(std::size_t n) {
  return "Exported " + text::plural(n, "matter", "matters");
}

}  // namespace ordovan::app
