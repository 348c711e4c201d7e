#include "deliverables/bundle.hpp"

#include <algorithm>
#include <set>
#include <unordered_map>
#include <unordered_set>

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

// Writes a bundle's files into its ZIP as they come, keeping only what the manifest lists of
// each; the manifest goes last.
class BundleStream {
 public:
  BundleStream(const ByteSink& sink, const BundleTime& time)
      : zip_(sink, time.local), generatedAt_(time.generatedAt) {}

  void put(std::string path, std::string bytes) {
    zip_.add(path, bytes);
    listed_.push_back({std::move(path), bytes.size(), sha256Hex(bytes)});
  }
  FileSink putter() {
    return [this](std::string path, std::string bytes) { put(std::move(path), std::move(bytes)); };
  }
  void finish(const ManifestScope& scope) {
    zip_.add(kManifestPath, buildManifest(listed_, scope, generatedAt_));
    zip_.finish();
  }

 private:
  ZipWriter zip_;
  std::string generatedAt_;
  std::vector<ManifestFile> listed_;
};

std::string collected(const std::function<void(const ByteSink&)>& write) {
  std::string out;
  write([&out](std::string_view piece) { out.append(piece); });
  return out;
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

void forEachDeliverableFile(const Matter& matter, const Firm& firm, const BlobReader& readBlob,
                            std::string_view prefix, const PdfMakers& pdfs, const FileSink& put) {
  const std::string p(prefix);
  put(p + "matter-file.pdf", pdfs.matterFile(matter, firm));
  put(p + "transcript.pdf", pdfs.transcript(matter, firm));
  put(p + "transcript.txt", bundleTranscriptText(matter));
  put(p + "matter.json", dumpJson(toJson(matter)));

  const std::vector<MatterDocument>& docs = matter.documents;
  auto read = [&](std::size_t i) -> std::optional<std::string> {
    return readBlob ? readBlob(docs[i].blobKey) : std::nullopt;
  };
  std::vector<std::string> names;
  std::unordered_map<std::string, std::vector<std::size_t>> sharing;  // cleaned name -> documents
  names.reserve(docs.size());
  for (std::size_t i = 0; i < docs.size(); ++i) {
    names.push_back(cleanFileName(docs[i].name));
    sharing[names.back()].push_back(i);
  }
  std::unordered_set<std::string> written;
  for (std::size_t i = 0; i < docs.size(); ++i) {
    if (written.count(names[i])) continue;
    // A document whose blob is gone is left out, not a failure.
    std::optional<std::string> bytes = read(i);
    if (!bytes) continue;
    // Of documents sharing the name, this first present one takes the place and the last
    // present one gives the bytes.
    const std::vector<std::size_t>& same = sharing[names[i]];
    for (auto later = same.rbegin(); later != same.rend() && *later > i; ++later) {
      if (std::optional<std::string> last = read(*later)) {
        bytes = std::move(last);
        break;
      }
    }
    written.insert(names[i]);
    put(p + "documents/" + names[i], std::move(*bytes));
  }
}

FileSet deliverableFiles(const Matter& matter, const Firm& firm, const BlobReader& readBlob,
                         std::string_view prefix, const PdfMakers& pdfs) {
  FileSet files;
  forEachDeliverableFile(matter, firm, readBlob, prefix, pdfs,
                         [&](std::string path, std::string bytes) { files.put(std::move(path), std::move(bytes)); });
  return files;
}

std::string buildManifest(const std::vector<ManifestFile>& files, const ManifestScope& scope,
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
  for (const ManifestFile& f : files)
    list.push_back(Json{{"path", f.path}, {"bytes", f.bytes}, {"sha256", f.sha256}});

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

void writeMatterBundle(const Matter& matter, const Firm& firm, const BlobReader& readBlob,
                       const BundleTime& time, const PdfMakers& pdfs, const ByteSink& sink) {
  const ManifestScope scope{"matter", firm, {manifestEntry(matter)}, matter.synthetic};
  BundleStream bundle(sink, time);
  forEachDeliverableFile(matter, firm, readBlob, "", pdfs, bundle.putter());
  bundle.finish(scope);
}

AllMattersWritten writeAllMattersBundle(const MatterSource& next, const Firm& firm,
                                        const BlobReader& readBlob, const BundleTime& time,
                                        const PdfMakers& pdfs, const ByteSink& sink) {
  ManifestScope scope{"firm", firm, {}, firm.synthetic};
  BundleStream bundle(sink, time);
  AllMattersWritten count;
  // Each matter's files go in a folder of its own: a second matter with the same folder would
  // mix its files with the first one's while the manifest still listed both, so it fails the
  // export.
  std::set<std::string> folders;
  while (std::optional<Matter> m = next()) {
    ++count.seen;
    if (m->firmId != firm.id) continue;
    ++count.held;
    const std::string folder = matterFolderName(*m);
    if (!folders.insert(folder).second)
      throw DeliverableError("two matters would share the folder \"" + folder + "\" in the bundle");
    scope.matters.push_back(manifestEntry(*m));
    forEachDeliverableFile(*m, firm, readBlob, "matters/" + folder + "/", pdfs, bundle.putter());
  }
  bundle.finish(scope);
  return count;
}

std::string buildMatterBundle(const Matter& matter, const Firm& firm, const BlobReader& readBlob,
                              const BundleTime& time, const PdfMakers& pdfs) {
  return collected([&](const ByteSink& sink) { writeMatterBundle(matter, firm, readBlob, time, pdfs, sink); });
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
  std::size_t at = 0;
  const MatterSource next = [&]() -> std::optional<Matter> {
    if (at == matters.size()) return std::nullopt;
    return matters[at++];
  };
  return collected([&](const ByteSink& sink) { writeAllMattersBundle(next, firm, readBlob, time, pdfs, sink); });
}

}  // namespace ordovan::deliverables
