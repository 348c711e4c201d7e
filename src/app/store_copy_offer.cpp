/*
 * Decides whether this computer's matters can be offered to an empty shared store, and carries out
 * the copy once it is wanted. copyOfferFor only looks: it goes from the saved choice to the local
 * file to the database, and stops at the first answer that rules an offer out. copyToChosenStore
 * takes nothing from the offer; it reads the choice again, leaves the work to migrateToShared and
 * words the result.
 */
#include "app/store_copy_offer.hpp"

#include <filesystem>
#include <system_error>

#include "app/store_migration.hpp"
#include "workspace/store.hpp"
#include "workspace/store_choice.hpp"
#include "workspace/store_pages.hpp"

namespace ordovan::app {

std::optional<CopyOffer> copyOfferFor(const workspace::Locations& where,
                                      const workspace::VaultMaker& vault) {
  const workspace::StoreChoice chosen = workspace::chosenFirmStore(where);
  // The checks that need no connection come first, so a desk without a shared store or a local
  // file never waits for the database.
  if (!chosen.address) return std::nullopt;
  const std::filesystem::path file =
      where.dataDir / workspace::databaseFileName(workspace::Workspace::firm);
  std::error_code ec;
  // With the error code given, a path that cannot be examined counts as no file instead of
  // throwing.
  if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;
  CopyOffer offer;
  try {
    const std::unique_ptr<workspace::SecretVault> sealed = vault(where.configDir);
    const workspace::StoreFound found =
        workspace::probeFirmStore(*chosen.address, where.configDir, *sealed);
    // A store is there already, so the local file is not even opened.
    if (!found.empty) return std::nullopt;
    offer.to = found.location;
    const workspace::WorkspaceStore local =
        workspace::WorkspaceStore::openLocal(where, workspace::Workspace::firm, vault);
    offer.from = local.location();
    offer.matters = local.countSummaries(workspace::ListFilter{});
  } catch (const std::exception&) {
    return std::nullopt;  // the opening itself reports what is wrong with either store
  }
  // A local file without matters gives no offer.
  if (offer.matters == 0) return std::nullopt;
  return offer;
}

CopiedToStore copyToChosenStore(
    const Environment& env, const workspace::Locations& where,
    const std::function<void(std::int64_t done, std::int64_t total)>& progress) {
  // A choice changed since the offer was made decides where the copy goes.
  const workspace::StoreChoice chosen = workspace::chosenFirmStore(where);
  if (!chosen.address)
    throw workspace::StoreError("No shared firm store is chosen on this workstation.");
  // This also saves the choice and renames the local file, and it throws OperationError if that
  // file is no longer there.
  const service::MigrationDone done =
      service::migrateToShared(env, where, *chosen.address, progress);
  const workspace::CopyReport& copied = done.copied;
  std::string out = "Copied ";
  // Each count picks its own noun: 1, 3 and 9 give "1 matter, 3 files and 9 settings".
  out.append(std::to_string(copied.matters))
      .append(copied.matters == 1 ? " matter, " : " matters, ")
      .append(std::to_string(copied.blobs))
      .append(copied.blobs == 1 ? " file and " : " files and ")
      .append(std::to_string(copied.meta))
      .append(copied.meta == 1 ? " setting from " : " settings from ")
      .append(done.from)
      .append(" to ")
      .append(done.to)
      .append("; every count and the SHA-256 digest ")
      .append(copied.digest)
      .append(" match.");
  if (done.keptFile)
    out.append(" This computer's file is kept, read-only, as ")
        .append(done.keptFile->string())
        .append(".");
  return CopiedToStore{copied.matters, out};
}

}  // namespace ordovan::app
