// Browser mode: the interface's assets and the command API on a loopback address, for one user.
// Locked down as a local server must be: a random token per launch, sent by the page as a header
// on every API call and never kept in a cookie (cookies are shared by every port of a host), the
// Host header held to the loopback names, requests from any other origin refused, no CORS, and a
// content-security policy that forbids framing on every answer.
#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "app/api.hpp"

namespace ordovan::shell {

struct Asset {
  std::string contentType;
  std::string body;
};

// Looks an asset up by its path ("/index.html"); the interface's build plugs its own in.
using AssetSource = std::function<std::optional<Asset>(std::string_view path)>;

// A single start page that says the interface is not built into this executable.
AssetSource placeholderAssets();

// 32 random bytes from OpenSSL as 64 hexadecimal digits.
std::string randomToken();

struct ServeOptions {
  int port = 0;  // 0: any free port
  // Called once with the address (token included) when the server listens, as it is printed.
  std::function<void(const std::string& address)> onListening;
};

// Binds 127.0.0.1, writes "http://127.0.0.1:PORT/?token=…" on a line of its own to `out`
// (flushed), then serves until SIGINT or SIGTERM. Returns the process's exit status.
int serve(const ServeOptions& options, app::Api& api, const AssetSource& assets, std::ostream& out,
          std::ostream& err);

}  // namespace ordovan::shell
