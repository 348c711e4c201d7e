// The first opening of the firm workspace from a shared store that is still an empty database,
// while this computer's file holds the firm's matters: rather than open an empty firm (and make
// the store there, after which no copy is taken), the page is offered to copy this computer's
// matters into it, through the same copy and check as `ordovan store migrate`.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "app/environment.hpp"
#include "workspace/data_dir.hpp"
#include "workspace/secret_vault.hpp"
#include "workspace/store_copy.hpp"

namespace ordovan::app {

struct CopyOffer {
  std::string to;    // the shared database's address as messages show it (no password)
  std::string from;  // this computer's file
  std::int64_t matters = 0;
};

// The offer for the firm store chosen for `where`, or none: no shared store is chosen, it is not
// an empty database (or cannot be reached: the opening then says why), or this computer holds no
// matter to copy. Writes nothing anywhere.
std::optional<CopyOffer> copyOfferFor(const workspace::Locations& where,
                                      const workspace::VaultMaker& vault);

// Moves this computer's firm workspace into the empty shared store chosen for `where` as `ordovan
// store migrate --to` does (service::migrateToShared: the copy checked, the file then kept
// read-only aside); `progress` hears how many matters of how many are copied. Answers the
// message: "Copied 12 matters, 3 files and 9 settings from … to …; every count and the SHA-256
// digest … match. This computer's file is kept, read-only, as …". Throws StoreError, having
// kept nothing in the shared store, when the copy cannot be made or does not match.
struct CopiedToStore {
  std::int64_t matters = 0;
  std::string message;
};
CopiedToStore copyToChosenStore(
    const Environment& env, const workspace::Locations& where,
    const std::function<void(std::int64_t done, std::int64_t total)>& progress);

}  // namespace ordovan::app
