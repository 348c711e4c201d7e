#include "app/bundle_import.hpp"

#include <map>
#include <utility>
#include <vector>

#include "app/workspace_service.hpp"
#include "deliverables/bundle_names.hpp"
#include "deliverables/sha256.hpp"
#include "deliverables/verify.hpp"
#include "deliverables/zip.hpp"
#include "records/json.hpp"
#include "records/tables.hpp"
#include "workspace/store_copy.hpp"

namespace ordovan::app {
namespace {

[[noreturn]] void refuse(const std::string& why) {
  throw OperationError(OperationError::Kind::invalid, why);
}

struct Entries {
  std::string_view archive;
  std::map<std::string, deliverables::ZipEntryInfo> byName;
  std::map<std::string, std::string> digests;  // path -> sha256, from the manifest

  const deliverables::ZipEntryInfo* find(const std::string& name) const {
    const auto it = byName.find(name);
    return it == byName.end() ? nullptr : &it->second;
  }
  std::string read(const std::string& name) const {
    const auto* e = find(name);
    if (e == nullptr) refuse("The bundle has no " + name + ".");
    return deliverables::readZipEntry(archive, *e);
  }
};

// A document's bytes, which the bundle holds under its cleaned name; of several documents
// sharing that name the bundle keeps one entry, the last one's.
struct Document {
  MatterDocument doc;
  std::string path;
};

std::vector<Document> documentsHeld(const Matter& m, const std::string& prefix,
                                    const Entries& entries) {
  std::map<std::string, std::size_t> last;
  for (std::size_t i = 0; i < m.documents.size(); ++i)
    last[deliverables::cleanFileName(m.documents[i].name)] = i;
  std::vector<Document> out;
  for (const auto& [name, i] : last) {
    const std::string path = prefix + "documents/" + name;
    if (entries.find(path) != nullptr) out.push_back({m.documents[i], path});
  }
  return out;
}

}  // namespace

bool looksLikeZip(std::string_view head) {
  return head.substr(0, 4) == std::string_view("PK\x03\x04", 4);
}

BundleImported importBundle(std::string_view archive, workspace::WorkspaceStore& to) {
  const deliverables::BundleCheck check = deliverables::verifyBundle(archive);
  if (!check.problem.empty()) refuse("The bundle cannot be read: " + check.problem);
  for (const deliverables::FileCheck& f : check.files)
    if (f.verdict != deliverables::FileVerdict::ok)
      refuse("The bundle does not match its manifest.json: " + f.path + " is " +
             deliverables::verdictWord(f.verdict) +
             (f.detail.empty() ? "" : " (" + f.detail + ")") + "; nothing was imported.");

  Entries entries{archive, {}, {}};
  for (deliverables::ZipEntryInfo& e : deliverables::listZip(archive))
    entries.byName.emplace(e.name, std::move(e));
  Json manifest;
  std::vector<std::pair<Matter, std::string>> matters;  // with their folder in the bundle
  try {
    manifest = parseJson(entries.read("manifest.json"));
    for (const Json& f : manifest.at("files"))
      entries.digests[f.at("path").get<std::string>()] = f.at("sha256").get<std::string>();
    const bool firm = manifest.at("scope").get<std::string>() == "firm";
    for (const Json& listed : manifest.at("matters")) {
      std::string prefix;
      if (firm) {
        Matter named;
        named.no = listed.at("no").get<std::string>();
        prefix = "matters/" + deliverables::matterFolderName(named) + "/";
      }
      Matter m = fromJson<Matter>(parseJson(entries.read(prefix + "matter.json")));
      if (m.id != listed.at("id").get<std::string>())
        refuse("The bundle's " + prefix + "matter.json is not the matter its manifest lists.");
      matters.emplace_back(std::move(m), std::move(prefix));
    }
  } catch (const JsonError& e) {
    refuse(std::string("The bundle's records cannot be read: ") + e.what());
  } catch (const Json::exception& e) {
    refuse(std::string("The bundle's manifest.json cannot be read: ") + e.what());
  }
  const Json& firm = manifest.at("firm");

  BundleImported done;
  done.firmName = firm.value("name", std::string());
  to.transact([&] {
    const workspace::CopyReport held = workspace::describeContents(to);
    if (held.matters != 0 || held.blobs != 0)
      throw OperationError(OperationError::Kind::conflict,
                           "The " + std::string(workspace::workspaceName(to.workspace())) +
                               " workspace in " + to.location() + " is not empty (" +
                               std::to_string(held.matters) + " matters, " +
                               std::to_string(held.blobs) +
                               " files): a bundle is imported only into an empty workspace.");
    Firm profile = to.loadFirmProfile().value_or(defaultFirmProfile());
    profile.id = firm.value("id", profile.id);
    profile.name = done.firmName.empty() ? profile.name : done.firmName;
    profile.synthetic = manifest.value("synthetic", false);
    to.saveFirmProfile(profile);
    for (const auto& [m, prefix] : matters) {
      to.insertMatter(m);
      ++done.matters;
      for (const Document& d : documentsHeld(m, prefix, entries)) {
        const std::string bytes = entries.read(d.path);
        to.putBlob(
            d.doc.blobKey,
            workspace::BlobInfo{d.doc.type, d.doc.name, static_cast<std::int64_t>(d.doc.size), 0},
            std::string_view(bytes));
        // Read back before the commit: what is stored is what the manifest lists.
        std::string stored;
        to.readBlob(d.doc.blobKey, 0, std::nullopt,
                    [&](std::string_view piece) { stored.append(piece); });
        if (deliverables::sha256Hex(stored) != entries.digests[d.path])
          throw workspace::StoreError("The stored copy of " + d.path +
                                      " does not match the bundle; nothing was imported.");
        ++done.documents;
      }
      if (to.findMatter(m.id) != m)
        throw workspace::StoreError("The stored copy of " + prefix +
                                    "matter.json does not match the bundle; nothing was imported.");
    }
  });
  return done;
}

}  // namespace ordovan::app
