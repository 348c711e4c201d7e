// A matter or all-matters bundle read back into an empty workspace, so that a bundle is also an
// import: every matter as its matter.json holds it (ids, numbers, timelines unchanged) and every
// document and recording the bundle carries, stored under the blob key its matter names.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "workspace/store.hpp"

namespace ordovan::app {

struct BundleImported {
  std::int64_t matters = 0;
  std::int64_t documents = 0;  // documents and recordings whose bytes the bundle held
  std::string firmName;        // the firm the bundle names, which the profile takes on
};

// Whether the bytes begin as a ZIP archive does.
bool looksLikeZip(std::string_view head);

// Checks the bundle against its manifest.json first (OperationError invalid, naming the first
// file that differs), then writes it into `to` in one transaction: refused (OperationError
// conflict) when `to` holds matters or files; the profile takes the bundle's firm id and name
// (the firm's matters are the ones an all-matters bundle holds), the rest of it as it was. Every
// stored matter and blob is compared with the bundle before the commit.
BundleImported importBundle(std::string_view archive, workspace::WorkspaceStore& to);

}  // namespace ordovan::app
