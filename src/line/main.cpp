// ordovan-line: the intake-line service a firm can run on its own host. It receives the phone
// provider's post-call messages and hands them to the firm's signed pulls.

#include <httplib.h>
#ifndef _WIN32
#include <arpa/inet.h>
#include <netinet/in.h>
#endif

#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "line/line_config.hpp"
#include "line/line_service.hpp"
#include "line/line_store.hpp"
#include "shell/connection_gate.hpp"
#include "shell/server_limits.hpp"
#include "shell/server_stop.hpp"
#include "text/process_start.hpp"

namespace {

const char* const kUsage =
    "Usage: ordovan-line --config FILE --db FILE [--port N] [--host ADDRESS]\n"
    "                    [--cert FILE --key FILE]\n"
    "       ordovan-line --version | --help\n"
    "  --config FILE   the firms served: {\"firms\": [{\"key\", \"secret\", \"token\"}, ...]}\n"
    "  --db FILE       where received calls are kept (SQLite, created when missing)\n"
    "  --port N        port to listen on (default 8787; 0 picks a free one)\n"
    "  --host ADDRESS  address to bind (default 127.0.0.1)\n"
    "  --cert, --key   serve https with this certificate chain and private key (PEM)\n";

struct Options {
  std::string config;
  std::string db;
  std::string host = "127.0.0.1";
  int port = 8787;
  std::string cert;
  std::string key;
};

// Whether only this machine can reach the address: the loopback names and addresses.
bool loopbackOnly(const std::string& host) {
  if (host == "localhost") return true;
  std::string bare = host;
  if (bare.size() > 2 && bare.front() == '[' && bare.back() == ']')
    bare = bare.substr(1, bare.size() - 2);
  in_addr v4{};
  if (::inet_pton(AF_INET, bare.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  if (::inet_pton(AF_INET6, bare.c_str(), &v6) == 1) return IN6_IS_ADDR_LOOPBACK(&v6);
  return false;
}

// Plain http beyond this machine carries the phone provider's bearer token and every caller's
// words in the clear; it is served all the same (a firm may have a TLS proxy in front already),
// but never without saying so.
void warnPlainHttp(const std::string& host, std::ostream& err) {
  err << "ordovan-line: WARNING: serving plain http on " << host
      << ", reachable beyond this machine.\n"
         "ordovan-line: WARNING: bearer tokens, signatures and call transcripts travel "
         "unencrypted.\n"
         "ordovan-line: WARNING: put TLS in front: give --cert FILE --key FILE, or bind to "
         "127.0.0.1\n"
         "ordovan-line: WARNING: and let a reverse proxy (nginx, Caddy, ...) terminate https and "
         "forward to it.\n";
}

int usage(const std::string& problem) {
  std::cerr << "ordovan-line: " << problem << "\n" << kUsage;
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // Whatever the caller's umask, what the service writes (the calls' database and its journal,
  // any folder made for them) is its user's alone.
  const std::vector<std::string> args = ordovan::text::startProcess(argc, argv);
  Options o;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      std::cout << kUsage;
      return 0;
    }
    if (a == "--version") {
      std::cout << "ordovan-line " ORDOVAN_VERSION "\n";
      return 0;
    }
    if (i + 1 >= args.size()) return usage("option " + a + " needs a value");
    const std::string& v = args[++i];
    if (a == "--config")
      o.config = v;
    else if (a == "--db")
      o.db = v;
    else if (a == "--host")
      o.host = v;
    else if (a == "--cert")
      o.cert = v;
    else if (a == "--key")
      o.key = v;
    else if (a == "--port") {
      const auto port = ordovan::shell::parsePort(v);
      if (!port) return usage("--port takes a number from 0 to 65535");
      o.port = *port;
    } else {
      return usage("unknown option " + a);
    }
  }
  if (o.config.empty() || o.db.empty()) return usage("--config and --db are required");
  if (o.cert.empty() != o.key.empty()) return usage("--cert and --key go together");

  try {
    ordovan::line::LineConfig config = ordovan::line::loadLineConfig(o.config);
    ordovan::line::LineStore store(o.db);
    const auto clock = [] {
      return std::chrono::duration_cast<std::chrono::milliseconds>(
                 std::chrono::system_clock::now().time_since_epoch())
          .count();
    };
    ordovan::line::LineService service(std::move(config), store, clock, &std::cerr);

    const ordovan::shell::StopSignals stopSignals;
    if (!stopSignals.taken()) {
      std::cerr << "ordovan-line: cannot set up the stop signals\n";
      return 1;
    }
    std::unique_ptr<httplib::Server> server;
    if (o.cert.empty()) {
      server = std::make_unique<httplib::Server>();
    } else {
      auto tls = std::make_unique<httplib::SSLServer>(o.cert.c_str(), o.key.c_str());
      if (!tls->is_valid()) {
        std::cerr << "ordovan-line: cannot use the certificate " << o.cert << " and key " << o.key
                  << "\n";
        return 1;
      }
      server = std::move(tls);
    }
    service.install(*server);
    ordovan::shell::limitConnections(*server);
    ordovan::shell::ConnectionGate gate(*server, !o.cert.empty());
    const int port = gate.bind(o.host, o.port);
    if (port < 0) {
      std::cerr << "ordovan-line: cannot listen on " << o.host << ":" << o.port << ": "
                << ordovan::shell::listenProblem(o.host, o.port) << "\n";
      return 1;
    }
    if (o.cert.empty() && !loopbackOnly(o.host)) warnPlainHttp(o.host, std::cerr);
    // The first line on standard output is the address, so a script can wait for it.
    std::cout << (o.cert.empty() ? "http://" : "https://") << o.host << ":" << port << std::endl;
    stopSignals.listen(gate);
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "ordovan-line: " << e.what() << "\n";
    return 1;
  }
}
