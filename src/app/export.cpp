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
  const std::string zip = deliverables::buildMatterBundle(matter, firm, readBlob, timeOf(nowMs));
  return deliverables::saveDeliverable(deliverables::matterBundleFileName(matter), zip, kZipType,
                                       deliverables::matterFolderName(matter), services);
}

std::string saveAllMattersBundle(const std::vector<Matter>& matters, const Firm& firm,
                                 const deliverables::BlobReader& readBlob,
                                 const deliverables::SaveServices& services, std::int64_t nowMs) {
  const std::string zip = deliverables::buildAllMattersBundle(matters, firm, readBlob, timeOf(nowMs));
  return deliverables::saveDeliverable(deliverables::allMattersBundleFileName(firm), zip, kZipType,
                                       std::nullopt, services);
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
