/*
 * Runs the HTTP client against local servers and checks both the bytes it sends and the answers it
 * gives. Most tests go through the fixture's Call, which starts one request, steps the app until
 * the callback has run and returns the received text; an empty optional means failure. A parsing
 * test server records the requests, while RawCapture keeps one request unparsed for the header
 * order. The fixture also collects log lines, since failures are told apart only there. The last
 * two tests hold replies back with gates to fix the order of events.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <set>
#include <thread>

#include "engine/App.h"
#include "engine/Log.h"
#include "engine/TestApp.h"
#include "net/BrixHttpNetClient.h"
#include "support/TestHttpServer.h"

using brix::BrixHttpNetClient;
using testsupport::HttpReply;
using testsupport::HttpRequestRecord;
using testsupport::RunUntilNet;
using testsupport::TestHttpServer;

namespace {

const std::string kChinese = "{\"name\":\"\xE4\xB8\xAD\xE6\x96\x87\"}";  // {"name":"中文"}

// Accepts one connection on 127.0.0.1 and keeps the request exactly as it came off the wire, for
// what a parsing server cannot tell (the order of the header lines).
class RawCapture {
 public:
  // The zeroed address leaves the port at 0, so the system picks a free one and getsockname reads
  // it back. The socket is already listening when the constructor returns, so a client may connect
  // to Url() at once, even before the thread reaches accept.
  RawCapture() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 1) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
      throw std::runtime_error("raw capture: cannot listen");
    port_ = ntohs(a.sin_port);
    // Started last, when fd_ and port_ are set. thread_ is also the last member declared, so raw_
    // exists before Serve appends to it.
    thread_ = std::thread([this] { Serve(); });
  }
  // On Linux the shutdown wakes an accept that is still waiting, so the join cannot hang when no
  // client ever came. The descriptor is closed only after the join, so its number cannot be reused
  // while Serve still works with it.
  ~RawCapture() {
    ::shutdown(fd_, SHUT_RDWR);
    thread_.join();
    ::close(fd_);
  }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/raw"; }
  // The request head and body; read once the client has its answer.
  const std::string& raw() const { return raw_; }

 private:
  // Handles a single connection and returns, so each capture serves one request.
  void Serve() {
    int c = ::accept(fd_, nullptr, nullptr);
    if (c < 0) return;
    char buf[4096];
    size_t headEnd = std::string::npos, want = 0;
    // Reads until the blank line is found and then until the whole body is there, since either may
    // arrive split over several recv calls. For the 7-byte body {"a":1} the target is headEnd + 4
    // + 7.
    while (headEnd == std::string::npos || raw_.size() < want) {
      ssize_t n = ::recv(c, buf, sizeof buf, 0);
      if (n <= 0) break;
      raw_.append(buf, static_cast<size_t>(n));
      if (headEnd == std::string::npos && (headEnd = raw_.find("\r\n\r\n")) != std::string::npos) {
        size_t at = raw_.find("Content-Length: ");
        // The header name with its colon and space is 16 characters, and stoul stops at the
        // carriage return after the digits. Without the header, find gives npos, which is not
        // below headEnd, so the body counts as empty, as for a GET.
        want = headEnd + 4 + (at < headEnd ? std::stoul(raw_.substr(at + 16)) : 0);
      }
    }
    // The array ends in a NUL that must stay off the wire, hence sizeof reply - 1 below. The
    // declared length 2 is that of {}.
    const char reply[] = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}";
    ::send(c, reply, sizeof reply - 1, MSG_NOSIGNAL);
    ::close(c);
  }
  int fd_ = -1;
  int port_ = 0;
  std::string raw_;
  std::thread thread_;
};

class BrixHttpNetClientTest : public ::testing::Test {
 protected:
  // Each line is kept as level, space, message, such as "Error PostError: ProtocolError", so one
  // comparison covers both.
  BrixHttpNetClientTest() {
    logId_ = engine::Log::AddMainThreadHandler(
        [this](const std::string& m, const std::string&, engine::LogLevel l) {
          logs.push_back(std::string(engine::LogLevelName(l)) + " " + m);
        });
  }
  // The handler captures this and appends to logs, so it must be gone before the members are
  // destroyed.
  ~BrixHttpNetClientTest() override { engine::Log::RemoveHandler(logId_); }

  enum class Routine { Get, Post, Put };
  // Sends through one routine and runs frames until its callback ran; returns what it received.
  std::optional<std::string> Call(Routine routine, const std::string& url,
                                  const std::optional<std::string>& json) {
    bool called = false;
    std::optional<std::string> got;
    auto cb = [&](const std::optional<std::string>& text) {
      called = true;
      got = text;
    };
    auto* client = BrixHttpNetClient::Inst();
    // A GET has no body, so json is ignored for this routine.
    if (routine == Routine::Get) client->GetJsonAsync(url, cb);
    if (routine == Routine::Post) client->PostJsonAsync(url, json, cb);
    if (routine == Routine::Put) client->PutJsonAsync(url, json, cb);
    // The callback is delivered while frames run, so the app must be stepped here; just blocking
    // would never see it.
    EXPECT_TRUE(RunUntilNet(app, [&] { return called; }));
    return got;
  }

  engine::TestApp app;
  TestHttpServer server;
  std::vector<std::string> logs;

 private:
  int logId_ = 0;
};

// Escaping works on bytes, not characters: 中 is E4 B8 AD in UTF-8 and becomes %e4%b8%ad. Hex
// digits are lower case and a space becomes %20, not a plus sign. Letters, digits and -_.~*() pass
// through unchanged.
TEST(BrixHttpNetClientEscape, EscapesFormDataByteForByte) {
  const std::pair<std::string, std::string> cases[] = {
      {"{\"a\":1}", "%7b%22a%22%3a1%7d"},
      {"a b", "a%20b"},
      {"@&;:<>=?\"'/\\!#%+$,{}|^[]`",
       "%40%26%3b%3a%3c%3e%3d%3f%22%27%2f%5c%21%23%25%2b%24%2c%7b%7d%7c%5e%5b%5d%60"},
      {"\t\n\x1f\x7f\x80\xff", "%09%0a%1f%7f%80%ff"},
      {"azAZ09-_.~*()", "azAZ09-_.~*()"},
      {"\xE4\xB8\xAD", "%e4%b8%ad"},
      {"", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(BrixHttpNetClient::EscapeFormData(in), out) << in;
}

TEST_F(BrixHttpNetClientTest, SendsMethodHeadersAndBodyOfEachRoutine) {
  // The reply echoes the method, so the text handed to the callback also proves which request it
  // answers.
  server.On("*", "/api", [](const HttpRequestRecord& r) {
    return HttpReply{200, "{\"echo\":\"" + r.method + "\"}"};
  });
  struct Case {
    Routine routine;
    std::optional<std::string> json;
    std::string body;
  };
  // Post escapes its JSON while Put sends it byte for byte. An empty string and no JSON at all
  // both give an empty body.
  const Case cases[] = {
      {Routine::Get, std::nullopt, ""},
      {Routine::Post, "{\"a\":1}", "%7b%22a%22%3a1%7d"},
      {Routine::Post, kChinese, "%7b%22name%22%3a%22%e4%b8%ad%e6%96%87%22%7d"},
      {Routine::Put, "{\"a\":1}", "{\"a\":1}"},
      {Routine::Put, kChinese, kChinese},
      {Routine::Post, "", ""},
      {Routine::Post, std::nullopt, ""},
      {Routine::Put, std::nullopt, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.routine));
    SCOPED_TRACE(c.json.value_or("<none>"));
    std::optional<std::string> got = Call(c.routine, server.Url("/api"), c.json);
    // Call waits for its answer before the next case starts, so the last recorded request belongs
    // to this case.
    HttpRequestRecord r = server.requests().back();
    // The Put routine goes out as POST too, and differs from Post only in the body.
    std::string method = c.routine == Routine::Get ? "GET" : "POST";
    EXPECT_EQ(r.method, method);
    EXPECT_EQ(r.body, c.body);
    EXPECT_EQ(r.Header("User-Agent"), BrixHttpNetClient::kUserAgent);
    EXPECT_EQ(r.Header("Content-Type"), "application/json");
    EXPECT_EQ(r.Header("Accept"), "application/json");
    EXPECT_FALSE(r.HasHeader("Accept-Encoding"));
    EXPECT_FALSE(r.HasHeader("Expect"));
    if (c.routine != Routine::Get) {
      // Also holds for the empty bodies, where the header must be present with the value 0.
      EXPECT_EQ(r.Header("Content-Length"), std::to_string(c.body.size()));
    }
    EXPECT_EQ(got, "{\"echo\":\"" + method + "\"}");
  }
  EXPECT_EQ(logs, std::vector<std::string>{});
}

TEST_F(BrixHttpNetClientTest, HeadersGoOutInOrder) {
  for (Routine routine : {Routine::Get, Routine::Post, Routine::Put}) {
    SCOPED_TRACE(static_cast<int>(routine));
    // A new capture for each routine, because one accepts only a single connection.
    RawCapture capture;
    EXPECT_EQ(Call(routine, capture.Url(), "{\"a\":1}"), "{}");
    const std::string& raw = capture.raw();
    // The leading line break ties each match to the start of a header line, so the same words
    // inside a value cannot match.
    size_t ua = raw.find("\r\nUser-Agent: "), type = raw.find("\r\nContent-Type: application/json\r\n"),
           accept = raw.find("\r\nAccept: application/json\r\n");
    ASSERT_NE(ua, std::string::npos) << raw;
    ASSERT_NE(type, std::string::npos) << raw;
    ASSERT_NE(accept, std::string::npos) << raw;
    EXPECT_LT(ua, type);
    EXPECT_LT(type, accept);
    // Searching backwards from position 0 can match only at the very start, so this tests the
    // request line's prefix.
    EXPECT_EQ(raw.rfind(routine == Routine::Get ? "GET /raw " : "POST /raw ", 0), 0u) << raw;
    // Exactly the three headers, besides what HTTP itself needs.
    std::set<std::string> names;
    // Starts after the request line and takes the text before each colon. It ends at the blank
    // line, where the next two bytes are themselves a line break.
    for (size_t at = raw.find("\r\n") + 2; at < raw.size() && raw.compare(at, 2, "\r\n") != 0;
         at = raw.find("\r\n", at) + 2)
      names.insert(raw.substr(at, raw.find(':', at) - at));
    std::set<std::string> expected = {"Host", "User-Agent", "Content-Type", "Accept"};
    if (routine != Routine::Get) expected.insert("Content-Length");
    EXPECT_EQ(names, expected) << raw;
  }
}

TEST_F(BrixHttpNetClientTest, FailuresGiveNoneAndOnlyPostRoutinesLogThem) {
  std::string deadUrl;
  {
    TestHttpServer gone;
    // The server goes out of scope right after this, which leaves a URL whose port nobody listens
    // on: the connection error case.
    deadUrl = gone.Url("/api");
  }
  server.Reply("*", "/404", {404, "{\"error\":\"missing\"}"});
  server.Reply("*", "/500", {500, "{\"error\":\"broken\"}"});
  // The status is 200, but the body is not the gzip data its header promises, so the failure comes
  // from decoding and not from the protocol.
  server.Reply("*", "/garbled", {200, "not gzip", "application/json", {{"Content-Encoding", "gzip"}}});
  struct Case {
    Routine routine;
    std::string url;
    std::vector<std::string> logs;
  };
  const Case cases[] = {
      {Routine::Get, server.Url("/404"), {}},
      {Routine::Get, deadUrl, {}},
      {Routine::Post, server.Url("/500"), {"Error PostError: ProtocolError"}},
      {Routine::Post, server.Url("/404"), {"Error PostError: ProtocolError"}},
      {Routine::Put, deadUrl, {"Error PostError: ConnectionError"}},
      {Routine::Post, server.Url("/garbled"), {"Error PostError: DataProcessingError"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    // The comparison below is exact, so lines of the previous case must not remain. For the Get
    // cases it proves that nothing was logged.
    logs.clear();
    EXPECT_EQ(Call(c.routine, c.url, "{}"), std::nullopt);
    EXPECT_EQ(logs, c.logs);
  }
}

TEST_F(BrixHttpNetClientTest, RequestsRunAtOnceAndAnswerInCompletionOrder) {
  testsupport::Gate& slow = server.MakeGate();
  // The handler waits until the test opens the gate, so this reply cannot overtake the fast one.
  server.On("POST", "/slow", [&](const HttpRequestRecord&) {
    slow.Wait();
    return HttpReply{200, "slow"};
  });
  server.Reply("GET", "/fast", {200, "fast"});
  server.Reply("POST", "/quiet", {200, "nobody listens"});
  std::vector<std::string> answers;
  auto* client = BrixHttpNetClient::Inst();
  client->PostJsonAsync(server.Url("/slow"), "{}",
                        [&](const auto& t) { answers.push_back(t.value_or("none")); });
  client->GetJsonAsync(server.Url("/fast"), [&](const auto& t) { answers.push_back(t.value_or("none")); });
  client->PutJsonAsync(server.Url("/quiet"), "{}", nullptr);  // sent all the same
  // Needs the fast answer and all three requests on the server while the slow one is still held. A
  // client sending one request at a time would never get past this point. The request without a
  // callback is seen only through the count.
  ASSERT_TRUE(RunUntilNet(app, [&] { return answers.size() == 1 && server.requestCount() == 3; }));
  EXPECT_EQ(answers, std::vector<std::string>{"fast"});
  slow.Open();
  ASSERT_TRUE(RunUntilNet(app, [&] { return answers.size() == 2; }));
  EXPECT_EQ(answers, (std::vector<std::string>{"fast", "slow"}));
}

TEST_F(BrixHttpNetClientTest, DestroyedClientNeverCallsBack) {
  testsupport::Gate& hold = server.MakeGate();
  server.On("GET", "/hold", [&](const HttpRequestRecord&) {
    hold.Wait();
    return HttpReply{200, "late"};
  });
  bool called = false;
  BrixHttpNetClient::Inst()->GetJsonAsync(server.Url("/hold"), [&](const auto&) { called = true; });
  // The request must have reached the server first; otherwise the client could be destroyed before
  // anything was in flight.
  ASSERT_TRUE(server.WaitForRequests(1));
  engine::App::Current().Destroy(BrixHttpNetClient::Inst()->sceneObject());
  app.Step(2);
  // The reply is released only after the client is gone, and two more frames give a stray callback
  // the chance to show itself.
  hold.Open();
  app.Step(2);
  EXPECT_FALSE(called);
  EXPECT_EQ(BrixHttpNetClient::GetInstance(), nullptr);
}

}  // namespace
