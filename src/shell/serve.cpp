#include "shell/serve.hpp"

#include <httplib.h>
#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <optional>
#include <stdexcept>

#include "records/json.hpp"
#include "shell/connection_gate.hpp"
#include "shell/request_adapter.hpp"
#include "shell/server_limits.hpp"
#include "shell/server_stop.hpp"
#include "text/hex.hpp"

namespace ordovan::shell {

namespace {

constexpr const char* kTokenHeader = "X-Ordovan-Token";

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

void refuse(httplib::Response& res, int status, const std::string& message) {
  res.status = status;
  res.set_content(errorBody(message), kJsonType);
}

bool sameToken(const std::string& given, const std::string& token) {
  return given.size() == token.size() &&
         CRYPTO_memcmp(given.data(), token.data(), token.size()) == 0;
}

// Whether a request may come from where it says it comes from. A browser names the page that
// sent it: any other origin (another port of 127.0.0.1 is the same site, but not the same
// origin) is refused, so a page elsewhere on this machine can neither drive the API nor frame
// or navigate into the interface. Clients that name no origin (scripts, tests) pass.
bool fromOwnPage(const httplib::Request& req, const std::string& host) {
  if (req.has_header("Origin") && lower(req.get_header_value("Origin")) != "http://" + host)
    return false;
  if (req.has_header("Sec-Fetch-Site")) {
    const std::string site = lower(req.get_header_value("Sec-Fetch-Site"));
    if (site != "same-origin" && site != "none") return false;
  }
  return true;
}

// Set on every answer, refusals and the library's own errors included.
void secure(httplib::Response& res) {
  for (const auto& [name, value] : securityHeaders())
    if (!res.has_header(name)) res.set_header(name, value);
}

// A path with a "." or ".." segment or a backslash is refused before any handler sees it.
bool climbs(const std::string& path) {
  if (path.find('\\') != std::string::npos) return true;
  std::size_t start = 0;
  while (start < path.size()) {
    const auto end = std::min(path.find('/', start), path.size());
    const std::string segment = path.substr(start, end - start);
    if (segment == ".." || segment == ".") return true;
    start = end + 1;
  }
  return false;
}

// A request body as it was read: the raw bytes, or a multipart form's "json" and "file" parts.
struct ReadBody {
  std::string raw;
  std::optional<std::string> formJson;
  std::optional<httplib::MultipartFormData> formFile;
};

enum class BodyRead { whole, tooLarge, broken };

// Reads the body piece by piece into its one place, counting as it goes: a body over the limit
// stops being read at the limit, whether its length was announced or it comes in chunks.
BodyRead readBody(const httplib::Request& req, const httplib::ContentReader& reader,
                  ReadBody& out) {
  std::size_t taken = 0;
  bool tooLarge = false;
  const auto within = [&](std::size_t more) {
    taken += more;
    tooLarge = taken > kMaxBodyBytes;
    return !tooLarge;
  };
  bool ok = false;
  if (req.is_multipart_form_data()) {
    std::string* into = nullptr;
    ok = reader(
        [&](const httplib::MultipartFormData& part) {
          into = nullptr;
          if (part.name == "json" && !out.formJson) {
            into = &out.formJson.emplace();
          } else if (part.name == "file" && !out.formFile) {
            out.formFile = part;
            into = &out.formFile->content;
          }
          return true;
        },
        [&](const char* data, std::size_t n) {
          if (!within(n)) return false;
          if (into != nullptr) into->append(data, n);
          return true;
        });
  } else {
    if (req.has_header("Content-Length")) {
      // Room for the whole body at once, so it is never copied while growing.
      const unsigned long long announced =
          std::strtoull(req.get_header_value("Content-Length").c_str(), nullptr, 10);
      if (announced <= kMaxBodyBytes) out.raw.reserve(static_cast<std::size_t>(announced));
    }
    ok = reader([&](const char* data, std::size_t n) {
      if (!within(n)) return false;
      out.raw.append(data, n);
      return true;
    });
  }
  if (ok) return BodyRead::whole;
  return tooLarge ? BodyRead::tooLarge : BodyRead::broken;
}

CommandRequest requestFrom(const httplib::Request& req, ReadBody body) {
  CommandRequest r;
  r.method = req.method;
  r.command = req.matches[1];
  // Where a name repeats, the first one counts.
  for (const auto& [name, value] : req.params) r.query.emplace(name, value);
  r.contentType = req.get_header_value("Content-Type");
  r.body = std::move(body.raw);
  r.formJson = std::move(body.formJson);
  if (body.formFile) {
    r.formFile =
        app::FileUpload{std::move(body.formFile->filename), std::move(body.formFile->content_type),
                        std::move(body.formFile->content), std::nullopt};
  }
  if (req.has_header("Range")) r.range = req.get_header_value("Range");
  return r;
}

// Pieces a streamed answer is read and sent in: one piece of the store's at a time.
constexpr std::size_t kStreamPiece = workspace::kBlobChunkBytes;

void answer(httplib::Response& res, app::ApiResponse a) {
  res.status = a.status;
  for (const auto& [name, value] : a.headers) res.set_header(name, value);
  const std::string& type = a.contentType;
  if (!a.stream) {
    res.set_content(std::move(a.body), type);
    return;
  }
  // A large blob is read from the store as it is sent, so a whole recording is never held.
  res.set_content_provider(static_cast<std::size_t>(a.stream->length), type,
                           [stream = std::move(*a.stream)](std::size_t offset, std::size_t length,
                                                           httplib::DataSink& sink) {
                             bool ok = true;
                             try {
                               stream.read(
                                   static_cast<std::int64_t>(offset),
                                   static_cast<std::int64_t>(std::min(length, kStreamPiece)),
                                   [&](std::string_view piece) {
                                     if (ok) ok = sink.write(piece.data(), piece.size());
                                   });
                             } catch (const std::exception&) {
                               ok = false;  // the answer is cut short; the connection closes
                             }
                             return ok;
                           });
}

}  // namespace

std::string randomToken() {
  unsigned char bytes[32];
  if (RAND_bytes(bytes, sizeof bytes) != 1)
    throw std::runtime_error("no random bytes for the access token");
  return text::hexEncode(std::span<const unsigned char>(bytes));
}

int serve(const ServeOptions& options, app::Api& api, const AssetSource& assets, std::ostream& out,
          std::ostream& err) {
  const StopSignals stopSignals;
  if (!stopSignals.taken()) {
    err << "ordovan serve: cannot set up the stop signals\n";
    return 1;
  }

  const std::string token = randomToken();
  httplib::Server svr;
  int port = 0;
  // A body announced as too large is refused before any of it is read.
  svr.set_payload_max_length(kMaxBodyBytes);
  limitConnections(svr);

  svr.set_pre_routing_handler([&](const httplib::Request& req, httplib::Response& res) {
    // Byte ranges are the blob command's own business; the library must never cut an answer.
    const_cast<httplib::Request&>(req).ranges.clear();
    secure(res);
    // Two Host headers could be read differently by whatever stands between browser and server.
    if (req.get_header_value_count("Host") != 1) {
      refuse(res, 400, "A request names exactly one host.");
      return httplib::Server::HandlerResponse::Handled;
    }
    // Only the loopback names: a page from any other site that resolves its own name to this
    // address (DNS rebinding) is refused.
    const std::string host = lower(req.get_header_value("Host"));
    // Appended rather than added: GCC 12 at -O3 takes the sum for an overlapping copy (-Wrestrict).
    std::string p = ":";
    p += std::to_string(port);
    if (host != "127.0.0.1" + p && host != "localhost" + p && host != "[::1]" + p) {
      refuse(res, 403, "This server answers only at its loopback address.");
      return httplib::Server::HandlerResponse::Handled;
    }
    if (!fromOwnPage(req, host)) {
      refuse(res, 403, "This server answers only its own page.");
      return httplib::Server::HandlerResponse::Handled;
    }
    if (climbs(req.path)) {
      refuse(res, 400, "The path climbs out of the served tree.");
      return httplib::Server::HandlerResponse::Handled;
    }
    if (req.path.rfind("/api/", 0) == 0 && !sameToken(req.get_header_value(kTokenHeader), token)) {
      refuse(res, 401,
             "Open the address that ordovan serve printed: this request carries no valid token.");
      return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });

  svr.Post(R"(/api/([A-Za-z]+))", [&](const httplib::Request& req, httplib::Response& res,
                                      const httplib::ContentReader& reader) {
    ReadBody body;
    const BodyRead read = readBody(req, reader, body);
    if (read != BodyRead::whole) {
      // The rest of the body is never read, so the connection cannot carry another request.
      res.set_header("Connection", "close");
      if (read == BodyRead::tooLarge || res.status == 413) {
        refuse(res, 413, kUploadTooLarge);
      } else {
        refuse(res, 400, "The request body could not be read.");
      }
      return;
    }
    answer(res, answerCommand(api, requestFrom(req, std::move(body))));
  });
  // Requests without a body to read (a GET, and a POST the library takes as bodiless).
  const auto withoutBody = [&](const httplib::Request& req, httplib::Response& res) {
    answer(res, answerCommand(api, requestFrom(req, ReadBody{})));
  };
  svr.Post(R"(/api/([A-Za-z]+))", withoutBody);
  svr.Get(R"(/api/(.*))", withoutBody);

  svr.Get(R"(/.*)", [&](const httplib::Request& req, httplib::Response& res) {
    // The page takes the token from its address itself and keeps it in its own tab: a cookie
    // would be sent to every port of 127.0.0.1, whatever program listens there.
    if (req.has_param("token") && !sameToken(req.get_param_value("token"), token)) {
      refuse(res, 401,
             "This address carries an outdated token: open the one ordovan serve printed.");
      return;
    }
    const auto asset = assets(req.path);
    if (!asset) {
      refuse(res, 404, "Nothing is served at " + req.path);
      return;
    }
    res.set_content(asset->body, asset->contentType);
  });

  svr.set_error_handler([](const httplib::Request&, httplib::Response& res) {
    secure(res);
    if (!res.body.empty()) return;
    const char* message = res.status == 413 ? kUploadTooLarge : "The request was refused.";
    res.set_content(errorBody(message), kJsonType);
  });

  ConnectionGate gate(svr, false);
  port = gate.bind("127.0.0.1", options.port);
  if (port <= 0) {
    err << "ordovan serve: cannot listen on 127.0.0.1";
    if (options.port)
      err << ":" << options.port << ": " << listenProblem("127.0.0.1", options.port);
    err << "\n";
    return 1;
  }
  std::string address = "http://127.0.0.1:";
  address.append(std::to_string(port)).append("/?token=").append(token);
  out << address << std::endl;
  if (options.onListening) options.onListening(address);

  stopSignals.listen(gate);
  return 0;
}

}  // namespace ordovan::shell
