// Which store holds the firm workspace on this workstation, and what a store at an address
// holds. The order: --store, then $ORDOVAN_STORE (both in Locations::firmStore), then the choice
// saved in Settings, then the file on this computer. The sample workspace is always local.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "workspace/data_dir.hpp"
#include "workspace/secret_vault.hpp"

namespace ordovan::workspace {

// The settings key of the PostgreSQL address chosen in Settings (never its password).
inline constexpr std::string_view kStoreSettingKey = "ordovan.store";

// Where the address in effect comes from.
enum class StoreSource { option, settings, computer };

struct StoreChoice {
  std::optional<std::string> address;  // none: the file on this computer
  StoreSource source = StoreSource::computer;
};

// The firm store in effect for `where` (see the order above).
StoreChoice chosenFirmStore(const Locations& where);

// What a firm store holds, read without writing anything to it.
struct StoreFound {
  std::string location;  // the address as messages show it
  bool empty = true;     // no table at all: a store would be made there on first opening
  std::int64_t matters = 0;
  std::int64_t version = 0;  // the schema version of an Ordovan store
};

// Connects to `address` (with `password` when given, else the saved one) and looks. Throws
// StoreError when it cannot connect, ForeignStoreError for a database that holds other tables or
// a store of a newer version.
StoreFound probeFirmStore(std::string_view address, const std::filesystem::path& configDir,
                          SecretVault& vault,
                          const std::optional<std::string>& password = std::nullopt);

}  // namespace ordovan::workspace
