// The two export operations' shared steps: build a bundle from the workspace's records, save it
// into the deliverables folder (matter bundles in a subfolder of their own), and the timeline
// entry and messages that record an export. The controller and the CLI both run exports with them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "deliverables/bundle.hpp"
#include "deliverables/save.hpp"
#include "records/records.hpp"

namespace ordovan::app {

// Builds the matter bundle of `matter` (PDFs dated `nowMs`) and saves it as
// "<no> <title head> — matter bundle.zip" in the subfolder <no>. Returns the saved path.
// Throws (deliverables::DeliverableError and the builders' errors) when anything fails; then
// nothing is saved.
std::string saveMatterBundle(const Matter& matter, const Firm& firm,
                             const deliverables::BlobReader& readBlob,
                             const deliverables::SaveServices& services, std::int64_t nowMs);

// Builds the all-matters bundle of `matters` (only the firm's own go in) and saves it as
// "<firm name> — all matters.zip" directly in the deliverables folder. Returns the saved path.
std::string saveAllMattersBundle(const std::vector<Matter>& matters, const Firm& firm,
                                 const deliverables::BlobReader& readBlob,
                                 const deliverables::SaveServices& services, std::int64_t nowMs);

// The matter with the export recorded: a timeline entry "<id>-x<ms>" of kind "export" titled
// "Matter bundle exported" (the id moved on a millisecond while the matter already holds it),
// and `updatedAt` set to `at`.
Matter withExportRecorded(Matter matter, std::int64_t ms, const std::string& at);

// "Saved <file name>", the file name being the last "/"-separated piece of `path`.
std::string savedToast(std::string_view path);
// "Exported <n> matters", "Exported 1 matter".
std::string exportedToast(std::size_t n);

}  // namespace ordovan::app
