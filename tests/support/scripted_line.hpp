// A scripted intake-line service on the loopback interface for tests: it records each request
// (target, headers, signature) and answers with whatever status and body the test set, or hangs
// until released. Also the intakes and answers such a service hands out.
#pragma once

#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "analysis/transcript.hpp"
#include "records/json.hpp"
#include "records/records.hpp"
#include "shell/server_stop.hpp"

namespace ordovan::testing {

inline Json intakeJson(
    const std::string& id, const std::string& startedAt,
    const std::string& transcript = "Agent: Hello, what happened?\nCaller: A car hit me.") {
  Intake in;
  in.id = id;
  in.firmId = "service-side";
  in.source = "voice-line";
  in.startedAt = startedAt;
  in.receivedAt = "2027-01-01T03:00:00.000Z";
  // The lines come from the real transcript parser, so the default text gives an agent line and a
  // caller line.
  in.lines = analysis::parseTranscript(transcript);
  return toJson(in);
}

inline Json answer(const std::vector<Json>& intakes, const std::optional<std::string>& now,
                   bool more = false) {
  Json j = Json::object();
  j["intakes"] = Json::array();
  for (const Json& in : intakes) j["intakes"].push_back(Json{{"intake", in}});
  if (now) j["now"] = *now;
  if (more) j["more"] = true;
  return j;
}

// A service that records each request and answers with what the test set.
class ScriptedLine {
 public:
  ScriptedLine() {
    server_.Get("/api/inbox", [this](const httplib::Request& req, httplib::Response& res) {
      std::unique_lock lock(mutex_);
      targets_.push_back(req.target);
      std::string headers;
      for (const auto& [name, value] : req.headers) headers += name + ": " + value + "\n";
      headerDumps_.push_back(headers);
      signatures_.push_back(req.get_header_value("X-Ordovan-Signature"));
      if (hang_) released_.wait(lock, [this] { return !hang_; });
      if (turns_.size() > 1) {
        status_ = turns_.front().first;
        body_ = std::move(turns_.front().second);
        turns_.erase(turns_.begin());
      } else if (turns_.size() == 1) {
        status_ = turns_.front().first;
        body_ = turns_.front().second;
      }
      res.status = status_;
      res.set_content(body_, "application/json");
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] {
      server_.listen_after_bind();
      ended_ = true;
    });
  }
  ~ScriptedLine() {
    release();
    shell::stopServerWhenListening(server_, ended_);
    thread_.join();
  }
  void reply(int status, std::string body) {
    const std::lock_guard lock(mutex_);
    status_ = status;
    body_ = std::move(body);
  }
  void reply(const Json& body) { reply(200, dumpJson(body)); }
  // Answers the next requests with these in turn, the last one for every request after it.
  void replyInTurn(std::vector<std::pair<int, std::string>> answers) {
    const std::lock_guard lock(mutex_);
    turns_ = std::move(answers);
  }
  void hang() {
    const std::lock_guard lock(mutex_);
    hang_ = true;
  }
  void release() {
    {
      const std::lock_guard lock(mutex_);
      hang_ = false;
    }
    released_.notify_all();
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::vector<std::string> targets() {
    const std::lock_guard lock(mutex_);
    return targets_;
  }
  std::vector<std::string> signatures() {
    const std::lock_guard lock(mutex_);
    return signatures_;
  }
  std::vector<std::string> headerDumps() {
    const std::lock_guard lock(mutex_);
    return headerDumps_;
  }

 private:
  httplib::Server server_;
  std::atomic<bool> ended_{false};
  std::thread thread_;
  int port_ = 0;
  std::mutex mutex_;
  std::condition_variable released_;
  bool hang_ = false;
  int status_ = 200;
  std::string body_ = "{}";
  std::vector<std::pair<int, std::string>> turns_;
  // Index i in this list and the next two belongs to the same request.
  std::vector<std::string> targets_;
  std::vector<std::string> signatures_;
  std::vector<std::string> headerDumps_;
};

}  // namespace ordovan::testing
