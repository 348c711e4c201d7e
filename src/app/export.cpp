#include "app/export.hpp"

#include <algorithm>
#include <chrono>

#include "deliverables/bundle_names.hpp"

namespace ordovan::app {

namespace {

deliverables::BundleTime timeOf(std::int64_t ms) {
  return deliverables::bundleTimeAt(std::chrono::system_clock::time_point(std::chrono::milliseconds(ms)));
}

constexpr std::string_view kZipType = "application/zip";

}  // namespace

std::string saveMatterBundle(const Matter& matter, const Firm& firm,
                             const deliverables::BlobReader& readBlob,
                             const deliverables::SaveServices& services, std::int64_t nowMs) {
  const deliverables::BundleTime time = timeOf(nowMs);
  const deliverables::PdfMakers pdfs = deliverables::standardPdfMakers(time.generatedAt);
  return deliverables::saveDeliverableStreamed(
      deliverables::matterBundleFileName(matter),
      [&](const deliverables::ByteSink& sink) {
        deliverables::writeMatterBundle(matter, firm, readBlob, time, pdfs, sink);
      },
      kZipType, deliverables::matterFolderName(matter), services);
}

MatterFeed storeMatterFeed(const StoreAccess& access) {
  MatterFeed feed;
  access([&](workspace::WorkspaceStore& store) {
    for (workspace::MatterSummary& s : store.summaries()) feed.ids.push_back(std::move(s.id));
  });
  feed.load = [access](const std::string& id) {
    std::optional<Matter> m;
    access([&](workspace::WorkspaceStore& store) { m = store.findMatter(id); });
    // findMatter falls back to matter numbers; only the matter of this very id will do.
    if (m && m->id != id) m.reset();
    return m;
  };
  return feed;
}

AllMattersSaved saveAllMattersBundle(
    const MatterFeed& feed, const Firm& firm, const deliverables::BlobReader& readBlob,
    const deliverables::SaveServices& services, std::int64_t nowMs,
    const std::function<void(const deliverables::AllMattersWritten&)>& accept) {
  const deliverables::BundleTime time = timeOf(nowMs);
  const deliverables::PdfMakers pdfs = deliverables::standardPdfMakers(time.generatedAt);
  std::size_t at = 0;
  // An id that no longer loads is passed over, not taken for the end of the list.
  const deliverables::MatterSource next = [&]() -> std::optional<Matter> {
    while (at < feed.ids.size())
      if (std::optional<Matter> m = feed.load(feed.ids[at++])) return m;
    return std::nullopt;
  };
  AllMattersSaved saved;
  saved.path = deliverables::saveDeliverableStreamed(
      deliverables::allMattersBundleFileName(firm),
      [&](const deliverables::ByteSink& sink) {
        saved.written = deliverables::writeAllMattersBundle(next, firm, readBlob, time, pdfs, sink);
        if (accept) accept(saved.written);
      },
      kZipType, std::nullopt, services);
  return saved;
}

Matter withExportRecorded(Matter matter, std::int64_t ms, const std::string& at) {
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
  matter.timeline.push_back(entry);
  matter.updatedAt = at;
  return matter;
}

std::string savedToast(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return "Saved " + std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string exportedToast(std::size_t n) {
  return "Exported " + std::to_string(n) + (n == 1 ? " matter" : " matters");
}

}  // namespace ordovan::app
