#include "app/store_settings.hpp"

#include "text/utf8_path.hpp"
#include "workspace/postgres_address.hpp"
#include "workspace/secret_vault.hpp"
#include "workspace/settings_store.hpp"
#include "workspace/store.hpp"
#include "workspace/store_choice.hpp"
#include "workspace/store_schema.hpp"

namespace ordovan::app {
namespace {

constexpr const char* kOverridden =
    "This workstation's firm store is set by --store or ORDOVAN_STORE, which come before the "
    "choice saved here.";

std::string sourceName(workspace::StoreSource s) {
  switch (s) {
    case workspace::StoreSource::option:
      return "option";
    case workspace::StoreSource::settings:
      return "settings";
    case workspace::StoreSource::computer:
      break;
  }
  return "computer";
}

std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// The address checked for what it is before any connection; the reason as the user reads it.
std::string readableAddress(const std::string& typed) {
  const std::string address = trimmed(typed);
  if (address.empty()) throw StoreChoiceError("Type the PostgreSQL address of the firm store.");
  try {
    workspace::parseStoreAddress(address);
  } catch (const workspace::StoreError& e) {
    throw StoreChoiceError(e.what());
  }
  return address;
}

std::shared_ptr<workspace::SecretVault> vaultOf(const workspace::Locations& where) {
  try {
    workspace::ensurePrivateDir(where.configDir);
  } catch (const std::runtime_error& e) {
    throw StoreChoiceError(e.what());
  }
  return workspace::makePlatformVault(where.configDir);
}

std::string describe(const workspace::StoreFound& found) {
  if (found.empty)
    return "Connected to " + found.location +
           ": an empty database. Ordovan makes its store there when the firm workspace is next "
           "opened.";
  std::string said = "Connected to " + found.location + ": an Ordovan store of " +
                     std::to_string(found.matters) + (found.matters == 1 ? " matter" : " matters") +
                     " at schema version " + std::to_string(found.version) + ".";
  if (found.version < workspace::schema::kVersion)
    said +=
        " An older version of Ordovan saved it: once every workstation runs this version, "
        "upgrade it with `ordovan store upgrade`, or in the window when it asks.";
  return said;
}

}  // namespace

Json storeChoiceView(const workspace::Locations& where) {
  const workspace::SettingsStore settings(where.settings());
  const std::string saved = settings.get(workspace::kStoreSettingKey).value_or("");
  const workspace::StoreChoice chosen = workspace::chosenFirmStore(where);
  Json j{{"address", saved},
         {"passwordSaved", !saved.empty() && workspace::hasStorePassword(where.configDir, saved)},
         {"inEffect", nullptr},
         {"source", sourceName(chosen.source)}};
  if (chosen.address) {
    try {
      j["inEffect"] = workspace::parseStoreAddress(*chosen.address).shown;
    } catch (const workspace::StoreError&) {
      j["inEffect"] = "(an address that cannot be read)";
    }
  }
  if (chosen.source == workspace::StoreSource::option) j["note"] = kOverridden;
  return j;
}

Json testStore(const workspace::Locations& where, const std::string& typed,
               const std::optional<std::string>& password) {
  const std::string address = readableAddress(typed);
  const auto vault = vaultOf(where);
  try {
    const workspace::StoreFound found =
        workspace::probeFirmStore(address, where.configDir, *vault, password);
    return Json{{"ok", true},
                {"empty", found.empty},
                {"matters", found.matters},
                {"version", found.version},
                {"location", found.location},
                {"message", describe(found)}};
  } catch (const workspace::StoreError& e) {
    return Json{{"ok", false}, {"message", e.what()}};
  }
}

Json saveStoreChoice(const workspace::Locations& where, const std::string& typed,
                     const std::optional<std::string>& password) {
  const workspace::SettingsStore settings(where.settings());
  std::string message;
  if (trimmed(typed).empty()) {
    if (!settings.remove(workspace::kStoreSettingKey))
      throw StoreChoiceError("Cannot write " + text::utf8FromPath(settings.file()));
    message = "Saved: the firm workspace opens from this computer the next time it is opened.";
  } else {
    const std::string address = readableAddress(typed);
    const auto vault = vaultOf(where);
    workspace::StoreFound found;
    try {
      found = workspace::probeFirmStore(address, where.configDir, *vault, password);
      if (password && !password->empty())
        workspace::saveStorePassword(where.configDir, *vault, address, *password);
    } catch (const workspace::StoreError& e) {
      throw StoreChoiceError(std::string(e.what()) + "\nNothing was saved.");
    }
    if (!settings.set(workspace::kStoreSettingKey, address))
      throw StoreChoiceError("Cannot write " + text::utf8FromPath(settings.file()));
    message = "Saved: the firm workspace opens from " + found.location +
              " the next time it is opened. " + describe(found);
  }
  if (where.firmStore) message += std::string(" ") + kOverridden;
  return Json{{"store", storeChoiceView(where)}, {"message", message}};
}

Json upgradeFirmStore(const workspace::Locations& where, const workspace::VaultMaker& vault) {
  const workspace::StoreChoice chosen = workspace::chosenFirmStore(where);
  if (!chosen.address)
    throw StoreChoiceError(
        "The firm workspace is kept on this computer: there is no shared store to upgrade.");
  workspace::StoreFound found;
  try {
    found = workspace::probeFirmStore(*chosen.address, where.configDir, *vault(where.configDir),
                                      std::nullopt);
    if (found.empty)
      return Json{{"upgraded", false},
                  {"message", "The firm store " + found.location +
                                  " is an empty database: there is nothing to upgrade."}};
    if (found.version == workspace::schema::kVersion)
      return Json{
          {"upgraded", false},
          {"message", "The firm store " + found.location + " is up to date (schema version " +
                          std::to_string(found.version) + ")."}};
    const workspace::WorkspaceStore upgraded = workspace::WorkspaceStore::open(
        where, workspace::Workspace::firm, vault, workspace::SharedUpgrade::allow);
  } catch (const workspace::StoreError& e) {
    throw StoreChoiceError(std::string(e.what()) + "\nNothing was changed.");
  }
  return Json{{"upgraded", true},
              {"message", "Upgraded the firm store " + found.location + " from schema version " +
                              std::to_string(found.version) + " to " +
                              std::to_string(workspace::schema::kVersion) + ", with its " +
                              std::to_string(found.matters) +
                              (found.matters == 1 ? " matter." : " matters.") +
                              " Workstations on the older version can no longer open it."}};
}

}  // namespace ordovan::app
