// The matter bundle and the all-matters bundle: the file set of each matter (its two PDFs, the
// plain-text transcript, the record as JSON, its stored documents), the manifest of sizes and
// SHA-256 digests, and the ZIP that carries them. Written to a sink entry by entry: a document
// goes in piece by piece as it is read, and what is kept for the end (the central directory,
// the manifest's lists) is set aside outside memory, so memory stays flat however many matters
// and however large the documents. Nothing is saved here.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "deliverables/zip.hpp"
#include "records/records.hpp"

namespace ordovan::deliverables {

// The documents stored in the open workspace, by blob key: whether one is stored, and its bytes
// handed over piece by piece, so that a bundle never holds a large document whole. Made from a
// pair of those two, or (for small documents, tests) from a function that gives a blob's bytes
// whole or nothing.
class BlobReader {
 public:
  using Holds = std::function<bool(const std::string& blobKey)>;
  // Hands the blob's bytes to the sink; false, handing nothing, when none is stored.
  using Stream = std::function<bool(const std::string& blobKey, const ByteSink& sink)>;
  using Whole = std::function<std::optional<std::string>(const std::string& blobKey)>;

  BlobReader() = default;
  BlobReader(std::nullptr_t) {}
  BlobReader(Holds holds, Stream stream) : holds_(std::move(holds)), stream_(std::move(stream)) {}
  template <typename F, typename = std::enable_if_t<std::is_invocable_r_v<
                            std::optional<std::string>, F&, const std::string&>>>
  BlobReader(F whole) : BlobReader(Whole(std::move(whole)), 0) {}

  explicit operator bool() const { return static_cast<bool>(stream_); }
  bool holds(const std::string& blobKey) const { return stream_ && holds_(blobKey); }
  bool stream(const std::string& blobKey, const ByteSink& sink) const {
    return stream_ && stream_(blobKey, sink);
  }

 private:
  BlobReader(Whole whole, int);
  Holds holds_;
  Stream stream_;
};

// Builders of the two PDFs of a matter. The standard ones are the product's own documents,
// dated `now` (ISO 8601 UTC); tests and benchmarks may put stand-ins in their place.
using PdfBuilder = std::function<std::string(const Matter&, const Firm&)>;
struct PdfMakers {
  PdfBuilder matterFile;
  PdfBuilder transcript;
};
PdfMakers standardPdfMakers(std::string now);

// The moment a bundle is written, in the two forms it is recorded in: the manifest's
// `generated_at` (UTC) and the entries' modification time (the computer's local time).
struct BundleTime {
  std::string generatedAt;  // ISO 8601 UTC with milliseconds and a trailing Z
  LocalDateTime local;
};
// Reads the local time of `at` in `localZone`, the computer's IANA zone.
BundleTime bundleTimeAt(std::chrono::system_clock::time_point at, const std::string& localZone);

// An ordered map from path to bytes: putting a path again replaces its bytes in its first place.
class FileSet {
 public:
  void put(std::string path, std::string bytes);
  const std::vector<ZipEntry>& entries() const { return entries_; }
  std::size_t size() const { return entries_.size(); }
  // Moves every file of `other` in, in its order, by the same rule as put.
  void merge(FileSet&& other);
  // Hands the entries over; the set is left empty.
  std::vector<ZipEntry> release();

 private:
  std::vector<ZipEntry> entries_;
  std::unordered_map<std::string, std::size_t> index_;
};

// The plain-text transcript of the bundle: every intake's lines, then "Powered by Tarrow".
std::string bundleTranscriptText(const Matter& matter);

// Receives a bundle's files one at a time, in bundle order, each path once: whole, or (a stored
// document) as a writer of its bytes to be run once.
struct FileSink {
  std::function<void(std::string path, std::string bytes)> whole;
  std::function<void(std::string path, const EntryWriter& write)> streamed;
};

// The files of one matter under `prefix` (empty in a matter bundle, "matters/<no>/" in the
// all-matters bundle), handed over one at a time with each document read only when its turn
// comes. A document whose blob is missing is left out; documents whose cleaned names agree give
// one file, in the place of the first of them present, with the bytes of the last.
void forEachDeliverableFile(const Matter& matter, const Firm& firm, const BlobReader& readBlob,
                            std::string_view prefix, const PdfMakers& pdfs, const FileSink& put);
// The same files collected in one set.
FileSet deliverableFiles(const Matter& matter, const Firm& firm, const BlobReader& readBlob,
                         std::string_view prefix, const PdfMakers& pdfs);

struct ManifestMatter {
  std::string id;
  std::string no;
  std::string title;
};
struct ManifestScope {
  std::string scope;  // "matter" or "firm"
  Firm firm;
  std::vector<ManifestMatter> matters;
  bool synthetic = false;
};

// What the manifest lists of one file.
struct ManifestFile {
  std::string path;
  std::uint64_t bytes = 0;
  std::string sha256;  // lower-case hex
};

// The bytes of manifest.json for `files` (which must not hold the manifest itself).
std::string buildManifest(const std::vector<ManifestFile>& files, const ManifestScope& scope,
                          std::string_view generatedAt);

// Gives the matters of an all-matters bundle one at a time, in bundle order; nothing once all
// have been given.
using MatterSource = std::function<std::optional<Matter>()>;

// What went into an all-matters bundle.
struct AllMattersWritten {
  std::size_t seen = 0;  // matters the source gave
  std::size_t held = 0;  // of them, the firm's own, which the bundle holds
};

// Write a bundle to `sink`, file by file. They throw like the builders below, usually after
// part of the bundle has gone to the sink: whoever keeps the bytes must drop them then.
// `audit` gives the lines of `audit.jsonl` (the audit trail of the bundle's matters, one entry a
// line), asked once the matters are written; a bundle without it, or given no lines, has no such
// file.
using AuditLines = std::function<std::string()>;
void writeMatterBundle(const Matter& matter, const Firm& firm, const BlobReader& readBlob,
                       const BundleTime& time, const PdfMakers& pdfs, const ByteSink& sink,
                       const AuditLines& audit = {});
AllMattersWritten writeAllMattersBundle(const MatterSource& next, const Firm& firm,
                                        const BlobReader& readBlob, const BundleTime& time,
                                        const PdfMakers& pdfs, const ByteSink& sink,
                                        const AuditLines& audit = {});

// Without `pdfs`, the standard PDFs dated at `time`. Throws (DeliverableError, ZipError, or the
// PDF builders' std::runtime_error) when any part cannot be built; nothing is half-made.
std::string buildMatterBundle(const Matter& matter, const Firm& firm, const BlobReader& readBlob,
                              const BundleTime& time);
std::string buildMatterBundle(const Matter& matter, const Firm& firm, const BlobReader& readBlob,
                              const BundleTime& time, const PdfMakers& pdfs);

// Only the matters whose firmId is the firm's id, in list order.
std::string buildAllMattersBundle(const std::vector<Matter>& matters, const Firm& firm,
                                  const BlobReader& readBlob, const BundleTime& time);
std::string buildAllMattersBundle(const std::vector<Matter>& matters, const Firm& firm,
                                  const BlobReader& readBlob, const BundleTime& time,
                                  const PdfMakers& pdfs);

}  // namespace ordovan::deliverables
