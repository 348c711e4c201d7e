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
#include "deliverables/spill.hpp"
#include "records/instant.hpp"
#include "records/json.hpp"
#include "text/calendar.hpp"

namespace ordovan::deliverables {
namespace {

constexpr std::string_view kPoweredBy = "Powered by Tarrow";
constexpr std::string_view kManifestPath = "manifest.json";

ManifestMatter manifestEntry(const Matter& m) {
  return {m.id, m.no, m.title};
}

// The manifest as buildManifest writes it, with its two lists (the matters, the files) gathered
// as the bundle goes, each item as the text it takes in the manifest, set aside in a Spill. The
// rest of the manifest is written by buildManifest itself around two stand-ins, so the two
// forms cannot drift apart.
class ManifestStream {
 public:
  void addMatter(const ManifestMatter& m) {
    add(matters_, mattersCount_, Json{{"id", m.id}, {"no", m.no}, {"title", m.title}});
  }
  void addFile(const ManifestFile& f) {
    add(files_, filesCount_, Json{{"path", f.path}, {"bytes", f.bytes}, {"sha256", f.sha256}});
  }

  // The manifest's bytes, piece by piece; `scope.matters` is not read (the added ones are).
  void write(const ManifestScope& scope, std::string_view generatedAt, const ByteSink& sink) {
    ManifestScope bare = scope;
    bare.matters.clear();
    const std::string text = buildManifest({}, bare, generatedAt);
    // An empty list at the manifest's top level stands as `"<name>": []` on its own line; no
    // text inside a string can hold a line break, so these are found only where they stand.
    const std::string mattersAt = "\n  \"matters\": [],\n";
    const std::string filesAt = "\n  \"files\": []\n";
    const std::size_t m = text.find(mattersAt);
    const std::size_t f = text.find(filesAt, m == std::string::npos ? 0 : m);
    if (m == std::string::npos || f == std::string::npos)
      throw DeliverableError("the manifest could not be laid out");
    const std::string_view all(text);
    const std::size_t mList = m + mattersAt.size() - 4;  // at "[],\n"
    const std::size_t fList = f + filesAt.size() - 3;    // at "[]\n"
    sink(all.substr(0, mList));
    list(matters_, mattersCount_, sink);
    sink(all.substr(mList + 2, fList - mList - 2));
    list(files_, filesCount_, sink);
    sink(all.substr(fList + 2));
  }

 private:
  // Items of a top-level list stand at depth 2: each line after an item's first is indented by
  // four more spaces, as dumpJson indents it there.
  static void add(Spill& into, std::uint64_t& count, const Json& item) {
    std::string text = count == 0 ? "\n    " : ",\n    ";
    for (const char c : dumpJson(item)) {
      text.push_back(c);
      if (c == '\n') text += "    ";
    }
    into.append(text);
    ++count;
  }
  static void list(Spill& items, std::uint64_t count, const ByteSink& sink) {
    if (count == 0) {
      sink("[]");
      return;
    }
    sink("[");
    items.replay(sink);
    sink("\n  ]");
  }

  Spill matters_;
  Spill files_;
  std::uint64_t mattersCount_ = 0;
  std::uint64_t filesCount_ = 0;
};

// Writes a bundle's files into its ZIP as they come, keeping only what the manifest lists of
// each; the manifest goes last.
class BundleStream {
 public:
  BundleStream(const ByteSink& sink, const BundleTime& time)
      : zip_(sink, time.local), generatedAt_(time.generatedAt) {}

  void put(std::string path, std::string bytes) {
    zip_.add(path, bytes);
    manifest_.addFile({std::move(path), bytes.size(), sha256Hex(bytes)});
  }
  void putStreamed(std::string path, const EntryWriter& write) {
    Sha256 digest;
    std::uint64_t size = 0;
    zip_.addStreamed(path, [&](const ByteSink& out) {
      write([&](std::string_view piece) {
        digest.update(piece);
        size += piece.size();
        out(piece);
      });
    });
    manifest_.addFile({std::move(path), size, digest.hexDigest()});
  }
  void addMatter(const ManifestMatter& m) { manifest_.addMatter(m); }
  FileSink putter() {
    return {[this](std::string path, std::string bytes) { put(std::move(path), std::move(bytes)); },
            [this](std::string path, const EntryWriter& write) {
              putStreamed(std::move(path), write);
            }};
  }
  void finish(const ManifestScope& scope) {
    zip_.addStreamed(kManifestPath,
                     [&](const ByteSink& out) { manifest_.write(scope, generatedAt_, out); });
    zip_.finish();
  }

 private:
  ZipWriter zip_;
  std::string generatedAt_;
  ManifestStream manifest_;
};

// The folders an all-matters bundle has given out, each kept as 16 bytes of its SHA-256 digest
// rather than as its name.
class FolderSet {
 public:
  bool insert(const std::string& folder) {
    const std::string digest = sha256Hex(folder).substr(0, 32);
    return seen_
        .insert(Key{std::stoull(digest.substr(0, 16), nullptr, 16),
                    std::stoull(digest.substr(16), nullptr, 16)})
        .second;
  }

 private:
  struct Key {
    std::uint64_t a;
    std::uint64_t b;
    bool operator==(const Key&) const = default;
  };
  struct Hash {
    std::size_t operator()(const Key& k) const { return static_cast<std::size_t>(k.a); }
  };
  std::unordered_set<Key, Hash> seen_;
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

BundleTime bundleTimeAt(std::chrono::system_clock::time_point at, const std::string& localZone) {
  using namespace std::chrono;
  const std::int64_t ms = floor<milliseconds>(at).time_since_epoch().count();
  const std::string instant = formatInstant(ms);
  text::ZonedParts local;
  try {
    local = text::TimeZone(localZone).place(instant);
  } catch (const text::ZoneError&) {
    throw DeliverableError("the local time of writing cannot be read");
  }
  const text::YearMonthDay day = text::parseDate(local.date);
  // Zone offsets are whole minutes, so the seconds are the instant's own.
  const auto second = static_cast<int>(((ms / 1000) % 60 + 60) % 60);
  return {instant,
          {static_cast<int>(day.year), day.month, day.day, local.hour, local.minute, second}};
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

BlobReader::BlobReader(Whole whole, int) {
  if (!whole) return;
  holds_ = [whole](const std::string& key) { return whole(key).has_value(); };
  stream_ = [whole](const std::string& key, const ByteSink& sink) {
    std::optional<std::string> bytes = whole(key);
    if (!bytes) return false;
    sink(*bytes);
    return true;
  };
}

void forEachDeliverableFile(const Matter& matter, const Firm& firm, const BlobReader& readBlob,
                            std::string_view prefix, const PdfMakers& pdfs, const FileSink& put) {
  const std::string p(prefix);
  put.whole(p + "matter-file.pdf", pdfs.matterFile(matter, firm));
  put.whole(p + "transcript.pdf", pdfs.transcript(matter, firm));
  put.whole(p + "transcript.txt", bundleTranscriptText(matter));
  put.whole(p + "matter.json", dumpJson(toJson(matter)));

  const std::vector<MatterDocument>& docs = matter.documents;
  auto present = [&](std::size_t i) { return readBlob.holds(docs[i].blobKey); };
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
    if (!present(i)) continue;
    // Of documents sharing the name, this first present one takes the place and the last
    // present one gives the bytes.
    std::size_t source = i;
    const std::vector<std::size_t>& same = sharing[names[i]];
    for (auto later = same.rbegin(); later != same.rend() && *later > i; ++later) {
      if (present(*later)) {
        source = *later;
        break;
      }
    }
    written.insert(names[i]);
    const std::string& key = docs[source].blobKey;
    put.streamed(p + "documents/" + names[i], [&](const ByteSink& sink) {
      // Removed between the look and the read (another process cannot remove one; this is a
      // guard): the entry is then empty rather than a failure of the whole bundle.
      readBlob.stream(key, sink);
    });
  }
}

FileSet deliverableFiles(const Matter& matter, const Firm& firm, const BlobReader& readBlob,
                         std::string_view prefix, const PdfMakers& pdfs) {
  FileSet files;
  forEachDeliverableFile(
      matter, firm, readBlob, prefix, pdfs,
      {[&](std::string path, std::string bytes) { files.put(std::move(path), std::move(bytes)); },
       [&](std::string path, const EntryWriter& write) {
         std::string bytes;
         write([&](std::string_view piece) { bytes.append(piece); });
         files.put(std::move(path), std::move(bytes));
       }});
  return files;
}

std::string buildManifest(const std::vector<ManifestFile>& files, const ManifestScope& scope,
                          std::string_view generatedAt) {
  Json firm = Json::object();
  firm["id"] = scope.firm.id;
  firm["name"] = scope.firm.name;
  // The firm key only: the signing secret never leaves the store.
  firm["intake_line"] =
      scope.firm.intakeLine ? Json(scope.firm.intakeLine->firmKey) : Json(nullptr);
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

namespace {

void putAuditLines(const AuditLines& audit, const FileSink& put) {
  if (!audit) return;
  std::string lines = audit();
  if (!lines.empty()) put.whole("audit.jsonl", std::move(lines));
}

}  // namespace

void writeMatterBundle(const Matter& matter, const Firm& firm, const BlobReader& readBlob,
                       const BundleTime& time, const PdfMakers& pdfs, const ByteSink& sink,
                       const AuditLines& audit) {
  const ManifestScope scope{"matter", firm, {}, matter.synthetic};
  BundleStream bundle(sink, time);
  bundle.addMatter(manifestEntry(matter));
  forEachDeliverableFile(matter, firm, readBlob, "", pdfs, bundle.putter());
  putAuditLines(audit, bundle.putter());
  bundle.finish(scope);
}

AllMattersWritten writeAllMattersBundle(const MatterSource& next, const Firm& firm,
                                        const BlobReader& readBlob, const BundleTime& time,
                                        const PdfMakers& pdfs, const ByteSink& sink,
                                        const AuditLines& audit) {
  ManifestScope scope{"firm", firm, {}, firm.synthetic};
  BundleStream bundle(sink, time);
  AllMattersWritten count;
  // Each matter's files go in a folder of its own: a second matter with the same folder would
  // mix its files with the first one's while the manifest still listed both, so it fails the
  // export.
  FolderSet folders;
  while (std::optional<Matter> m = next()) {
    ++count.seen;
    if (m->firmId != firm.id) continue;
    ++count.held;
    const std::string folder = matterFolderName(*m);
    if (!folders.insert(folder))
      throw DeliverableError("two matters would share the folder \"" + folder + "\" in the bundle");
    bundle.addMatter(manifestEntry(*m));
    forEachDeliverableFile(*m, firm, readBlob, "matters/" + folder + "/", pdfs, bundle.putter());
  }
  putAuditLines(audit, bundle.putter());
  bundle.finish(scope);
  return count;
}

std::string buildMatterBundle(const Matter& matter, const Firm& firm, const BlobReader& readBlob,
                              const BundleTime& time, const PdfMakers& pdfs) {
  return collected(
      [&](const ByteSink& sink) { writeMatterBundle(matter, firm, readBlob, time, pdfs, sink); });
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
  return collected(
      [&](const ByteSink& sink) { writeAllMattersBundle(next, firm, readBlob, time, pdfs, sink); });
}

}  // namespace ordovan::deliverables
