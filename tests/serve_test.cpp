// Browser mode end to end: the built executable serves on a free loopback port over a temporary
// data directory, and a plain HTTP client drives it as the page would (and as a hostile page or
// a rebinding host name would try to).
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "records/json.hpp"
#include "shell/server_stop.hpp"
#include "support/serve_process.hpp"
#include "support/slow_clients.hpp"
#include "support/temp_dir.hpp"
#include "workspace/store.hpp"

namespace ordovan {
namespace {

using testing::ServeProcess;

class ServeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = std::make_unique<ServeProcess>(dir_.path());
    ASSERT_NE(server_->port(), 0) << "printed: " << server_->address();
    client_ = std::make_unique<httplib::Client>("127.0.0.1", server_->port());
  }

  httplib::Headers auth() const { return {{"X-Ordovan-Token", server_->token()}}; }

  // The answer's status and JSON body.
  std::pair<int, Json> call(const std::string& command, const Json& body = Json::object()) {
    auto r = client_->Post(("/api/" + command).c_str(), auth(), body.dump(), "application/json");
    if (!r) return {0, Json()};
    return {r->status, Json::parse(r->body, nullptr, false)};
  }

  testing::TempDir dir_;
  std::unique_ptr<ServeProcess> server_;
  std::unique_ptr<httplib::Client> client_;
};

TEST_F(ServeTest, PrintsALoopbackAddressAndOpensTheSampleWorkspace) {
  EXPECT_EQ(server_->token().size(), 64u);
  EXPECT_EQ(client_->Post("/api/open", "{}", "application/json")->status, 401);

  auto [status, opened] = call("open", {{"workspace", "sample"}});
  ASSERT_EQ(status, 200) << opened.dump();
  EXPECT_EQ(opened["workspace"], "sample");
  ASSERT_EQ(opened["rail"]["items"].size(), 5u);
  EXPECT_EQ(opened["card"]["line"], "5 matters · 4 practice areas · intake line not connected");
  const std::string selected = opened["selected"];
  EXPECT_EQ(opened["rail"]["items"][0]["id"], selected);

  auto [mstatus, view] = call("matter", {{"id", selected}});
  ASSERT_EQ(mstatus, 200) << view.dump();
  EXPECT_EQ(view["document"]["title"], opened["rail"]["items"][0]["title"]);
  EXPECT_EQ(view["today"], "2026-03-03");
  EXPECT_TRUE(view["inspector"].contains("nextAction"));
  EXPECT_EQ(server_->stop(), 0) << "SIGTERM stops the server cleanly";
}

// Sends `request` as it stands on a fresh connection and answers the response's head.
std::string rawExchange(int port, const std::string& request) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return "";
  if (::write(fd, request.data(), request.size()) != static_cast<ssize_t>(request.size()))
    return "";
  std::string answer;
  char buf[1024];
  pollfd p{fd, POLLIN, 0};
  while (answer.find("\r\n\r\n") == std::string::npos && ::poll(&p, 1, 60000) > 0) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) break;
    answer.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return answer;
}

// What another program on this machine could try: a page of its own (another port of 127.0.0.1
// is the same site, not the same origin), a rebinding host name, a cookie, a doubled Host.
TEST_F(ServeTest, RequestsFromAnywhereButTheOwnPageAreRefused) {
  const std::string p = std::to_string(server_->port());
  const std::string own = "http://127.0.0.1:" + p;
  const std::string token = server_->token();
  struct Case {
    const char* what;
    httplib::Headers headers;
    int expected;
  };
  const Case cases[] = {
      {"no token", {}, 401},
      {"wrong token", {{"X-Ordovan-Token", std::string(64, '0')}}, 401},
      {"a cookie is no credential", {{"Cookie", "ordovan_token=" + token}}, 401},
      {"good token", {{"X-Ordovan-Token", token}}, 200},
      {"own origin",
       {{"X-Ordovan-Token", token}, {"Origin", own}, {"Sec-Fetch-Site", "same-origin"}},
       200},
      {"typed address", {{"X-Ordovan-Token", token}, {"Sec-Fetch-Site", "none"}}, 200},
      {"foreign origin", {{"X-Ordovan-Token", token}, {"Origin", "http://127.0.0.1:1"}}, 403},
      {"opaque origin", {{"X-Ordovan-Token", token}, {"Origin", "null"}}, 403},
      {"origin of another scheme",
       {{"X-Ordovan-Token", token}, {"Origin", "https://127.0.0.1:" + p}},
       403},
      {"same-site request", {{"X-Ordovan-Token", token}, {"Sec-Fetch-Site", "same-site"}}, 403},
      {"cross-site request", {{"X-Ordovan-Token", token}, {"Sec-Fetch-Site", "cross-site"}}, 403},
      {"own origin but cross-site",
       {{"X-Ordovan-Token", token}, {"Origin", own}, {"Sec-Fetch-Site", "cross-site"}},
       403},
      {"rebinding host", {{"Host", "evil.example:" + p}, {"X-Ordovan-Token", token}}, 403},
      {"host on another port", {{"Host", "127.0.0.1:1"}, {"X-Ordovan-Token", token}}, 403},
      {"localhost", {{"Host", "localhost:" + p}, {"X-Ordovan-Token", token}}, 200},
      {"localhost page",
       {{"Host", "localhost:" + p},
        {"Origin", "http://localhost:" + p},
        {"X-Ordovan-Token", token}},
       200},
      {"127.0.0.1 page calling localhost",
       {{"Host", "localhost:" + p}, {"Origin", own}, {"X-Ordovan-Token", token}},
       403},
      {"IPv6 loopback", {{"Host", "[::1]:" + p}, {"X-Ordovan-Token", token}}, 200},
  };
  for (const Case& c : cases) {
    auto r = client_->Post("/api/tour", c.headers, "{}", "application/json");
    ASSERT_TRUE(r) << c.what;
    EXPECT_EQ(r->status, c.expected) << c.what << ": " << r->body;
    EXPECT_FALSE(r->has_header("Access-Control-Allow-Origin")) << c.what;
    EXPECT_FALSE(r->has_header("Set-Cookie")) << c.what;
    EXPECT_EQ(r->get_header_value("X-Frame-Options"), "DENY") << c.what;
    EXPECT_NE(r->get_header_value("Content-Security-Policy").find("frame-ancestors 'none'"),
              std::string::npos)
        << c.what;
  }
  // The start page and the assets are held to the same origin rules as the API.
  for (const Case& c :
       {Case{"start page, typed", {{"Sec-Fetch-Site", "none"}}, 200},
        Case{"start page framed or linked from another port",
             {{"Sec-Fetch-Site", "same-site"}},
             403},
        Case{"start page from another site", {{"Sec-Fetch-Site", "cross-site"}}, 403}}) {
    auto r = client_->Get("/?token=" + token, c.headers);
    ASSERT_TRUE(r) << c.what;
    EXPECT_EQ(r->status, c.expected) << c.what;
  }
  for (const char* path : {"/../etc/passwd", "/assets/../../x", "/api/../api/tour"}) {
    auto r = client_->Get(path, auth());
    ASSERT_TRUE(r) << path;
    EXPECT_EQ(r->status, 400) << path;
  }
  // A second Host header, the right one first: what a proxy in front would read is unclear.
  for (const std::string& hosts : {"Host: 127.0.0.1:" + p + "\r\nHost: evil.example\r\n",
                                   "Host: 127.0.0.1:" + p + "\r\nHost: 127.0.0.1:" + p + "\r\n"}) {
    const std::string head = rawExchange(server_->port(), "POST /api/tour HTTP/1.1\r\n" + hosts +
                                                              "X-Ordovan-Token: " + token +
                                                              "\r\nContent-Length: 2\r\n\r\n{}");
    EXPECT_EQ(head.substr(0, 12), "HTTP/1.1 400") << head;
  }
}

// The page takes the token from its address itself; the server sets no cookie and moves nothing.
TEST_F(ServeTest, TheStartPageIsServedWithoutACookie) {
  auto bad = client_->Get("/?token=" + std::string(64, 'f'));
  EXPECT_EQ(bad->status, 401);
  auto page = client_->Get("/?token=" + server_->token());
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_FALSE(page->has_header("Set-Cookie"));
  EXPECT_NE(page->body.find("id=\"root\""), std::string::npos);
  EXPECT_EQ(page->get_header_value("Referrer-Policy"), "no-referrer")
      << "the address with the token is never sent on";
  const std::string csp = page->get_header_value("Content-Security-Policy");
  EXPECT_NE(csp.find("connect-src 'self';"), std::string::npos) << csp;
  EXPECT_NE(csp.find("default-src 'self'"), std::string::npos) << csp;
  // The faces are served from the executable: the page may reach no other host.
  EXPECT_EQ(csp.find("http"), std::string::npos) << csp;
  EXPECT_EQ(client_->Get("/")->status, 200) << "a reload without the token still gets the page";
}

const char* kTranscript =
    "Agent: Thank you for calling. What is your name?\n"
    "Caller: My name is Dana Reyes.\n"
    "Agent: What is the best phone number to reach you?\n"
    "Caller: 305-555-0100.\n"
    "Agent: What happened?\n"
    "Caller: A delivery truck hit my car on March 1 at Biscayne and 5th.\n";

TEST_F(ServeTest, EachCommandAnswers) {
  ASSERT_EQ(call("open", {{"workspace", "firm"}}).first, 200);
  auto [dstatus, dialog] = call("dialog");
  EXPECT_EQ(dstatus, 200);
  EXPECT_EQ(dialog["matterNo"].get<std::string>().substr(0, 8), "OV-2026-");

  auto [fstatus, fields] = call(
      "readTranscriptFile",
      {{"text", R"({"started_at": "2026-03-02T22:14:05Z", "caller_number": "+1 305 555 0100"})"}});
  EXPECT_EQ(fstatus, 200);
  EXPECT_EQ(fields["callerNumber"], "+1 305 555 0100");
  EXPECT_EQ(fields["when"].get<std::string>().size(), 16u);

  // A call with its recording, as a multipart body.
  httplib::MultipartFormDataItems parts = {
      {"json",
       Json{{"transcript", kTranscript},
            {"when", "2026-03-02T22:14"},
            {"callerNumber", " 305 555 0100 "}}
           .dump(),
       "", "application/json"},
      {"file", std::string(2048, 'a'), "call.m4a", "audio/mp4"},
  };
  auto added = client_->Post("/api/addCall", auth(), parts);
  ASSERT_TRUE(added);
  ASSERT_EQ(added->status, 200) << added->body;
  const Json built = Json::parse(added->body);
  const std::string id = built["matterId"];
  EXPECT_EQ(built["steps"].size(), 6u);

  auto [lstatus, list] = call("list");
  EXPECT_EQ(lstatus, 200);
  ASSERT_EQ(list["rail"]["items"].size(), 1u);
  EXPECT_EQ(list["rail"]["items"][0]["isNew"], true);

  auto [mstatus, view] = call("matter", {{"id", id}});
  ASSERT_EQ(mstatus, 200);
  const std::string audio = view["document"]["documents"]["recording"];
  auto ranged =
      client_->Get(audio, {{"X-Ordovan-Token", server_->token()}, {"Range", "bytes=10-19"}});
  ASSERT_TRUE(ranged);
  EXPECT_EQ(ranged->status, 206);
  EXPECT_EQ(ranged->body, std::string(10, 'a'));
  EXPECT_EQ(ranged->get_header_value("Content-Range"), "bytes 10-19/2048");
  EXPECT_EQ(ranged->get_header_value("Content-Type"), "audio/mp4");
  auto whole = client_->Get(audio, auth());
  EXPECT_EQ(whole->status, 200);
  EXPECT_EQ(whole->body.size(), 2048u);
  auto beyond =
      client_->Get(audio, {{"X-Ordovan-Token", server_->token()}, {"Range", "bytes=5000-"}});
  EXPECT_EQ(beyond->status, 416);

  // A document as a plain binary body, its name and type in the address.
  auto attached =
      client_->Post(("/api/attach?matterId=" + id + "&name=scan.pdf&type=application/pdf").c_str(),
                    auth(), std::string("%PDF-1.4"), "application/octet-stream");
  ASSERT_TRUE(attached);
  ASSERT_EQ(attached->status, 200) << attached->body;
  EXPECT_EQ(Json::parse(attached->body)["toast"], "Attached scan.pdf");

  auto [sstatus, changed] = call("status", {{"matterId", id}, {"status", "consult-scheduled"}});
  EXPECT_EQ(sstatus, 200);
  EXPECT_EQ(changed["toast"], nullptr);
  EXPECT_EQ(call("complete", {{"matterId", id}}).first, 409) << "no longer new";

  auto [tstatus, tour] = call("tour");
  EXPECT_EQ(tour["seen"], false);
  EXPECT_EQ(call("tourDone").second["seen"], true);
  EXPECT_EQ(call("tour").second["seen"], true);
  EXPECT_EQ(call("tourReset").second["seen"], false);
  EXPECT_EQ(call("tour").second["seen"], false) << "\"Show the tour again\" forgets the tour";

  const Json about = call("about").second;
  EXPECT_EQ(about["name"], "Ordovan");
  EXPECT_EQ(about["descriptor"], "Legal intake & matter records");
  EXPECT_EQ(about["version"], "1.0.0");

  // A browser's form calls a file without a type application/octet-stream; the page's fileType
  // keeps the type the file reported, here none, so the document is stored without a type.
  httplib::MultipartFormDataItems untyped = {
      {"json", Json{{"matterId", id}, {"fileType", ""}}.dump(), "", "application/json"},
      {"file", std::string("notes"), "notes", "application/octet-stream"},
  };
  auto typeless = client_->Post("/api/attach", auth(), untyped);
  ASSERT_TRUE(typeless);
  ASSERT_EQ(typeless->status, 200) << typeless->body;
  const Json items = call("matter", {{"id", id}}).second["document"]["documents"]["items"];
  EXPECT_EQ(items.back()["name"], "notes");
  EXPECT_EQ(items.back()["kind"], "document");
  const auto stored =
      workspace::WorkspaceStore::open(workspace::Locations{dir_.path(), dir_.path() / "config"},
                                      workspace::Workspace::firm)
          .findMatter(id);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->documents.back().type, "");

  Json firm = list["firm"];
  firm["name"] = "Reyes & Park";
  auto [svstatus, saved] = call("saveFirm", {{"firm", firm}});
  EXPECT_EQ(svstatus, 200) << saved.dump();
  EXPECT_EQ(saved["card"]["heading"], "Reyes & Park");
  firm["timezone"] = "Mars/Olympus";
  EXPECT_EQ(call("saveFirm", {{"firm", firm}}).first, 400);
  EXPECT_EQ(call("list").second["firm"]["name"], "Reyes & Park");
}

// A recording of several stored pieces: ranges that cross a piece's edge, and the whole of it,
// which is sent as it is read from the store.
TEST_F(ServeTest, ALargeRecordingIsServedWholeAndInRangesAcrossItsPieces) {
  ASSERT_EQ(call("open", {{"workspace", "firm"}}).first, 200);
  constexpr std::size_t kPiece = std::size_t{1} << 20;
  std::string recording(3 * kPiece + 5, '\0');
  for (std::size_t i = 0; i < recording.size(); ++i)
    recording[i] = static_cast<char>((i * 131 + i / 7) & 0xFF);
  httplib::MultipartFormDataItems parts = {
      {"json", Json{{"transcript", kTranscript}, {"when", "2026-03-02T22:14"}}.dump(), "",
       "application/json"},
      {"file", recording, "call.wav", "audio/wav"},
  };
  auto added = client_->Post("/api/addCall", auth(), parts);
  ASSERT_TRUE(added);
  ASSERT_EQ(added->status, 200) << added->body;
  auto [mstatus, view] = call("matter", {{"id", Json::parse(added->body)["matterId"]}});
  ASSERT_EQ(mstatus, 200);
  const std::string audio = view["document"]["documents"]["recording"];

  struct Case {
    std::size_t from, to;
  };
  for (const Case c : {Case{kPiece - 2, kPiece + 1}, Case{0, kPiece},
                       Case{kPiece - 1, 3 * kPiece + 4}, Case{3 * kPiece, 3 * kPiece + 4}}) {
    const std::string range = "bytes=" + std::to_string(c.from) + "-" + std::to_string(c.to);
    SCOPED_TRACE(range);
    auto ranged = client_->Get(audio, {{"X-Ordovan-Token", server_->token()}, {"Range", range}});
    ASSERT_TRUE(ranged);
    EXPECT_EQ(ranged->status, 206);
    EXPECT_TRUE(ranged->body == recording.substr(c.from, c.to - c.from + 1));
    EXPECT_EQ(ranged->get_header_value("Content-Range"),
              "bytes " + range.substr(6) + "/" + std::to_string(recording.size()));
  }
  auto whole = client_->Get(audio, auth());
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->status, 200);
  EXPECT_EQ(whole->get_header_value("Content-Length"), std::to_string(recording.size()));
  EXPECT_TRUE(whole->body == recording);
}

TEST_F(ServeTest, BadInputIsRefusedWithAClearErrorAndChangesNothing) {
  ASSERT_EQ(call("open", {{"workspace", "sample"}}).first, 200);
  const std::string id = call("list").second["rail"]["items"][0]["id"];
  const Json before = call("matter", {{"id", id}}).second;

  struct Case {
    const char* what;
    std::string path;
    std::string body;
    std::string type;
    int expected;
  };
  const Case cases[] = {
      {"malformed JSON", "/api/status", "{\"matterId\": ", "application/json", 400},
      {"not an object", "/api/status", "[1]", "application/json", 400},
      {"unknown command", "/api/explode", "{}", "application/json", 404},
      {"missing field", "/api/status", Json{{"matterId", id}}.dump(), "application/json", 400},
      {"mistyped field", "/api/status", Json{{"matterId", id}, {"status", 3}}.dump(),
       "application/json", 400},
      {"unknown matter", "/api/status", Json{{"matterId", "m_nope"}, {"status", "closed"}}.dump(),
       "application/json", 404},
      {"unknown flag", "/api/resolve",
       Json{{"matterId", id}, {"flagId", "f9"}, {"state", "cleared"}, {"note", "x"}}.dump(),
       "application/json", 404},
      {"attach without a file", "/api/attach", Json{{"matterId", id}}.dump(), "application/json",
       400},
      {"path-like file name", "/api/attach?matterId=" + id + "&name=..%2Fx", "bytes",
       "application/octet-stream", 400},
      {"too short a transcript", "/api/addCall",
       Json{{"transcript", "Caller: hi"}, {"when", "2026-03-02T22:14"}}.dump(), "application/json",
       400},
      {"unreadable start", "/api/addCall",
       Json{{"transcript", kTranscript}, {"when", "yesterday"}}.dump(), "application/json", 400},
  };
  for (const Case& c : cases) {
    auto r = client_->Post(c.path.c_str(), auth(), c.body, c.type.c_str());
    ASSERT_TRUE(r) << c.what;
    EXPECT_EQ(r->status, c.expected) << c.what << ": " << r->body;
    const Json answer = Json::parse(r->body, nullptr, false);
    EXPECT_TRUE(answer.contains("error") && answer["error"].is_string() &&
                !answer["error"].get<std::string>().empty())
        << c.what << ": " << r->body;
  }
  for (const char* key : {"..%2Fx", "%2Fetc%2Fpasswd", "a%2F%2Fb"}) {
    auto r = client_->Get((std::string("/api/blob?key=") + key).c_str(), auth());
    EXPECT_EQ(r->status, 400) << key;
  }
  EXPECT_EQ(call("matter", {{"id", id}}).second, before);
  EXPECT_EQ(call("list").second["rail"]["items"].size(), 5u);

  // What the add-a-call form shows beside its fields, marked as the form's own problem.
  struct FormCase {
    Json body;
    const char* error;
  };
  const FormCase forms[] = {
      {{{"transcript", "Caller: hi"}, {"when", "2026-03-02T22:14"}},
       "Add the call's transcript — paste it or choose the transcript file. The recording is kept "
       "with the matter "
       "either way."},
      {{{"transcript", ""}, {"when", ""}},
       "Add the call's transcript — paste it or choose the transcript file. The "
       "recording is kept with the matter either way."},
      {{{"transcript", kTranscript}, {"when", ""}}, "Enter when the call came in."},
      {{{"transcript", kTranscript}, {"when", "2026-02-30T10:00"}}, "Enter when the call came in."},
  };
  for (const FormCase& f : forms) {
    auto [status, answer] = call("addCall", f.body);
    EXPECT_EQ(status, 400) << f.body.dump();
    EXPECT_EQ(answer["error"], f.error) << f.body.dump();
    EXPECT_EQ(answer["form"], true) << f.body.dump();
  }
  EXPECT_EQ(call("list").second["rail"]["items"].size(), 5u) << "nothing was built";
}

TEST_F(ServeTest, AnOversizedUploadIsRefusedWithoutBeingStored) {
  const std::string request =
      "POST /api/attach?matterId=x&name=big.bin HTTP/1.1\r\nHost: 127.0.0.1:" +
      std::to_string(server_->port()) + "\r\nX-Ordovan-Token: " + server_->token() +
      "\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
      std::to_string(std::size_t{600} * 1024 * 1024) + "\r\n\r\nabc";
  const std::string answer = rawExchange(server_->port(), request);
  EXPECT_EQ(answer.substr(0, 12), "HTTP/1.1 413") << answer;
  EXPECT_NE(answer.find("X-Frame-Options: DENY"), std::string::npos) << answer;
}

// A body that never says how long it is comes in chunks: it is counted as it arrives and
// refused at the limit, long before the sender would be done.
TEST_F(ServeTest, AnOversizedChunkedUploadIsRefusedBeforeItIsReadWhole) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(server_->port()));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  const std::string head =
      "POST /api/attach?matterId=x&name=big.bin HTTP/1.1\r\nHost: 127.0.0.1:" +
      std::to_string(server_->port()) + "\r\nX-Ordovan-Token: " + server_->token() +
      "\r\nContent-Type: application/octet-stream\r\nTransfer-Encoding: chunked\r\n\r\n";
  ASSERT_EQ(::send(fd, head.data(), head.size(), MSG_NOSIGNAL), static_cast<ssize_t>(head.size()));
  // 1 MiB chunks, somewhat past the limit: a server that reads all it is given before answering
  // never answers.
  const std::string chunk = "100000\r\n" + std::string(0x100000, 'x') + "\r\n";
  std::size_t sentMiB = 0;
  std::string answer;
  pollfd p{fd, POLLIN, 0};
  for (; sentMiB < 600 && answer.empty(); ++sentMiB) {
    std::size_t at = 0;
    while (at < chunk.size()) {
      const ssize_t n = ::send(fd, chunk.data() + at, chunk.size() - at, MSG_NOSIGNAL);
      if (n <= 0) break;
      at += static_cast<std::size_t>(n);
    }
    if (at < chunk.size() || ::poll(&p, 1, 0) > 0) break;
  }
  char buf[4096];
  while (answer.find("\r\n\r\n") == std::string::npos && ::poll(&p, 1, 60000) > 0) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) break;
    answer.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  EXPECT_EQ(answer.substr(0, 12), "HTTP/1.1 413") << answer;
  EXPECT_LT(sentMiB, 600u);
}

// Stored files reach the page the way the window's scheme hands them over: plain images,
// audio and PDF inline, everything else (SVG with a stray blank among it) as a download.
TEST_F(ServeTest, StoredFilesOfRiskyTypesComeAsDownloads) {
  ASSERT_EQ(call("open", {{"workspace", "sample"}}).first, 200);
  const std::string id = call("list").second["rail"]["items"][0]["id"];
  // Types as the address carries them: "image/svg+xml " and "Text/HTML".
  for (const auto& [type, inPage] :
       {std::pair{"image%2Fsvg%2Bxml%20", false}, std::pair{"Text%2FHTML", false},
        std::pair{"image%2Fpng", true}, std::pair{"application%2Fpdf", true}}) {
    auto up =
        client_->Post(("/api/attach?matterId=" + id + "&name=f.bin&type=" + type).c_str(), auth(),
                      "<svg><script>alert(1)</script></svg>", "application/octet-stream");
    ASSERT_TRUE(up);
    ASSERT_EQ(up->status, 200) << up->body;
    const Json doc = call("matter", {{"id", id}}).second;
    const std::string key = doc["document"]["documents"]["items"].back()["blobKey"];
    auto r = client_->Get(("/api/blob?key=" + key).c_str(), auth());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->get_header_value("Content-Disposition"), inPage ? "" : "attachment") << type;
    EXPECT_EQ(r->get_header_value("X-Content-Type-Options"), "nosniff") << type;
  }
}

// Clients that open a request and never finish it hold a connection each, not the server:
// a thousand of them, far more than the workers, leave a real request its answer.
TEST_F(ServeTest, SlowClientsDoNotStallOthers) {
  testing::SlowClients slow(server_->port(), 1000);
  ASSERT_EQ(slow.connected(), 1000u);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // let them be taken up
  httplib::Client other("127.0.0.1", server_->port());
  other.set_read_timeout(20, 0);
  auto r = other.Post("/api/tour", auth(), "{}", "application/json");
  ASSERT_TRUE(r) << "no answer while the slow clients hang";
  EXPECT_EQ(r->status, 200);
}

TEST_F(ServeTest, ABurstOfOverlappingWritesOnOneMatterLosesNothing) {
  server_.reset();  // the matter goes in while no server holds the store
  {
    auto store = workspace::WorkspaceStore::open(
        workspace::Locations{dir_.path(), dir_.path() / "config"}, workspace::Workspace::firm);
    workspace::prepareWorkspace(store);
    Matter m;
    m.id = "m1";
    m.no = "OV-2026-0001";
    m.title = "Busy matter";
    m.createdAt = m.updatedAt = "2026-03-01T10:00:00.000Z";
    m.status = "new";
    m.area = "other";
    for (int i = 0; i < 12; ++i) {
      ConflictFlag f;
      f.id = std::string("f") + std::to_string(i);
      f.matchedName = std::string("Name ") + std::to_string(i);
      f.matterNo = "OV-2025-0001";
      m.conflicts.push_back(f);
    }
    store.putMatter(m);
  }
  SetUp();
  ASSERT_EQ(call("open", {{"workspace", "firm"}}).first, 200);

  constexpr int kThreads = 6;
  std::vector<std::thread> threads;
  std::vector<int> failures(kThreads, 0);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      httplib::Client c("127.0.0.1", server_->port());
      for (int k = 0; k < 2; ++k) {
        const int i = t * 2 + k;
        const std::string name = std::string("doc") + std::to_string(i) + ".pdf";
        auto a = c.Post(("/api/attach?matterId=m1&name=" + name + "&type=application/pdf").c_str(),
                        auth(), "x", "application/octet-stream");
        auto r = c.Post("/api/resolve", auth(),
                        Json{{"matterId", "m1"},
                             {"flagId", std::string("f") + std::to_string(i)},
                             {"state", "cleared"},
                             {"note", "ok"}}
                            .dump(),
                        "application/json");
        auto s = c.Post("/api/status", auth(),
                        Json{{"matterId", "m1"}, {"status", k ? "engaged" : "new"}}.dump(),
                        "application/json");
        for (const auto* res : {&a, &r, &s})
          if (!*res || (*res)->status != 200) ++failures[t];
      }
    });
  }
  for (auto& t : threads) t.join();
  for (int f : failures) EXPECT_EQ(f, 0);

  const Json view = call("matter", {{"id", "m1"}}).second;
  EXPECT_EQ(view["document"]["documents"]["items"].size(), 12u);
  EXPECT_EQ(view["document"]["timeline"].size(), 36u);
  EXPECT_EQ(view["inspector"]["conflicts"]["badge"], "clear");
}

// A stop that arrives between binding and listening must still end the server (it used to be
// lost, leaving the process running forever); stopping right after the address line hits that gap.
TEST(ServeStop, ASignalRightAfterTheAddressEndsTheServer) {
  for (int round = 0; round < 20; ++round) {
    testing::TempDir dir;
    ServeProcess server(dir.path());
    ASSERT_NE(server.port(), 0) << server.address();
    EXPECT_EQ(server.stop(), 0) << "round " << round;
  }
}

// Both servers read --port with this one rule; a stray sign, space or suffix is refused rather
// than read as a different port.
TEST(PortOption, OnlyAWholeNumberFromZeroTo65535IsAPort) {
  const std::vector<std::pair<std::string, std::optional<int>>> cases = {
      {"8787", 8787}, {"0", 0},     {"65535", 65535}, {"065", 65},         {"", {}},
      {"65536", {}},  {"-1", {}},   {"+80", {}},      {" 80", {}},         {"80 ", {}},
      {"80x", {}},    {"0x50", {}}, {"8.0", {}},      {"99999999999", {}}, {"١٢", {}}};
  for (const auto& [written, port] : cases)
    EXPECT_EQ(shell::parsePort(written), port) << "'" << written << "'";
}

// `ordovan` alone opens the window; with no display it serves browser mode instead (and says so
// on standard error), whatever options the window was given.
TEST(WindowWithoutDisplay, ServesBrowserMode) {
  for (const std::vector<std::string>& command : {std::vector<std::string>{},
                                                  {"--automation"},
                                                  {"window", "--now", "2026-03-03T15:00:00Z"}}) {
    testing::TempDir dir;
    ServeProcess server(dir.path(), command);
    ASSERT_NE(server.port(), 0) << "printed: " << server.address();
    httplib::Client client("127.0.0.1", server.port());
    auto page = client.Get(("/?token=" + server.token()).c_str());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_EQ(server.stop(), 0);
  }
}

}  // namespace
}  // namespace ordovan
