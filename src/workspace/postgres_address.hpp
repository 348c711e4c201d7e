// A firm store's address: what a user writes (postgresql://user@host:port/database?...) and the
// connection made from it. The address never carries the password: that is kept sealed, like
// the intake-line secret, in this computer's vault (the Secret Service, or the sealed file).
// Any server that is not on this computer is reached over TLS with its certificate checked.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "workspace/secret_vault.hpp"
#include "workspace/sql.hpp"

namespace ordovan::workspace {

// Whether `text` names a PostgreSQL database (postgresql:// or postgres://).
bool isPostgresAddress(std::string_view text);

struct StoreAddress {
  std::vector<std::pair<std::string, std::string>> params;  // libpq keywords and values
  std::string shown;                                        // the address as messages show it
  std::string key;  // user@host:port/database: what the sealed password is kept under
};

// Reads an address. Throws StoreError for one that is not a PostgreSQL address, holds a
// password, or asks for less than verified TLS to a server elsewhere.
StoreAddress parseStoreAddress(std::string_view address);

// Keeps the password of `address` sealed in `configDir`'s password file (mode 0600), replacing
// an older one; an empty password forgets it.
void saveStorePassword(const std::filesystem::path& configDir, SecretVault& vault,
                       std::string_view address, std::string_view password);

// Whether a password of `address` is kept in `configDir` (false for an unreadable address).
bool hasStorePassword(const std::filesystem::path& configDir, std::string_view address);

// Connects to the firm store at `address`, with `password` when given (one typed in Settings
// and not saved yet), else with its saved password when one is kept. A server that wants a
// password it did not get, or refuses the one given, is reported with what to do about it.
std::unique_ptr<sql::Connection> connectFirmStore(
    std::string_view address, const std::filesystem::path& configDir, SecretVault& vault,
    const std::optional<std::string>& password = std::nullopt);

}  // namespace ordovan::workspace
