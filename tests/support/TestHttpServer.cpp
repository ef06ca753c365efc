/*
 * Answers HTTP requests on a loopback port from a table of handlers, and can hold back, meter,
 * repeat or cut the body on its way out. The library's threads enter Impl::Serve, which records
 * the request and copies out its handler under one mutex, runs the handler unlocked, then turns
 * the reply into headers and a body or a content provider. Some providers block on a Gate or Drip
 * until the test's thread lets them go on. RunUntilNet is the client's half, stepping the app
 * until a condition holds.
 */
#include "TestHttpServer.h"

#include <httplib.h>
#include <strings.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <map>
#include <stdexcept>
#include <thread>

#include "engine/net/WebRequest.h"

namespace testsupport {

// The sizes are compared first because a string_view need not end in a null, so strncasecmp must
// be bounded by a length both share. It also keeps a name from matching one it merely begins.
static bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// The first of several headers with the same name wins. An empty value and a missing header look
// alike here; HasHeader tells them apart.
std::string HttpRequestRecord::Header(std::string_view name) const {
  for (const auto& [n, v] : headers)
    if (SameName(n, name)) return v;
  return {};
}

bool HttpRequestRecord::HasHeader(std::string_view name) const {
  for (const auto& h : headers)
    if (SameName(h.first, name)) return true;
  return false;
}

void Gate::Open() {
  {
    std::lock_guard lock(m_);
    open_ = true;
  }
  cv_.notify_all();
}

bool Gate::Wait(double maxSeconds) {
  std::unique_lock lock(m_);
  // The predicate lets a gate opened before the wait return at once, and puts a spurious wake-up
  // back to sleep.
  return cv_.wait_for(lock, std::chrono::duration<double>(maxSeconds), [&] { return open_; });
}

bool Gate::isOpen() const {
  std::lock_guard lock(m_);
  return open_;
}

void Drip::Give(size_t permits) {
  {
    std::lock_guard lock(m_);
    permits_ += permits;
  }
  cv_.notify_all();
}

void Drip::Open() {
  {
    std::lock_guard lock(m_);
    open_ = true;
  }
  cv_.notify_all();
}

bool Drip::Take(double maxSeconds) {
  std::unique_lock lock(m_);
  if (!cv_.wait_for(lock, std::chrono::duration<double>(maxSeconds), [&] { return open_ || permits_ > 0; }))
    return false;
  // Permits add up while nobody waits, so Give(3) lets three later calls through. Once open, they
  // are no longer counted.
  if (!open_) --permits_;
  return true;
}

struct TestHttpServer::Impl {
  httplib::Server server;
  std::thread thread;
  mutable std::mutex m;
  mutable std::condition_variable arrived;
  std::map<std::pair<std::string, std::string>, Handler> routes;
  std::vector<HttpRequestRecord> received;
  // A deque, because emplace_back leaves its existing elements where they are: the references
  // handed to tests and the pointers in replies stay valid as more are made.
  std::deque<Gate> gates;
  std::deque<Drip> drips;

  // The reply's modes are tried in a fixed order and the first one set wins: drip, pauseAfter,
  // endless, dropAfter. Drip also reads pauseAfter, as the size of its opening burst.
  void Serve(const httplib::Request& req, httplib::Response& res) {
    HttpRequestRecord rec;
    rec.method = req.method;
    rec.path = req.path;
    rec.target = req.target;
    rec.body = req.body;
    for (const auto& [n, v] : req.headers) rec.headers.emplace_back(n, v);
    Handler handler;
    {
      // The handler is copied so that it runs after the lock is released. One waiting on a gate
      // under the lock would block other requests, On and the request counters.
      std::lock_guard lock(m);
      received.push_back(rec);
      auto it = routes.find({rec.method, rec.path});
      if (it == routes.end()) it = routes.find({"*", rec.path});
      if (it != routes.end()) handler = it->second;
    }
    // Sent before the handler runs, so a test can wait for a request to arrive and then open the
    // gate its handler is blocked on.
    arrived.notify_all();
    HttpReply reply = handler ? handler(rec) : HttpReply{404, "not found"};
    // A range request answered with the body is a partial answer (the server cuts the body).
    res.status = reply.status == 200 && !req.ranges.empty() ? 206 : reply.status;
    for (const auto& [n, v] : reply.headers) res.set_header(n, v);
    if (reply.drip) {
      // The provider runs after this function has returned and `reply` is gone, so the body moves
      // to shared storage that the lambda keeps alive.
      auto body = std::make_shared<std::string>(std::move(reply.body));
      Drip* drip = reply.drip;
      const size_t piece = std::max<size_t>(1, reply.dripBytes);
      // With an 11-byte body, pauseAfter 4 and dripBytes 3, four bytes go at once, then 3, 3 and 1
      // for three permits.
      const size_t first = std::min(reply.pauseAfter.value_or(0), body->size());
      res.set_content_provider(body->size(), reply.contentType,
                               [body, drip, piece, first](size_t offset, size_t, httplib::DataSink& sink) {
                                 if (offset < first) return sink.write(body->data() + offset, first - offset);
                                 if (!drip->Take()) return false;
                                 return sink.write(body->data() + offset,
                                                   std::min(piece, body->size() - offset));
                               });
      return;
    }
    if (reply.pauseAfter) {
      auto body = std::make_shared<std::string>(std::move(reply.body));
      size_t first = std::min(*reply.pauseAfter, body->size());
      Gate* resume = reply.resume;
      res.set_content_provider(body->size(), reply.contentType,
                               [body, first, resume](size_t offset, size_t, httplib::DataSink& sink) {
                                 if (offset < first) return sink.write(body->data() + offset, first - offset);
                                 // The result is ignored: when the wait times out, the rest is
                                 // sent all the same.
                                 if (resume) resume->Wait();
                                 return sink.write(body->data() + offset, body->size() - offset);
                               });
      return;
    }
    if (reply.endless) {
      auto body = std::make_shared<std::string>(std::move(reply.body));
      res.set_chunked_content_provider(reply.contentType, [body](size_t, httplib::DataSink& sink) {
        return sink.write(body->data(), body->size());  // false once the client is gone
      });
      return;
    }
    if (!reply.dropAfter) {
      res.set_content(reply.body, reply.contentType);
      return;
    }
    size_t keep = std::min(*reply.dropAfter, reply.body.size());
    auto body = std::make_shared<std::string>(std::move(reply.body));
    res.set_content_provider(body->size(), reply.contentType,
                             [body, keep](size_t offset, size_t, httplib::DataSink& sink) {
                               if (offset < keep) sink.write(body->data() + offset, keep - offset);
                               return false;  // cancels the response: the connection is closed
                             });
  }
};

TestHttpServer::TestHttpServer() : impl_(std::make_unique<Impl>()) {
  auto& s = impl_->server;
  // One request per connection: an idle kept-alive connection would hold up the server's stop.
  s.set_keep_alive_max_count(1);
  // One catch-all handler per method leaves the routing to Serve, so On can add or replace routes
  // while the server runs.
  auto serve = [this](const httplib::Request& req, httplib::Response& res) { impl_->Serve(req, res); };
  s.Get(".*", serve);
  s.Post(".*", serve);
  s.Put(".*", serve);
  s.Patch(".*", serve);
  s.Delete(".*", serve);
  s.Options(".*", serve);
  int listening = -1;
  // This callback runs during the bind and is where the listening descriptor is picked up for the
  // larger backlog set below.
  s.set_socket_options([&listening](socket_t sock) {
    int yes = 1;
    ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    listening = sock;
  });
  port_ = s.bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("test HTTP server: cannot bind a port on 127.0.0.1");
  // The library listens with a backlog of 5; a test sending many requests at once needs more.
  ::listen(listening, 512);
  impl_->thread = std::thread([this] { impl_->server.listen_after_bind(); });
  // A stop before the accept loop runs would be lost and leave the thread blocked in accept.
  while (!impl_->server.is_running()) std::this_thread::yield();
}

// Gates and drips are opened before the stop, since a handler or provider still blocked on one
// would hold up the join until its wait timed out.
TestHttpServer::~TestHttpServer() {
  {
    std::lock_guard lock(impl_->m);
    for (auto& g : impl_->gates) g.Open();
    for (auto& d : impl_->drips) d.Open();
  }
  impl_->server.stop();
  if (impl_->thread.joinable()) impl_->thread.join();
}

std::string TestHttpServer::Url(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

void TestHttpServer::On(std::string method, std::string path, Handler handler) {
  std::lock_guard lock(impl_->m);
  impl_->routes[{std::move(method), std::move(path)}] = std::move(handler);
}

void TestHttpServer::Reply(std::string method, std::string path, HttpReply reply) {
  // Each request gets a copy of the reply, but the copies share its gate and drip: once the gate
  // is open, a second request does not pause.
  On(std::move(method), std::move(path),
     [reply = std::move(reply)](const HttpRequestRecord&) { return reply; });
}

Gate& TestHttpServer::MakeGate() {
  std::lock_guard lock(impl_->m);
  return impl_->gates.emplace_back();
}

Drip& TestHttpServer::MakeDrip() {
  std::lock_guard lock(impl_->m);
  return impl_->drips.emplace_back();
}

std::vector<HttpRequestRecord> TestHttpServer::requests() const {
  std::lock_guard lock(impl_->m);
  return impl_->received;
}

size_t TestHttpServer::requestCount() const {
  std::lock_guard lock(impl_->m);
  return impl_->received.size();
}

// Counts from the server's start, not from this call: after two requests, waiting for 2 returns at
// once and waiting for the next one takes 3.
bool TestHttpServer::WaitForRequests(size_t n, double maxSeconds) const {
  std::unique_lock lock(impl_->m);
  return impl_->arrived.wait_for(lock, std::chrono::duration<double>(maxSeconds),
                                 [&] { return impl_->received.size() >= n; });
}

bool RunUntilNet(engine::TestApp& app, const std::function<bool()>& done, int maxFrames,
                 double maxWallSeconds) {
  auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(maxWallSeconds);
  for (int i = 0; i < maxFrames; ++i) {
    // Checked before the step, so a condition that already holds costs no frame, and again after
    // it, so success is not followed by a wait.
    if (done()) return true;
    app.Step();
    if (done()) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    engine::WebRequest::WaitForActivity(0.05);
  }
  return done();
}

}  // namespace testsupport
