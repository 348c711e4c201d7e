// Between HTTP-shaped requests and the command API, for both transports (browser mode's server
// and the window's scheme): which methods reach a command, how a body becomes the command's JSON
// or upload, how an answer's type is sent, the error body, and the headers every answer carries.
// A rule written here once cannot drift apart between the two.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/api.hpp"
#include "app/file_upload.hpp"

namespace ordovan::shell {

inline constexpr const char* kJsonType = "application/json; charset=utf-8";
// Said when a request body is cut at kMaxBodyBytes; a literal, for the servers' C-string
// answers, held to the limit's own text at compile time.
inline constexpr const char* kUploadTooLarge = "The upload is larger than 512 MiB.";
static_assert(std::string_view(kUploadTooLarge).find(app::kMaxUploadShown) !=
              std::string_view::npos);
// The largest request body taken: the upload limit and a little over, so that the API's own
// answer covers a multipart body's framing.
inline constexpr std::size_t kMaxBodyBytes = app::kMaxUploadBytes + 1024 * 1024;

// A request for one command as a transport received it.
struct CommandRequest {
  std::string method;                        // "GET", "POST"
  std::string command;                       // the path after /api/
  std::map<std::string, std::string> query;  // decoded; where a name repeats, the transport's pick
  std::string contentType;
  std::string body;  // empty for a multipart body, which the transport took apart
  std::optional<std::string> formJson;      // a multipart body's "json" part
  std::optional<app::FileUpload> formFile;  // a multipart body's "file" part
  std::optional<std::string> range;
};

// {"error": message}, any bytes that are not UTF-8 replaced.
std::string errorBody(const std::string& message);

// An answer refusing the request: `status` and the error body.
app::ApiResponse refusal(int status, const std::string& message);

// Commands go by POST; only blob is read with GET. The request as the command API takes it: JSON
// arguments, or a file as the raw body with its name and type in the address (the type else
// from the header), or a multipart form's parts. The answer's JSON type carries its charset.
// Never throws for a command's own failure (the API answers those).
app::ApiResponse answerCommand(app::Api& api, CommandRequest request);

// Set on every answer either transport sends, refusals and assets included.
const std::vector<std::pair<std::string, std::string>>& securityHeaders();

}  // namespace ordovan::shell
