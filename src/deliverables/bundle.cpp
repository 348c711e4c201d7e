#include "deliverables/bundle.hpp"

#include <algorithm>
#include <set>

#include "analysis/transcript.hpp"
#include "deliverables/bundle_names.hpp"
#include "deliverables/error.hpp"
#include "deliverables/pdf_documents.hpp"
#include "deliverables/sha256.hpp"
#include "records/instant.hpp"
#include "records/json.hpp"
#include "text/calendar.hpp"
#include "text/local_zone.hpp"

namespace ordovan::deliverables {
namespace {

constexpr std::string_view kPoweredBy = "Powered by Tarrow";
constexpr std::string_view kManifestPath = "manifest.json";

ManifestMatter manifestEntry(const Matter& m) { return {m.id, m.no, m.title}; }

std::string zipOf(FileSet files, const ManifestScope& scope, const BundleTime& time) {
  std::string manifest = buildManifest(files, scope, time.generatedAt);
  std::vector<ZipEntry> entries = files.release();
  entries.push_back({std::string(kManifestPath), std::move(manifest)});
  return writeZip(entries, time.local);
}

}  // namespace

PdfMakers standardPdfMakers(std::string now) {
  return {[now](const Matter& m, const Firm& f) { return buildMatterFilePdf(m, f, now); },
          [now](const Matter& m, const Firm& f) { return buildTranscriptPdf(m, f, now); }};
}

BundleTime bundleTimeAt(std::chrono::system_clock::time_point at) {
  using namespace std::chrono;
  const std::int64_t ms = floor<milliseconds>(at).time_since_epoch().count();
  const std::string instant = formatInstant(ms);
  text::ZonedParts local;
  try {
    local = text::TimeZone(text::localZoneName()).place(instant);
  } catch (const text::ZoneError&) {
    throw DeliverableError("the local time of writing cannot be read");
  }
  const text::YearMonthDay day = text::parseDate(local.date);
  // Zone offsets are whole minutes, so the seconds are the instant's own.
  const auto second = static_cast<int>(((ms / 1000) % 60 + 60) % 60);
  return {instant, {static_cast<int>(day.year), day.month, day.day, local.hour, local.minute, second}};
}

void FileSet::put(std::string path, std::string bytes) {
  auto [it, fresh] = index_.try_emplace(path, entries_.size());
  if (fresh) {
    entries_.push_back({std::move(path), std::move(bytes)});
  } else {
    entries_[it->second].bytes = std::move(bytes);
  }
}

void FileSet::merge(FileSet&& other) {
  for (ZipEntry& e : other.entries_) put(std::move(e.name), std::move(e.bytes));
  other.entries_.clear();
  other.index_.clear();
}

std::vector<ZipEntry> FileSet::release() {
  index_.clear();
  std::vector<ZipEntry> out;
  out.swap(entries_);
  return out;
}

std::string bundleTranscriptText(const Matter& matter) {
  std::string out;
  for (std::size_t i = 0; i < matter.intakes.size(); ++i) {
    if (i > 0) out += '\n';
    out += analysis::renderTranscriptText(matter.intakes[i].lines);
  }
  out += '\n';
  out += kPoweredBy;
  out += '\n';
  return out;
}

FileSet deliverableFiles(const Matter& matter, const Firm& firm, const BlobReader& readBlob,
                         std::string_view prefix, const PdfMakers& pdfs) {
  const std::string p(prefix);
  FileSet files;
  files.put(p + "matter-file.pdf", pdfs.matterFile(matter, firm));
  files.put(p + "transcript.pdf", pdfs.transcript(matter, firm));
  files.put(p + "transcript.txt", bundleTranscriptText(matter));
  files.put(p + "matter.json", dumpJson(toJson(matter)));
  for (const MatterDocument& doc : matter.documents) {
    std::optional<std::string> bytes = readBlob ? readBlob(doc.blobKey) : std::nullopt;
    if (!bytes) continue;  // a document whose blob is gone is left out, not a failure
    files.put(p + "documents/" + cleanFileName(doc.name), std::move(*bytes));
  }
  return files;
}

std::string buildManifest(const FileSet& files, const ManifestScope& scope,
                          std::string_view generatedAt) {
  Json firm = Json::object();
  firm["id"] = scope.firm.id;
  firm["name"] = scope.firm.name;
  // The firm key only: the signing secret never leaves the store.
  firm["intake_line"] = scope.firm.intakeLine ? Json(scope.firm.intakeLine->firmKey) : Json(nullptr);
  Json matters = Json::array();
  for (const ManifestMatter& m : scope.matters)
    matters.push_back(Json{{"id", m.id}, {"no", m.no}, {"title", m.title}});
  Json list = Json::array();
  for (const ZipEntry& f : files.entries())
    list.push_back(Json{{"path", f.name}, {"bytes", f.bytes.size()}, {"sha256", sha256Hex(f.bytes)}});

  Json manifest = Json::object();
  manifest["product"] = "Ordovan";
  manifest["powered_by"] = kPoweredBy;
  manifest["generated_at"] = generatedAt;
  manifest["scope"] = scope.scope;
  manifest["firm"] = std::move(firm);
  manifest["matters"] = std::move(matters);
  manifest["synthetic"] = scope.synthetic;
  manifest["files"] = std::move(list);
  return dumpJson(manifest);
}

std::string buildMatterBundle(const Matter& matter, const Firm& firm, const BlobReader& readBlob,
                              const BundleTime& time, const PdfMakers& pdfs) {
  const ManifestScope scope{"matter", firm, {manifestEntry(matter)}, matter.synthetic};
  return zipOf(deliverableFiles(matter, firm, readBlob, "", pdfs), scope, time);
}

std::string buildMatterBundle(const Matter& matter, const Firm& firm, const BlobReader& readBlob,
                              const BundleTime& time) {
  return buildMatterBundle(matter, firm, readBlob, time, standardPdfMakers(time.generatedAt));
}

std::string buildAllMattersBundle(const std::vector<Matter>& matters, const Firm& firm,
                                  const BlobReader& readBlob, const BundleTime& time) {
  return buildAllMattersBundle(matters, firm, readBlob, time, standardPdfMakers(time.generatedAt));
}

std::string buildAllMattersBundle(const std::vector<Matter>& matters, const Firm& firm,
                                  const BlobReader& readBlob, const BundleTime& time,
                                  const PdfMakers& pdfs) {
  ManifestScope scope{"firm", firm, {}, firm.synthetic};
  FileSet files;
  // Each matter's files go in a folder of its own: a second matter with the same folder would
  // replace the first one's files while the manifest still listed both, so it fails the export.
  std::set<std::string> folders;
  for (const Matter& m : matters) {
    if (m.firmId != firm.id) continue;
    const std::string folder = matterFolderName(m);
    if (!folders.insert(folder).second)
      throw DeliverableError("two matters would share the folder \"" + folder + "\" in the bundle");
    scope.matters.push_back(manifestEntry(m));
    files.merge(deliverableFiles(m, firm, readBlob, "matters/" + folder + "/", pdfs));
  }
  return zipOf(std::move(files), scope, time);
}

}  // namespace ordovan::deliverables
