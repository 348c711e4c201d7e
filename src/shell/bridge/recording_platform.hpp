// The platform of a window driven by automation (WebKitWebDriver, the smoke test): nothing is
// launched on the machine. Each request to open or reveal something is written as one JSON line
// ({"op": "openFile", "target": "..."}) to a log the driver can read, and answered as done; the
// deliverables folder is the real one.
#pragma once

#include <filesystem>
#include <mutex>
#include <string>

#include "shell/platform.hpp"

namespace ordovan::shell {

class RecordingPlatform final : public Platform {
 public:
  RecordingPlatform(Platform& inner, std::filesystem::path log)
      : inner_(inner), log_(std::move(log)) {}
  std::string deliverablesDir() override { return inner_.deliverablesDir(); }
  PlatformStatus revealFile(const std::string& path) override { return record("revealFile", path); }
  PlatformStatus openAddress(const std::string& address) override {
    return record("openAddress", address);
  }
  PlatformStatus openFile(const std::string& path) override { return record("openFile", path); }
  PlatformStatus notify(const std::string& id, const std::string& title,
                        const std::string& body) override {
    return record("notify", id, title, body);
  }

 private:
  // One line {op, target[, title, body]}.
  PlatformStatus record(const char* op, const std::string& target, const std::string& title = {},
                        const std::string& body = {});
  Platform& inner_;
  std::filesystem::path log_;
  std::mutex mutex_;
};

// Where a window under automation records its requests: `cacheDir`/ordovan/automation-opened.jsonl.
std::filesystem::path automationLog(const std::filesystem::path& cacheDir);

}  // namespace ordovan::shell
