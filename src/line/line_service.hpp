// The intake-line service's two endpoints: GET /api/inbox hands a firm the intakes received
// since its cursor, to a request signed exactly as the application's pull signs it; POST
// /api/intake takes a phone provider's post-call message, authorised by the firm's bearer token.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>

#include "line/line_config.hpp"
#include "line/line_store.hpp"
#include "workspace/inbox_request.hpp"

namespace httplib {
class Server;
}

namespace ordovan::line {

// How far the signed time may stand from the service's clock, either way.
inline constexpr std::int64_t kSignatureWindowSecs = workspace::kSignatureWindowSecs;
// The largest post-call message accepted.
inline constexpr std::size_t kMaxPostCallBytes = std::size_t{8} << 20;
// The most calls one inbox answer lists (the `limit` a pull may lower), and the size past which
// it lists no more: with the largest call after them, an answer stays well inside what a pull
// accepts (32 MiB).
inline constexpr std::size_t kInboxPageCalls = 500;
inline constexpr std::size_t kInboxPageBytes = std::size_t{16} << 20;

struct LineOptions {
  std::size_t pageCalls = kInboxPageCalls;
  std::size_t pageBytes = kInboxPageBytes;
};

struct Reply {
  int status = 200;
  std::string body;  // JSON
};

class LineService {
 public:
  using ClockMs = std::function<std::int64_t()>;

  // `log` receives one line per request (method, path, firm key, status), never a secret,
  // token or signature; nullptr logs nothing.
  LineService(LineConfig config, LineStore& store, ClockMs clock, std::ostream* log,
              LineOptions options = {});

  // target: the request's path and query exactly as received; firm, since and limit: the
  // decoded query members (absent when not sent); signature: the X-Ordovan-Signature header.
  Reply inbox(const std::string& target, const std::optional<std::string>& firm,
              const std::optional<std::string>& since, const std::optional<std::string>& signature,
              const std::optional<std::string>& limit = std::nullopt);
  // authorization: the Authorization header.
  Reply intake(const std::optional<std::string>& firm,
               const std::optional<std::string>& authorization, const std::string& body);

  void install(httplib::Server& server);

 private:
  bool signatureValid(const LineFirm& firm, const std::string& target, const std::string& header,
                      std::int64_t nowSecs) const;
  std::string knownKey(const std::optional<std::string>& firm) const;
  void logLine(const std::string& what, const std::string& firm, int status);

  LineConfig config_;
  LineStore& store_;
  ClockMs clock_;
  std::ostream* log_;
  LineOptions options_;
  std::mutex logMutex_;
  // Held while a call is stamped and stored, and while an answer takes its `now` and reads the
  // calls up to it: every call stamped at or before an answer's `now` is in the store when the
  // answer reads it, and every call stamped after it is stamped later than that `now`.
  std::mutex stampMutex_;
  // The latest instant stamped on a call or answered as `now` (kept in the store as well, so a
  // restart with the clock behind goes on from it). A new call is stamped after it.
  std::int64_t floorMs_ = 0;
};

}  // namespace ordovan::line
