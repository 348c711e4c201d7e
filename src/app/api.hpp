// The command API: one table of named commands over the controller, JSON in and JSON out, a file
// as a binary upload where a command takes one, and stored blobs read back with byte ranges.
// Transport-neutral: the browser-mode server and the desktop shell both hand requests in here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/controller.hpp"

namespace ordovan::app {

struct ApiRequest {
  std::string command;
  std::string json;                           // the JSON body; empty for none
  std::map<std::string, std::string> params;  // texts from the address, for members the body lacks
  std::optional<FileUpload> file;             // a binary upload
  std::optional<std::string> range;           // a Range header ("bytes=0-1023"), for blobs
};

// An answer too large to hold at once (a whole recording): `length` bytes, read piece by piece
// from a byte offset while they are sent.
struct BodyStream {
  std::int64_t length = 0;
  std::function<void(std::int64_t from, std::int64_t count,
                     const std::function<void(std::string_view)>& sink)>
      read;
};

struct ApiResponse {
  int status = 200;
  std::string contentType = "application/json";
  std::string body;  // empty when `stream` is set
  std::optional<BodyStream> stream;
  std::vector<std::pair<std::string, std::string>> headers;
};

// The body whole: `body`, or the stream read into it (for a transport that cannot stream).
std::string wholeBody(ApiResponse& response);

enum class Upload { none, optional, required };

struct ApiCommand {
  const char* name;
  Upload upload;
  const char* summary;
};

// A key that could be read as a path ("../x", "/etc", "a//b", a backslash) is never looked up.
bool isPlainBlobKey(const std::string& key);

class Api {
 public:
  explicit Api(Controller& controller) : controller_(controller) {}

  // The workspace `open` uses when the page names none (`ordovan serve --workspace`).
  void setDefaultWorkspace(std::optional<workspace::Workspace> ws) { defaultWorkspace_ = ws; }

  // Never throws: every failure is an answer with a 4xx or 5xx status and {"error": "..."}.
  // Taken by value, so that an upload handed over with std::move is never copied.
  ApiResponse handle(ApiRequest request);

 private:
  Controller& controller_;
  std::optional<workspace::Workspace> defaultWorkspace_;
};

}  // namespace ordovan::app
