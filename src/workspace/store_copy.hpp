// Moving a firm workspace from this computer's file into a shared PostgreSQL database: every
// matter (with the tables derived from it), every recording and document, and the metadata (the
// firm profile and the pull's cursor among them) are copied in one write transaction of the
// target, then both are read back and compared. The source is only read.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "workspace/store.hpp"

namespace ordovan::workspace {

struct CopyReport {
  std::int64_t matters = 0;
  std::int64_t blobs = 0;
  std::int64_t meta = 0;
  std::string digest;  // SHA-256 over every matter, blob and meta row in key order, hex
};

// Opens the firm store at `address` for a copy: refuses (StoreError) a database that holds any
// table already, before writing anything to it.
WorkspaceStore openEmptyFirmStore(std::string_view address, const Locations& where);

// The counts and digest of a store's contents, read in one read transaction.
CopyReport describeContents(const WorkspaceStore& store);

// Copies `from` into the empty `to` and checks that both now describe the same contents; throws
// StoreError when they differ (nothing is then kept in `to`) or when a write fails. `progress`
// hears how many matters of how many are copied. `beforeCheck` runs inside the copy's
// transaction once everything is written and before the comparison: it lets a test alter the
// copy as a faulty disk, server or driver would.
CopyReport copyWorkspace(
    const WorkspaceStore& from, WorkspaceStore& to,
    const std::function<void(std::int64_t done, std::int64_t total)>& progress = {},
    const std::function<void(WorkspaceStore& copy)>& beforeCheck = {});

}  // namespace ordovan::workspace
