// `ordovan store`: the firm's shared PostgreSQL store. `check` connects (to the address given,
// else --store, $ORDOVAN_STORE or the one chosen in Settings) and says what it found; `password
// ADDRESS` keeps the password read from standard input sealed on this computer; `migrate --to
// ADDRESS` copies this computer's firm workspace into an empty database and checks the copy, and
// `migrate --from ADDRESS` brings a database's firm workspace back into this computer's file;
// `upgrade` brings an older store up to this version's schema.
#include <unistd.h>

#include <iostream>
#include <string>

#include "app/store_migration.hpp"
#include "app/store_settings.hpp"
#include "app/workspace_service.hpp"
#include "cli/command_environment.hpp"
#include "cli/commands.hpp"
#include "cli/secret_input.hpp"
#include "cli/workspace_access.hpp"
#include "workspace/backup.hpp"
#include "workspace/postgres_address.hpp"
#include "workspace/secret_vault.hpp"
#include "workspace/store_choice.hpp"
#include "workspace/store_copy.hpp"

namespace ordovan::cli {
namespace {

std::string addressFrom(const Args& args, const workspace::Locations& where, const char* verb) {
  if (!args.positional.empty()) return args.positional.front();
  if (auto chosen = workspace::chosenFirmStore(where).address) return *chosen;
  throw UsageError(std::string("store ") + verb +
                   " needs an address (or --store, $ORDOVAN_STORE, or one chosen in Settings)");
}

// The test Settings' "Test connection" runs: it says what it found and changes nothing, so an
// empty database stays empty for `store migrate` and an older store is not upgraded under the
// desks that still use it.
int check(const Args& args, const GlobalOptions& global) {
  const workspace::Locations where = locationsFor(global);
  const std::string address = addressFrom(args, where, "check");
  Json found;
  try {
    found = app::testStore(where, address, std::nullopt);
  } catch (const app::StoreChoiceError& e) {
    throw CommandError(e.what());
  }
  if (!found.at("ok").get<bool>()) throw CommandError(found.at("message").get<std::string>());
  std::cout << found.at("message").get<std::string>() << "\n";
  return 0;
}

// Upgrades the shared store's schema, which nothing else does without asking: the workstations
// still on the older version can no longer open it afterwards.
int upgrade(const Args& args, const GlobalOptions& global) {
  workspace::Locations where = locationsFor(global);
  where.firmStore = addressFrom(args, where, "upgrade");
  Json done;
  try {
    done = app::upgradeFirmStore(where);
  } catch (const app::StoreChoiceError& e) {
    throw CommandError(e.what());
  }
  std::cout << done.at("message").get<std::string>() << "\n";
  return 0;
}

int password(const Args& args, const GlobalOptions& global) {
  const workspace::Locations where = locationsFor(global);
  const std::string address = addressFrom(args, where, "password");
  // Read from standard input only: a password on the command line is visible to every process.
  const std::string secret = readSecret("Password for " + address + ": ", true, SecretPipe::line);
  try {
    workspace::ensurePrivateDir(where.configDir);
    auto vault = workspace::makePlatformVault(where.configDir);
    workspace::saveStorePassword(where.configDir, *vault, address, secret);
  } catch (const std::runtime_error& e) {
    throw CommandError(e.what());
  }
  std::cout << (secret.empty() ? "Forgot the password of " : "Saved the password of ")
            << workspace::parseStoreAddress(address).shown << ".\n";
  return 0;
}

int migrate(const Args& args, const GlobalOptions& global) {
  const auto target = args.value("to");
  const auto source = args.value("from");
  if ((target && target->empty()) || (source && source->empty()) || !target == !source)
    throw UsageError("store migrate needs --to ADDRESS or --from ADDRESS");
  const workspace::Locations local = locationsFor(global);
  const app::Environment env = commandEnvironment(global);
  const bool tty = ::isatty(STDERR_FILENO) != 0;
  const auto progress = [&](std::int64_t done, std::int64_t total) {
    if (tty) std::cerr << "\rCopying matters: " << done << " of " << total << std::flush;
  };
  app::service::MigrationDone done;
  try {
    done = target ? app::service::migrateToShared(env, local, *target, progress)
                  : app::service::migrateFromShared(env, local, *source, progress);
    if (tty) std::cerr << "\n";
  } catch (const workspace::TargetNotEmptyError& e) {
    if (tty) std::cerr << "\n";
    throw CommandError(std::string(e.what()) +
                       " Back it up (ordovan backup) and move the file aside first.");
  } catch (const app::OperationError& e) {
    if (tty) std::cerr << "\n";
    throw CommandError(e.what());
  } catch (const workspace::StoreError& e) {
    if (tty) std::cerr << "\n";
    throw CommandError(e.what());
  }
  std::cout << "Copied " << done.copied.matters << " matters, " << done.copied.blobs
            << " files and " << done.copied.meta << " settings from " << done.from << " to "
            << done.to << "; every count and the SHA-256 digest " << done.copied.digest
            << " match.\n"
            << done.choice << "\n";
  if (done.keptFile)
    std::cout << "This computer's file is kept read-only as " << done.keptFile->string()
              << "; point the other workstations at the database in Settings (Firm store), or "
                 "with --store or ORDOVAN_STORE.\n";
  else
    std::cout << done.from << " is left as it was.\n";
  return 0;
}

}  // namespace

int cmdStore(const CommandArgs& argv, const GlobalOptions& global) {
  const Args args = parseArgs(argv, {"to", "from"}, {});
  if (args.positional.empty()) throw UsageError("store needs check, upgrade, password or migrate");
  const std::string verb = args.positional.front();
  Args rest = args;
  rest.positional.erase(rest.positional.begin());
  if (verb == "check") return check(rest, global);
  if (verb == "upgrade") return upgrade(rest, global);
  if (verb == "password") return password(rest, global);
  if (verb == "migrate") return migrate(rest, global);
  throw UsageError("unknown store command '" + verb + "' (check, upgrade, password or migrate)");
}

}  // namespace ordovan::cli
