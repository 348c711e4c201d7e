#include "shell/bridge/recording_platform.hpp"

#include <fstream>
#include <nlohmann/json.hpp>
#include <system_error>

#include "text/utf8.hpp"
#include "text/utf8_path.hpp"

namespace ordovan::shell {

PlatformStatus RecordingPlatform::record(const char* op, const std::string& target,
                                         const std::string& title, const std::string& body) {
  const std::lock_guard<std::mutex> lock(mutex_);
  std::error_code ec;
  std::filesystem::create_directories(log_.parent_path(), ec);
  std::ofstream out(log_, std::ios::app);
  nlohmann::json line{{"op", op}, {"target", text::repairUtf8(target)}};
  if (!title.empty() || !body.empty()) {
    line["title"] = text::repairUtf8(title);
    line["body"] = text::repairUtf8(body);
  }
  out << line.dump() << "\n";
  if (!out.flush()) return {false, "Cannot write " + text::utf8FromPath(log_)};
  return {};
}

std::filesystem::path automationLog(const std::filesystem::path& cacheDir) {
  return cacheDir / "ordovan" / "automation-opened.jsonl";
}

}  // namespace ordovan::shell
