// The intake-line service's configuration: the firms it serves, each with the key it is known
// by, the secret that signs its pulls and the bearer token its phone provider posts calls with.
#pragma once

#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>

namespace ordovan::line {

struct LineFirm {
  std::string key;
  std::string secret;  // signs GET /api/inbox
  std::string token;   // authorises POST /api/intake
};

struct LineConfig {
  std::map<std::string, LineFirm, std::less<>> firms;  // by key
};

struct ConfigError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// {"firms": [{"key": "…", "secret": "…", "token": "…"}, …]}: every member a non-empty text,
// keys unique. The messages name the offending entry, never a secret.
LineConfig parseLineConfig(std::string_view text);
// Refuses, saying why, a file that every user may read or write.
LineConfig loadLineConfig(const std::filesystem::path& file);

}  // namespace ordovan::line
