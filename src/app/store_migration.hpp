// Moving the firm workspace between this computer's file and a shared PostgreSQL database, for
// `ordovan store migrate`. Each move leaves this workstation opening the store it moved to (the
// choice saved as Settings saves it), so that no desk goes on writing to the side it left: after
// a move to the database the file is kept, read-only, as "<file>.migrated-<instant>".
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "app/environment.hpp"
#include "workspace/data_dir.hpp"
#include "workspace/store_copy.hpp"

namespace ordovan::app::service {

using MigrationProgress = std::function<void(std::int64_t done, std::int64_t total)>;

struct MigrationDone {
  std::string from;  // locations as messages show them
  std::string to;
  workspace::CopyReport copied;
  std::optional<std::filesystem::path> keptFile;  // the file set aside after a move away
  std::string choice;                             // what was saved, as Settings says it
};

// This computer's firm workspace copied into the empty database at `address` and checked; then
// the choice saved and the file (with its journals) renamed and made read-only. Throws
// workspace::StoreError (nothing saved or renamed) when the copy fails, OperationError(notFound)
// when this computer holds no firm workspace file.
MigrationDone migrateToShared(const Environment& env, const workspace::Locations& where,
                              const std::string& address, const MigrationProgress& progress = {});

// The firm workspace of the database at `address` brought back into this computer's file (which
// must hold no matter and no file) as a checked backup is restored, the database left as it
// was; then the choice saved as "this computer". Throws workspace::StoreError,
// workspace::TargetNotEmptyError, or OperationError(notFound) for a database without one.
MigrationDone migrateFromShared(const Environment& env, const workspace::Locations& where,
                                const std::string& address, const MigrationProgress& progress = {});

}  // namespace ordovan::app::service
