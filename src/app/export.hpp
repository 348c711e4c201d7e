// The two export operations' shared steps: build a bundle from the workspace's records, save it
// into the deliverables folder (matter bundles in a subfolder of their own), and the timeline
// entry and messages that record an export. The controller and the CLI both run exports with them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "deliverables/bundle.hpp"
#include "deliverables/save.hpp"
#include "records/records.hpp"
#include "workspace/store.hpp"

namespace ordovan::app {

// Bundles are written straight into the file being saved, entry by entry (see
// deliverables::saveDeliverableStreamed): a failure leaves no file and an earlier one intact.

// Builds the matter bundle of `matter` (PDFs dated `nowMs`, its entries at that moment's time in
// `localZone`) and saves it as
// "<no> <title head> — matter bundle.zip" in the subfolder <no>. Returns the saved path.
// Throws (deliverables::DeliverableError and the builders' errors) when anything fails; then
// nothing is saved.
// `audit` gives the bundle's audit.jsonl (none: no such file).
std::string saveMatterBundle(const Matter& matter, const Firm& firm,
                             const deliverables::BlobReader& readBlob,
                             const deliverables::SaveServices& services, std::int64_t nowMs,
                             const std::string& localZone,
                             const deliverables::AuditLines& audit = {});

// A workspace's matters one at a time: their ids in bundle order a page at a time (the ids
// after `after`, from the first when it is empty; an empty page at the end), and a loader of one
// by id. An export holds one matter record and one page of ids at a time, never the whole
// workspace or a list as long as it.
struct MatterFeed {
  std::function<std::vector<std::string>(const std::string& after)> page;
  std::function<std::optional<Matter>(const std::string& id)> load;
};

// Runs its argument with the open store, under whatever lock the caller keeps around it.
using StoreAccess = std::function<void(const std::function<void(workspace::WorkspaceStore&)>&)>;
// The store's matters ascending by id (the order of WorkspaceStore::matters), read from the id
// index a page at a time and then loaded one by one by id.
MatterFeed storeMatterFeed(const StoreAccess& access);
// The store's blobs for a bundle: each document read a piece at a time, each piece under its
// own access, so that a long export never holds the store for a whole recording.
deliverables::BlobReader storeBlobReader(const StoreAccess& access);

struct AllMattersSaved {
  std::string path;
  deliverables::AllMattersWritten written;
};

// Builds the all-matters bundle of the feed's matters (only the firm's own go in) and saves it
// as "<firm name> — all matters.zip" directly in the deliverables folder. `accept` sees what went
// in before the file is put in place; whatever it throws abandons the save.
AllMattersSaved saveAllMattersBundle(
    const MatterFeed& feed, const Firm& firm, const deliverables::BlobReader& readBlob,
    const deliverables::SaveServices& services, std::int64_t nowMs, const std::string& localZone,
    const std::function<void(const deliverables::AllMattersWritten&)>& accept = {},
    const deliverables::AuditLines& audit = {});

// The matter with the export recorded: a timeline entry "<id>-x<ms>" of kind "export" titled
// "Matter bundle exported" (the id moved on a millisecond while the matter already holds it),
// and `updatedAt` set to `at`.
Matter withExportRecorded(Matter matter, std::int64_t ms, const std::string& at,
                          const std::optional<std::string>& by = std::nullopt);

// "Saved <file name>", the file name being the last "/"-separated piece of `path`.
std::string savedToast(std::string_view path);
// "Exported <n> matters", "Exported 1 matter".
std::string exportedToast(std::size_t n);

}  // namespace ordovan::app
