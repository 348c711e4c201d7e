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
// A real manifest lists a few lines per file; anything this large is not one.
constexpr std::uint64_t kMaxManifestBytes = 64ull << 20;

struct Listed {
  std::string path;
  std::uint64_t bytes = 0;
  std::string sha256;
};

// The manifest's `files`, or a description of why they cannot be read.
std::variant<std::vector<Listed>, std::string> listedFiles(const std::string& text) {
  const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded()) return std::string("manifest.json is not valid JSON");
  if (!j.is_object() || !j.contains("files") || !j["files"].is_array())
    return std::string("manifest.json has no list of files");
  std::vector<Listed> out;
  for (const auto& f : j["files"]) {
    if (!f.is_object() || !f.contains("path") || !f["path"].is_string() || !f.contains("bytes") ||
        !f["bytes"].is_number_unsigned() || !f.contains("sha256") || !f["sha256"].is_string())
      return "manifest.json has a malformed file item (item " + std::to_string(out.size() + 1) + ")";
    std::string digest = f["sha256"].get<std::string>();
    std::transform(digest.begin(), digest.end(), digest.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    out.push_back({f["path"].get<std::string>(), f["bytes"].get<std::uint64_t>(), std::move(digest)});
  }
  return out;
}

FileCheck checkEntry(std::string_view archive, const ZipEntryInfo& entry, const Listed& listed) {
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
    case FileVerdict::ok: return "ok";
    case FileVerdict::changed: return "changed";
    case FileVerdict::corrupt: return "corrupt";
    case FileVerdict::missing: return "missing";
    case FileVerdict::extra: return "extra";
  }
  return "?";
}

bool BundleCheck::intact() const {
  return problem.empty() && std::all_of(files.begin(), files.end(), [](const FileCheck& f) {
           return f.verdict == FileVerdict::ok;
         });
}

BundleCheck verifyBundle(std::string_view archive) {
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
      result.files.push_back({l.path, FileVerdict::changed, "listed more than once in the manifest"});
      continue;
    }
    if (l.path == kManifestPath) {
      result.files.push_back({l.path, FileVerdict::changed, "the manifest cannot list itself"});
      continue;
    }
    auto it = byName.find(l.path);
    if (it == byName.end()) {
      result.files.push_back({l.path, FileVerdict::missing, "listed in the manifest, not in the archive"});
      continue;
    }
    used.insert(it->second);
    result.files.push_back(checkEntry(archive, *it->second, l));
  }
  for (const ZipEntryInfo& e : entries) {
    if (used.count(&e)) continue;
    result.files.push_back({e.name, FileVerdict::extra,
                            byName[e.name] == &e ? "not listed in the manifest"
                                                 : "a second entry of the same name"});
  }
  return result;
}

}  // namespace ordovan::deliverables
