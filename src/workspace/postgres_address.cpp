/*
 * Turns a PostgreSQL address into libpq parameters, keeps its password sealed under a key derived
 * from that address, and opens the connection. Saving, looking up and connecting each parse the
 * address first, so they agree on the key and reject the same addresses. The password joins the
 * parameters only at connect time, after parsing, and stays out of the key and the shown address.
 * TLS is judged on the address text while parsing, and by a separate check that takes the host
 * lists and mode of a connection.
 */
#include "workspace/postgres_address.hpp"

#include <libpq-fe.h>

#include <algorithm>
#include <map>

#include "text/utf8_path.hpp"
#include "workspace/settings_store.hpp"

namespace ordovan::workspace {
namespace {

constexpr const char* kPasswordFile = "store-passwords.json";

// TLS modes that check the server's certificate and name; the weaker ones let anyone on the way
// read the firm's matters.
constexpr std::string_view kVerified = "verify-full";

// PQconninfoParse returns one array; the pointer to its first option owns all of it, and
// PQconninfoFree releases it whole.
struct OptionsDeleter {
  void operator()(PQconninfoOption* o) const { PQconninfoFree(o); }
};

// Each entry of a comma-separated list of hosts.
std::vector<std::string_view> hostsOf(std::string_view list) {
  // Empty entries are kept: "a,,b" gives three, and an empty list gives one empty entry, which
  // isLocalHost counts as local.
  std::vector<std::string_view> out;
  while (true) {
    const auto comma = list.find(',');
    out.push_back(list.substr(0, comma));
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return out;
}

[[noreturn]] void refuseWeakTls(std::string_view mode) {
  throw StoreError(
      "A firm store on another computer is reached over TLS with its certificate checked "
      "(sslmode=verify-full), not sslmode=" +
      std::string(mode) + ".");
}

// One remote entry makes the whole list remote, since libpq may connect to any host in it.
bool allLocal(std::string_view list) {
  const std::vector<std::string_view> hosts = hostsOf(list);
  return std::all_of(hosts.begin(), hosts.end(), isLocalHost);
}

// Sealing and unsealing must pass the same scope, so both take it from here.
std::string scopeOf(const StoreAddress& a) {
  return "ordovan-store " + a.key;
}

// libpq's words for a password problem, and what the user does about it.
struct PasswordAdvice {
  std::string_view libpqSays;
  std::string_view advice;
};
// Matched as substrings of libpq's English messages; a translated message matches none and reaches
// the user without advice.
constexpr PasswordAdvice kPasswordAdvice[] = {
    {"no password supplied",
     "The server asks for a password and none is saved on this computer: type it in Settings "
     "(Firm store) or save it with `ordovan store password`."},
    {"password authentication failed",
     "The server refused the password: type the right one in Settings (Firm store) or save it "
     "with `ordovan store password`."},
};

}  // namespace

// A socket folder, or a loopback name or address.
bool isLocalHost(std::string_view host) {
  // With no host libpq uses its default, normally a local socket; a leading '@' is a socket in the
  // abstract namespace.
  if (host.empty() || host.front() == '/' || host.front() == '@') return true;
  if (host == "localhost" || host == "::1" || host == "[::1]") return true;
  return host.rfind("127.", 0) == 0 &&
         host.find_first_not_of("0123456789.") == std::string_view::npos;
}

void requireVerifiedTls(std::string_view hosts, std::string_view hostAddresses,
                        std::string_view sslmode) {
  // Both lists count because libpq connects to the host address when one is given, whatever the
  // host name says.
  if (allLocal(hosts) && allLocal(hostAddresses)) return;
  if (sslmode != kVerified) refuseWeakTls(sslmode.empty() ? "prefer" : sslmode);
}

bool isPostgresAddress(std::string_view text) {
  return text.rfind("postgresql://", 0) == 0 || text.rfind("postgres://", 0) == 0;
}

StoreAddress parseStoreAddress(std::string_view address) {
  if (!isPostgresAddress(address))
    throw StoreError(
        "A firm store address starts with postgresql:// (for example "
        "postgresql://ordovan@db.example.com/ordovan).");
  // libpq needs a terminated string, which a string_view does not promise.
  const std::string text(address);
  char* error = nullptr;
  std::unique_ptr<PQconninfoOption, OptionsDeleter> options(PQconninfoParse(text.c_str(), &error));
  if (!options) {
    // A null message means libpq ran out of memory. The text is copied before PQfreemem releases
    // it.
    std::string why = error != nullptr ? error : "out of memory";
    PQfreemem(error);
    while (!why.empty() && why.back() == '\n') why.pop_back();
    throw StoreError("The firm store address cannot be read: " + why);
  }
  // Options set to an empty value count as absent, so "?sslmode=" is treated like no sslmode at
  // all.
  std::map<std::string, std::string> given;
  for (const PQconninfoOption* o = options.get(); o->keyword != nullptr; ++o)
    if (o->val != nullptr && *o->val != '\0') given[o->keyword] = o->val;
  if (given.count("password") != 0)
    throw StoreError(
        "The firm store address must not hold the password: save it with "
        "`ordovan store password`, which keeps it sealed on this computer.");

  bool local = true;
  for (const char* which : {"host", "hostaddr"})
    if (const auto it = given.find(which); it != given.end()) local = local && allLocal(it->second);
  // A missing mode is raised, an explicit weaker one refused: db.example.com alone gets
  // verify-full, with sslmode=require it throws.
  if (!local) {
    const auto mode = given.find("sslmode");
    if (mode != given.end() && mode->second != kVerified) refuseWeakTls(mode->second);
    given["sslmode"] = std::string(kVerified);
  }
  // Overrides any encoding in the address, whereas the two defaults below yield to it.
  given["client_encoding"] = "UTF8";
  if (given.count("application_name") == 0) given["application_name"] = "ordovan";
  if (given.count("connect_timeout") == 0) given["connect_timeout"] = "10";

  StoreAddress out;
  for (auto& [k, v] : given) out.params.emplace_back(k, v);
  const auto get = [&](const char* k) {
    const auto it = given.find(k);
    return it == given.end() ? std::string() : it->second;
  };
  std::string host = get("host");
  if (host.empty()) host = get("hostaddr");
  out.key = get("user") + "@" + host + (get("port").empty() ? "" : ":" + get("port")) + "/" +
            get("dbname");
  out.shown = "postgresql://" + out.key;
  return out;
}

void saveStorePassword(const std::filesystem::path& configDir, SecretVault& vault,
                       std::string_view address, std::string_view password) {
  const StoreAddress parsed = parseStoreAddress(address);
  const SettingsStore file(configDir, kPasswordFile);
  bool ok = false;
  if (password.empty()) {
    ok = file.remove(parsed.key);
  } else {
    std::string token;
    try {
      token = vault.seal(scopeOf(parsed), password);
    } catch (const std::runtime_error& e) {
      throw StoreError(std::string("Cannot protect the store password: ") + e.what());
    }
    ok = file.set(parsed.key, token);
  }
  if (!ok) throw StoreError("Cannot write " + text::utf8FromPath(file.file()));
}

// Looks only for an entry and does not unseal it, so true does not promise that the password can
// be opened.
bool hasStorePassword(const std::filesystem::path& configDir, std::string_view address) {
  try {
    return SettingsStore(configDir, kPasswordFile).get(parseStoreAddress(address).key).has_value();
  } catch (const StoreError&) {
    return false;
  }
}

std::unique_ptr<sql::Connection> connectFirmStore(std::string_view address,
                                                  const std::filesystem::path& configDir,
                                                  SecretVault& vault,
                                                  const std::optional<std::string>& password) {
  StoreAddress parsed = parseStoreAddress(address);
  const SettingsStore file(configDir, kPasswordFile);
  // An empty typed password counts as none and falls through to the saved one.
  if (password && !password->empty()) {
    // Parsing refuses an address with a password, so this keyword cannot appear twice.
    parsed.params.emplace_back("password", *password);
  } else if (const auto token = file.get(parsed.key)) {
    const auto saved = vault.unseal(scopeOf(parsed), *token);
    if (!saved || isUnopenedSecret(*saved))
      throw StoreError("The saved password of the firm store " + parsed.shown +
                       " can't be opened; save it again with `ordovan store password`.");
    parsed.params.emplace_back("password", *saved);
  }
  try {
    return sql::openPostgres(parsed.params, parsed.shown);
  } catch (const StoreError& e) {
    const std::string_view said = e.what();
    for (const PasswordAdvice& a : kPasswordAdvice)
      if (said.find(a.libpqSays) != std::string_view::npos)
        throw StoreError(std::string(said) + "\n" + std::string(a.advice));
    // Other failures pass on unchanged.
    throw;
  }
}

}  // namespace ordovan::workspace
