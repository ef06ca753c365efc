#pragma once
// An HTTP server on 127.0.0.1 (ephemeral port) running on its own threads inside the test
// process. Routes are lambdas the test sets; every request received is recorded. Slow answers are
// made with gates the test opens, never with sleeps.
//
//   TestHttpServer server;
//   Gate& slow = server.MakeGate();
//   server.On("GET", "/a", [&](const HttpRequestRecord&) { slow.Wait(); return HttpReply{200, "A"}; });
//   server.Reply("GET", "/b", {404, "missing"});
//   ... request server.Url("/a") ...
//   slow.Open();
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/TestApp.h"

namespace testsupport {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct HttpRequestRecord {
  std::string method;
  std::string path;    // without the query
  std::string target;  // as sent: path and query
  HttpHeaders headers;
  std::string body;

  // The value of a header by name, case-insensitive; "" when absent.
  std::string Header(std::string_view name) const;
  bool HasHeader(std::string_view name) const;
};

// A one-shot latch a handler waits on until the test opens it.
class Gate {
 public:
  void Open();
  // Blocks until open; false when it was not opened within `maxSeconds` (a failing test ends
  // instead of hanging).
  bool Wait(double maxSeconds = 20);
  bool isOpen() const;

 private:
  mutable std::mutex m_;
  std::condition_variable cv_;
  bool open_ = false;
};

// Permits for a dripping reply: each one the test gives lets the server send one more piece of
// the body, so a test sets the pace of a slow server by its own frames, never by the wall clock.
class Drip {
 public:
  void Give(size_t permits = 1);
  // Lets everything through from now on (the server stops).
  void Open();
  // Blocks until a permit is there and takes it; false when none came within `maxSeconds`.
  bool Take(double maxSeconds = 20);

 private:
  std::mutex m_;
  std::condition_variable cv_;
  size_t permits_ = 0;
  bool open_ = false;
};

struct HttpReply {
  int status = 200;
  std::string body;
  std::string contentType = "text/plain";
  HttpHeaders headers;
  // Announces the whole body in Content-Length but sends only this many bytes of it, then drops
  // the connection.
  std::optional<size_t> dropAfter;
  // Sends this many bytes of the body, waits for `resume` to open, then sends the rest.
  std::optional<size_t> pauseAfter;
  Gate* resume = nullptr;
  // Sends the body over and over, without a length, until the client hangs up.
  bool endless = false;
  // Sends `dripBytes` bytes of the body per permit of `drip`, after the first `pauseAfter` bytes
  // (which go at once).
  Drip* drip = nullptr;
  size_t dripBytes = 1;
};

class TestHttpServer {
 public:
  using Handler = std::function<HttpReply(const HttpRequestRecord&)>;

  TestHttpServer();
  // Opens every gate made here, then stops the server and joins its threads.
  ~TestHttpServer();
  TestHttpServer(const TestHttpServer&) = delete;
  TestHttpServer& operator=(const TestHttpServer&) = delete;

  int port() const { return port_; }
  // "http://127.0.0.1:<port>" followed by `path`.
  std::string Url(std::string_view path = "/") const;

  // Answers requests for exactly `path` ("*" method: any). A later route for the same method and
  // path replaces the earlier one. Unrouted requests get 404 "not found".
  void On(std::string method, std::string path, Handler handler);
  void Reply(std::string method, std::string path, HttpReply reply);

  // A gate owned by the server, opened at the latest when the server stops.
  Gate& MakeGate();
  // A drip owned by the server, opened when the server stops.
  Drip& MakeDrip();

  // Requests received so far, in arrival order; recorded before the handler runs.
  std::vector<HttpRequestRecord> requests() const;
  size_t requestCount() const;
  // Blocks until `n` requests have arrived; false after `maxSeconds`.
  bool WaitForRequests(size_t n, double maxSeconds = 20) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  int port_ = 0;
};

// Runs frames of `app` until `done` holds, blocking between frames while web requests are in
// flight and nothing happened, so a test neither spins nor sleeps. False when `done` did not hold
// within `maxFrames` frames or `maxWallSeconds` of waiting.
bool RunUntilNet(engine::TestApp& app, const std::function<bool()>& done, int maxFrames = 100000,
                 double maxWallSeconds = 30);

}  // namespace testsupport
