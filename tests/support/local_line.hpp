// The intake-line service run inside the test process on a free loopback port, over its own
// database in a folder of the test's, with a clock the test may set: for the line's guarantees
// (stamps, pages, restarts) and for pulls against the real service.
#pragma once

#include <httplib.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "line/line_config.hpp"
#include "line/line_service.hpp"
#include "line/line_store.hpp"
#include "records/json.hpp"
#include "shell/server_limits.hpp"
#include "shell/server_stop.hpp"
#include "workspace/inbox_request.hpp"

namespace ordovan::testing {

inline constexpr const char* kLineToken = "tok-local-1";

class LocalLine {
 public:
  // `clockMs` nothing: the system clock.
  LocalLine(const std::filesystem::path& db, const std::string& firmKey, const std::string& secret,
            std::function<std::int64_t()> clockMs = {}, line::LineOptions options = {})
      : store_(db), key_(firmKey), secret_(secret) {
    line::LineConfig config;
    config.firms.emplace(firmKey, line::LineFirm{firmKey, secret, kLineToken});
    if (!clockMs) {
      clockMs = [] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
      };
    }
    clock_ = clockMs;
    service_ =
        std::make_unique<line::LineService>(std::move(config), store_, clockMs, nullptr, options);
    service_->install(server_);
    shell::limitConnections(server_);
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] {
      server_.listen_after_bind();
      ended_ = true;
    });
  }
  ~LocalLine() {
    shell::stopServerWhenListening(server_, ended_);
    thread_.join();
  }
  LocalLine(const LocalLine&) = delete;
  LocalLine& operator=(const LocalLine&) = delete;

  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  line::LineService& service() { return *service_; }

  // Posts a call as the phone provider does; the answer's id on 201.
  std::optional<std::string> post(const std::string& body) const {
    httplib::Client client(url());
    const std::string path = "/api/intake?firm=" + workspace::encodeUriComponent(key_);
    const auto res =
        client.Post(path.c_str(), {{"Authorization", std::string("Bearer ") + kLineToken}}, body,
                    "application/json");
    if (!res || res->status != 201) return std::nullopt;
    return parseJson(res->body)["id"].get<std::string>();
  }
  // One signed GET of the inbox from `since`, signed at the line's own clock.
  Json inbox(const std::string& since) const {
    httplib::Client client(url());
    const std::string pq = workspace::inboxPathAndQuery(key_, since);
    const auto res = client.Get(pq.c_str(), {{std::string(workspace::kSignatureHeader),
                                              workspace::inboxSignature(secret_, pq, clock_())}});
    if (!res || res->status != 200) return Json();
    return parseJson(res->body);
  }

 private:
  line::LineStore store_;
  std::string key_;
  std::string secret_;
  std::function<std::int64_t()> clock_;
  std::unique_ptr<line::LineService> service_;
  httplib::Server server_;
  std::atomic<bool> ended_{false};
  std::thread thread_;
  int port_ = 0;
};

// A post-call message with a short transcript, started at `startedAt`.
inline std::string postCallBody(const std::string& caller, const std::string& startedAt) {
  Json j = Json::object();
  j["started_at"] = startedAt;
  j["transcript"] =
      Json::array({Json{{"role", "agent"}, {"message", "Thanks for calling, who is this?"}},
                   Json{{"role", "user"}, {"message", "This is " + caller + ". A car hit me."}}});
  return dumpJson(j);
}

}  // namespace ordovan::testing
