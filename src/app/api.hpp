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

// A command of the table, with what docs/api.md says of it: its arguments and its answer, in
// Markdown. `viaGet` marks the one command the shells also serve to a GET.
struct ApiCommand {
  const char* name;
  Upload upload;
  const char* arguments;
  const char* answer;
  bool viaGet = false;
};

// Every command, in the table's order.
std::vector<ApiCommand> apiCommands();

// docs/api.md's command table as the command table writes it: the header and one row per command.
std::string apiCommandsMarkdown();

// `doc` with its command table (between kApiTableStart and kApiTableEnd) written afresh from the
// command table. Throws std::runtime_error when a marker is missing or a command is undocumented.
std::string withApiCommands(std::string_view doc);
inline constexpr std::string_view kApiTableStart =
    "<!-- The command table below is written from src/app/api.cpp: build/ordovan_api_doc --write "
    "docs/api.md -->";
inline constexpr std::string_view kApiTableEnd = "<!-- End of the command table -->";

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
