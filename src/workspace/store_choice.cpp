/*
 * Settles which store holds the firm workspace, and inspects the database at a given address. The
 * choice reads only the options and the saved settings; the probe opens its own connection, tests
 * the schema first and counts matters only once that test has passed.
 */
#include "workspace/store_choice.hpp"

#include "workspace/postgres_address.hpp"
#include "workspace/settings_store.hpp"
#include "workspace/sql.hpp"
#include "workspace/store.hpp"
#include "workspace/store_schema.hpp"

namespace ordovan::workspace {

StoreChoice chosenFirmStore(const Locations& where) {
  if (where.firmStore) {
    // An option given as an empty string still decides: it yields no address, so the file on this
    // computer is used and a saved address is not consulted.
    if (where.firmStore->empty()) return StoreChoice{std::nullopt, StoreSource::option};
    return StoreChoice{where.firmStore, StoreSource::option};
  }
  const SettingsStore settings(where.settings());
  if (auto saved = settings.get(kStoreSettingKey); saved && !saved->empty())
    return StoreChoice{std::move(saved), StoreSource::settings};
  return StoreChoice{};
}

StoreFound probeFirmStore(std::string_view address, const std::filesystem::path& configDir,
                          SecretVault& vault, const std::optional<std::string>& password) {
  const std::unique_ptr<sql::Connection> db = connectFirmStore(address, configDir, vault, password);
  StoreFound found;
  found.location = db->describe();
  try {
    // Called for its exception alone; the answer is dropped because a store that is not current is
    // acceptable here.
    schema::isCurrent(db.get());
  } catch (const ForeignStoreError& e) {
    // Both refusals arrive as the same type, so the exact message text tells them apart.
    if (std::string_view(e.what()) == kNewerWorkspace)
      throw ForeignStoreError("The database " + found.location +
                              " holds a store of a newer version of Ordovan; update Ordovan on "
                              "this computer first.");
    throw ForeignStoreError("The database " + found.location +
                            " holds tables that are not an Ordovan store; choose an empty "
                            "database or one that holds an Ordovan store.");
  }
  found.version = schema::storedVersion(db.get());
  found.empty = found.version == 0;
  if (!found.empty) {
    sql::Statement st(db.get(), "SELECT count(*) FROM matters");
    if (st.step()) found.matters = st.integer(0);
  }
  return found;
}

}  // namespace ordovan::workspace
