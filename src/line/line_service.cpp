#include "line/line_service.hpp"

#include <httplib.h>
#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <algorithm>
#include <array>

#include "line/post_call.hpp"
#include "records/instant.hpp"
#include "records/json.hpp"
#include "text/hex.hpp"
#include "workspace/inbox_request.hpp"

namespace ordovan::line {
namespace {

Reply error(int status, const std::string& message) {
  Json j = Json::object();
  j["error"] = message;
  return Reply{status, dumpJson(j)};
}

// Equal-length digests, so that the comparison's time tells nothing about either text.
bool sameText(const std::string& a, const std::string& b) {
  std::array<unsigned char, SHA256_DIGEST_LENGTH> da{};
  std::array<unsigned char, SHA256_DIGEST_LENGTH> db{};
  SHA256(reinterpret_cast<const unsigned char*>(a.data()), a.size(), da.data());
  SHA256(reinterpret_cast<const unsigned char*>(b.data()), b.size(), db.data());
  return CRYPTO_memcmp(da.data(), db.data(), da.size()) == 0;
}

std::optional<std::int64_t> decimalNumber(std::string_view digits) {
  if (digits.empty() || digits.size() > 15) return std::nullopt;
  std::int64_t v = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  return v;
}

std::string newIntakeId() {
  std::array<unsigned char, 12> bytes{};
  if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
    throw std::runtime_error("no random bytes for an intake id");
  }
  return "line-" + text::hexEncode(std::span<const unsigned char>(bytes));
}

}  // namespace

LineService::LineService(LineConfig config, LineStore& store, ClockMs clock, std::ostream* log,
                         LineOptions options)
    : config_(std::move(config)),
      store_(store),
      clock_(std::move(clock)),
      log_(log),
      options_(options),
      floorMs_(store.floorMs()) {
  options_.pageCalls = std::max<std::size_t>(options_.pageCalls, 1);
}

void LineService::logLine(const std::string& what, const std::string& firm, int status) {
  if (log_ == nullptr) return;
  const std::lock_guard lock(logMutex_);
  *log_ << what << " firm=" << (firm.empty() ? "-" : firm) << " " << status << std::endl;
}

bool LineService::signatureValid(const LineFirm& firm, const std::string& target,
                                 const std::string& header, std::int64_t nowSecs) const {
  // "t=<seconds>,v1=<64 hex>"
  if (header.rfind("t=", 0) != 0) return false;
  const std::size_t comma = header.find(",v1=");
  if (comma == std::string::npos) return false;
  const std::optional<std::int64_t> t =
      decimalNumber(std::string_view(header).substr(2, comma - 2));
  if (!t) return false;
  if (*t > nowSecs + kSignatureWindowSecs || *t < nowSecs - kSignatureWindowSecs) return false;
  const std::string expected = workspace::inboxSignatureAt(firm.secret, target, *t);
  return sameText(expected, header);
}

Reply LineService::inbox(const std::string& target, const std::optional<std::string>& firm,
                         const std::optional<std::string>& since,
                         const std::optional<std::string>& signature,
                         const std::optional<std::string>& limit) {
  const std::string key = firm.value_or("");
  const auto known = config_.firms.find(key);
  const std::int64_t clockMs = clock_();
  const std::int64_t nowSecs = clockMs >= 0 ? clockMs / 1000 : -((-clockMs + 999) / 1000);
  // An unknown firm and a bad signature get the same answer, so the service does not confirm
  // which firm keys exist. It tells the time it reads, so that a workstation whose clock is off
  // can say so instead of blaming the key.
  if (known == config_.firms.end() || !signature ||
      !signatureValid(known->second, target, *signature, nowSecs)) {
    Json j = Json::object();
    j["error"] = "unknown firm or invalid signature";
    j["now"] = formatInstant(clockMs);
    return Reply{401, dumpJson(j)};
  }
  const std::optional<std::int64_t> sinceMs = since ? parseInstantMs(*since) : std::nullopt;
  if (!sinceMs) return error(400, "since must be an ISO 8601 instant");
  std::size_t pageCalls = options_.pageCalls;
  if (limit) {
    const std::optional<std::int64_t> asked = decimalNumber(*limit);
    if (!asked || *asked < 1) return error(400, "limit must be a whole number from 1");
    pageCalls = std::min(pageCalls, static_cast<std::size_t>(*asked));
  }

  InboxPage page;
  std::string now;
  {
    const std::lock_guard lock(stampMutex_);
    const std::int64_t nowMs = std::max(clockMs, floorMs_);
    // Kept before it is handed out: a line restarted with its clock behind stamps its next
    // call after this answer's `now`.
    if (nowMs > floorMs_) {
      store_.raiseFloor(nowMs);
      floorMs_ = nowMs;
    }
    now = formatInstant(nowMs);
    page = store_.receivedBetween(key, formatInstant(*sinceMs), now, pageCalls, options_.pageBytes);
  }
  // A page that leaves calls behind hands out its last stamp as the cursor, so the next request
  // goes on right after it.
  if (page.more) now = page.lastStamp;
  std::string body = "{\"intakes\":[";
  bool first = true;
  for (const std::string& record : page.records) {
    if (!first) body += ',';
    first = false;
    body += "{\"intake\":";
    body += record;
    body += '}';
  }
  body += "],\"now\":";
  body += dumpJson(Json(now));
  if (page.more) body += ",\"more\":true";
  body += '}';
  return Reply{200, std::move(body)};
}

Reply LineService::intake(const std::optional<std::string>& firm,
                          const std::optional<std::string>& authorization,
                          const std::string& body) {
  const std::string key = firm.value_or("");
  const auto known = config_.firms.find(key);
  const std::string presented =
      authorization && authorization->rfind("Bearer ", 0) == 0 ? authorization->substr(7) : "";
  if (known == config_.firms.end() || presented.empty() ||
      !sameText(presented, known->second.token)) {
    return error(401, "unknown firm or invalid token");
  }
  if (body.size() > kMaxPostCallBytes) return error(413, "the message is too large");
  Intake in;
  try {
    in = intakeFromPostCall(body, newIntakeId(), key, "");
  } catch (const PostCallError& e) {
    return error(400, e.what());
  }
  {
    // Stamped and stored in one step: no answer can take a `now` at or past this stamp before
    // the call is there to be listed.
    const std::lock_guard lock(stampMutex_);
    const std::int64_t stamp = std::max(clock_(), floorMs_ + 1);
    in.receivedAt = formatInstant(stamp);
    store_.add(key, in, stamp);
    floorMs_ = stamp;
  }
  Json answer = Json::object();
  answer["id"] = in.id;
  answer["receivedAt"] = in.receivedAt;
  return Reply{201, dumpJson(answer)};
}

namespace {

std::optional<std::string> param(const httplib::Request& req, const char* name) {
  if (!req.has_param(name)) return std::nullopt;
  return req.get_param_value(name);
}

std::optional<std::string> header(const httplib::Request& req, const char* name) {
  if (!req.has_header(name)) return std::nullopt;
  return req.get_header_value(name);
}

}  // namespace

std::string LineService::knownKey(const std::optional<std::string>& firm) const {
  // Only configured keys reach the log, so a request cannot write its own text into it.
  if (firm && config_.firms.count(*firm) != 0) return *firm;
  return firm ? "(unknown)" : "";
}

void LineService::install(httplib::Server& server) {
  server.set_payload_max_length(kMaxPostCallBytes);
  server.Get("/api/inbox", [this](const httplib::Request& req, httplib::Response& res) {
    Reply r;
    try {
      r = inbox(req.target, param(req, "firm"), param(req, "since"),
                header(req, std::string(workspace::kSignatureHeader).c_str()), param(req, "limit"));
    } catch (const std::exception&) {
      r = error(500, "the intake store failed");
    }
    res.status = r.status;
    res.set_content(r.body, "application/json");
    logLine("GET /api/inbox", knownKey(param(req, "firm")), r.status);
  });
  server.Post("/api/intake", [this](const httplib::Request& req, httplib::Response& res) {
    Reply r;
    try {
      r = intake(param(req, "firm"), header(req, "Authorization"), req.body);
    } catch (const std::exception&) {
      r = error(500, "the intake store failed");
    }
    res.status = r.status;
    res.set_content(r.body, "application/json");
    logLine("POST /api/intake", knownKey(param(req, "firm")), r.status);
  });
}

}  // namespace ordovan::line
