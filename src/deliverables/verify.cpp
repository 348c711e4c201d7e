#include "deliverables/verify.hpp"

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <variant>

#include "deliverables/sha256.hpp"
#include "deliverables/zip.hpp"

namespace ordovan::deliverables {
namespace {

constexpr std::string_view kManifestPath = "manifest.json";
// A real manifest lists a few lines per file (under 200 bytes): this admits well over a million
// files, and a manifest this large is read as it is parsed, never held as a document.
constexpr std::uint64_t kMaxManifestBytes = 256ull << 20;

struct Listed {
  std::string path;
  std::uint64_t bytes = 0;
  std::string sha256;
};

// Reads the manifest's `files` as the parser goes, never building the document: a manifest
// lists every file of the bundle, and its own size is all the memory a check should need.
// Duplicate keys count as their last occurrence, as a parsed document would have them.
class ListedFilesReader : public nlohmann::json_sax<nlohmann::json> {
 public:
  // The listed files, or why they cannot be read.
  std::variant<std::vector<Listed>, std::string> result(bool parsed) const {
    if (!parsed) return std::string("manifest.json is not valid JSON");
    if (!topIsObject_ || !filesIsArray_) return std::string("manifest.json has no list of files");
    if (malformed_ != 0)
      return "manifest.json has a malformed file item (item " + std::to_string(malformed_) + ")";
    return files_;
  }

  bool null() override { return value(Kind::other); }
  bool boolean(bool) override { return value(Kind::other); }
  bool number_integer(number_integer_t) override { return value(Kind::other); }
  bool number_unsigned(number_unsigned_t v) override {
    number_ = v;
    return value(Kind::unsignedNumber);
  }
  bool number_float(number_float_t, const string_t&) override { return value(Kind::other); }
  bool string(string_t& v) override {
    text_ = std::move(v);
    return value(Kind::text);
  }
  bool binary(binary_t&) override { return value(Kind::other); }
  bool start_object(std::size_t) override { return open(true); }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(false); }
  bool end_array() override { return close(); }
  bool key(string_t& k) override {
    if (depth_ == 1) topKey_ = std::move(k);
    if (depth_ == 3 && inFiles_) itemKey_ = std::move(k);
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

 private:
  enum class Kind { text, unsignedNumber, other };

  // A scalar, or (through open) the start of a container, at the current depth.
  bool value(Kind kind) {
    if (depth_ == 1 && topKey_ == "files") filesIsArray_ = false;
    if (depth_ == 2 && inFiles_) itemDone(false);
    if (depth_ == 3 && inFiles_) {
      if (itemKey_ == "path") pathOk_ = kind == Kind::text, item_.path = text_;
      if (itemKey_ == "bytes") bytesOk_ = kind == Kind::unsignedNumber, item_.bytes = number_;
      if (itemKey_ == "sha256") digestOk_ = kind == Kind::text, item_.sha256 = text_;
    }
    return true;
  }
  bool open(bool object) {
    if (depth_ == 0) topIsObject_ = object;
    if (depth_ == 1 && topKey_ == "files") {
      // A later "files" replaces an earlier one.
      filesIsArray_ = !object;
      inFiles_ = !object;
      files_.clear();
      items_ = 0;
      malformed_ = 0;
    } else if (depth_ == 2 && inFiles_) {
      itemIsObject_ = object;
      if (!object) itemDone(false);
      item_ = {};
      pathOk_ = bytesOk_ = digestOk_ = false;
      itemKey_.clear();
    } else if (depth_ == 3 && inFiles_) {
      value(Kind::other);
    }
    ++depth_;
    return true;
  }
  bool close() {
    --depth_;
    if (depth_ == 2 && inFiles_ && itemIsObject_) itemDone(pathOk_ && bytesOk_ && digestOk_);
    if (depth_ == 1) inFiles_ = false;
    return true;
  }
  void itemDone(bool ok) {
    ++items_;
    if (malformed_ != 0) return;
    if (!ok) {
      malformed_ = items_;
      files_.clear();
      return;
    }
    std::transform(item_.sha256.begin(), item_.sha256.end(), item_.sha256.begin(), [](char c) {
      return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    files_.push_back(std::move(item_));
  }

  int depth_ = 0;
  bool topIsObject_ = false;
  bool filesIsArray_ = false;
  bool inFiles_ = false;
  std::string topKey_;
  std::string itemKey_;
  std::string text_;
  std::uint64_t number_ = 0;
  Listed item_;
  bool itemIsObject_ = false;
  bool pathOk_ = false, bytesOk_ = false, digestOk_ = false;
  std::size_t items_ = 0;
  std::size_t malformed_ = 0;  // 1-based; 0 while every item so far is well formed
  std::vector<Listed> files_;
};

// The manifest's `files`, or a description of why they cannot be read.
std::variant<std::vector<Listed>, std::string> listedFiles(const std::string& text) {
  ListedFilesReader reader;
  const bool parsed = nlohmann::json::sax_parse(text, &reader);
  return reader.result(parsed);
}

FileCheck checkEntry(const ZipSource& archive, const ZipEntryInfo& entry, const Listed& listed) {
  Sha256 digest;
  std::uint64_t size = 0;
  try {
    readZipEntry(archive, entry, [&](std::string_view piece) {
      size += piece.size();
      digest.update(piece);
    });
  } catch (const ZipError& e) {
    return {listed.path, FileVerdict::corrupt, e.what()};
  }
  if (size != listed.bytes)
    return {listed.path, FileVerdict::changed,
            std::to_string(size) + " bytes, the manifest says " + std::to_string(listed.bytes)};
  if (digest.hexDigest() != listed.sha256)
    return {listed.path, FileVerdict::changed, "its SHA-256 differs from the manifest"};
  return {listed.path, FileVerdict::ok, ""};
}

}  // namespace

const char* verdictWord(FileVerdict v) {
  switch (v) {
    case FileVerdict::ok:
      return "ok";
    case FileVerdict::changed:
      return "changed";
    case FileVerdict::corrupt:
      return "corrupt";
    case FileVerdict::missing:
      return "missing";
    case FileVerdict::extra:
      return "extra";
  }
  return "?";
}

bool BundleCheck::intact() const {
  return problem.empty() && std::all_of(files.begin(), files.end(), [](const FileCheck& f) {
           return f.verdict == FileVerdict::ok;
         });
}

BundleCheck verifyBundle(std::string_view archive) {
  return verifyBundle(*zipBytes(archive));
}

BundleCheck verifyBundle(const ZipSource& archive) {
  BundleCheck result;
  std::vector<ZipEntryInfo> entries;
  try {
    entries = listZip(archive);
  } catch (const ZipError& e) {
    result.problem = e.what();
    return result;
  }

  const ZipEntryInfo* manifest = nullptr;
  for (const ZipEntryInfo& e : entries) {
    if (e.name != kManifestPath) continue;
    if (manifest != nullptr) {
      result.problem = "the archive holds manifest.json twice";
      return result;
    }
    manifest = &e;
  }
  if (manifest == nullptr) {
    result.problem = "the archive holds no manifest.json";
    return result;
  }
  if (manifest->size > kMaxManifestBytes) {
    result.problem = "manifest.json is too large to be a bundle manifest";
    return result;
  }
  std::vector<Listed> listed;
  try {
    auto files = listedFiles(readZipEntry(archive, *manifest));
    if (auto* why = std::get_if<std::string>(&files)) {
      result.problem = *why;
      return result;
    }
    listed = std::move(std::get<std::vector<Listed>>(files));
  } catch (const ZipError& e) {
    result.problem = e.what();
    return result;
  }

  // The first entry of each name answers for it; any later one of the same name is extra.
  std::map<std::string, const ZipEntryInfo*> byName;
  for (const ZipEntryInfo& e : entries) byName.try_emplace(e.name, &e);
  std::set<const ZipEntryInfo*> used{manifest};
  std::set<std::string> seen;
  for (const Listed& l : listed) {
    if (!seen.insert(l.path).second) {
      result.files.push_back(
          {l.path, FileVerdict::changed, "listed more than once in the manifest"});
      continue;
    }
    if (l.path == kManifestPath) {
      result.files.push_back({l.path, FileVerdict::changed, "the manifest cannot list itself"});
      continue;
    }
    auto it = byName.find(l.path);
    if (it == byName.end()) {
      result.files.push_back(
          {l.path, FileVerdict::missing, "listed in the manifest, not in the archive"});
      continue;
    }
    used.insert(it->second);
    result.files.push_back(checkEntry(archive, *it->second, l));
  }
  for (const ZipEntryInfo& e : entries) {
    if (used.count(&e)) continue;
    result.files.push_back(
        {e.name, FileVerdict::extra,
         byName[e.name] == &e ? "not listed in the manifest" : "a second entry of the same name"});
  }
  return result;
}

}  // namespace ordovan::deliverables
