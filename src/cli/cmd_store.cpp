// `ordovan store`: the firm's shared PostgreSQL store. `check` connects (to the address given,
// else --store, $ORDOVAN_STORE or the one chosen in Settings) and says what it found; `password
// ADDRESS` keeps the password read from standard input sealed on this computer; `migrate --to
// ADDRESS` copies this computer's firm workspace into an empty database and checks the copy;
// `upgrade` brings an older store up to this version's schema.
#include <unistd.h>

#include <iostream>
#include <string>

#include "app/store_settings.hpp"
#include "cli/commands.hpp"
#include "cli/secret_input.hpp"
#include "cli/workspace_access.hpp"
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
  if (!target || target->empty()) throw UsageError("store migrate needs --to ADDRESS");
  const workspace::Locations local = locationsFor(global);
  const bool tty = ::isatty(STDERR_FILENO) != 0;
  try {
    const workspace::WorkspaceStore from =
        workspace::WorkspaceStore::openLocal(local, workspace::Workspace::firm);
    workspace::WorkspaceStore to = workspace::openEmptyFirmStore(*target, local);
    const workspace::CopyReport copied =
        workspace::copyWorkspace(from, to, [&](std::int64_t done, std::int64_t total) {
          if (tty) std::cerr << "\rCopying matters: " << done << " of " << total << std::flush;
        });
    if (tty) std::cerr << "\n";
    std::cout << "Copied " << copied.matters << " matters, " << copied.blobs << " files and "
              << copied.meta << " settings from " << from.location() << " to " << to.location()
              << "; every count and the SHA-256 digest " << copied.digest << " match.\n"
              << "Point each workstation at it in Settings (Firm store), or with --store or "
                 "ORDOVAN_STORE; "
              << from.location() << " is left as it was.\n";
  } catch (const workspace::StoreError& e) {
    if (tty) std::cerr << "\n";
    throw CommandError(e.what());
  }
  return 0;
}

}  // namespace

int cmdStore(const CommandArgs& argv, const GlobalOptions& global) {
  const Args args = parseArgs(argv, {"to"}, {});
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
