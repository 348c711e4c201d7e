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

// Whether a host (a name, an address or a socket folder) is on this computer.
bool isLocalHost(std::string_view host);

// Throws StoreError unless every host and host address of a connection (comma-separated lists,
// as libpq resolved them from the address, its environment variables and its service file) is on
// this computer, or the connection asks for verified TLS. Checked before a connection sends
// anything: PGHOST, PGHOSTADDR, PGSSLMODE or a service file never weaken the rule.
void requireVerifiedTls(std::string_view hosts, std::string_view hostAddresses,
                        std::string_view sslmode);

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
