// The inspector's HTTP server (see InspectorHttp.h), on the HTTP library from the distribution.
#include <httplib.h>

#include <cctype>
#include <memory>
#include <thread>

#include "player/InspectorHttp.h"

namespace {

struct Server {
  httplib::Server http;
  std::thread thread;
};

// Copies only the headers in headerNames; one the request lacks gets no entry, so the handler can
// tell absent from empty.
player::HttpRequest RequestOf(const httplib::Request& req, const std::vector<std::string>& headerNames) {
  player::HttpRequest r;
  r.method = req.method;
  r.path = req.path;
  r.body = req.body;
  for (const auto& [k, v] : req.params) r.params.emplace(k, v);  // the first of a repeated name
  for (const auto& name : headerNames)
    if (req.has_header(name.c_str())) r.headers[name] = req.get_header_value(name.c_str());
  return r;
}

// Binds before the thread starts, so a failed bind comes back as nullptr with `why` set, and
// `bound` holds the real port even when `port` is 0.
void* Start(int port, player::HttpHandler handler, std::vector<std::string> headerNames, int* bound,
            std::string* why) {
  auto s = std::make_unique<Server>();
  // httplib runs this on its worker threads, so `handler` can be called for several requests at
  // once.
  auto handle = [handler = std::move(handler), headerNames = std::move(headerNames)](
                    const httplib::Request& req, httplib::Response& res) {
    player::HttpAnswer a = handler(RequestOf(req, headerNames));
    res.status = a.status;
    for (const auto& [k, v] : a.headers) res.set_header(k.c_str(), v);
    if (a.stream) {
      res.set_chunked_content_provider(a.type.c_str(),
                                       [stream = std::move(a.stream)](size_t, httplib::DataSink& sink) {
                                         // Each call gives the next chunk and an empty one ends
                                         // the answer, so a stream with nothing to send yet must
                                         // wait inside the call.
                                         const std::string chunk = stream();
                                         if (chunk.empty()) {
                                           sink.done();
                                           return true;
                                         }
                                         return sink.write(chunk.data(), chunk.size());
                                       });
    } else {
      res.set_content(a.body, a.type.c_str());
    }
  };
  // Every request goes to the program's handler, whatever its path (a route, not the
  // pre-routing hook, so that a POST's body has been read).
  s->http.Get(".*", handle);
  s->http.Post(".*", handle);
  const int got = port == 0 ? s->http.bind_to_any_port("127.0.0.1")
                            : (s->http.bind_to_port("127.0.0.1", port) ? port : -1);
  if (got <= 0) {
    *why = "cannot listen on 127.0.0.1:" + std::to_string(port) + " (is the port in use?)";
    return nullptr;
  }
  *bound = got;
  // The thread and the caller both use the server from here on, so it lives until Stop deletes it.
  Server* raw = s.release();
  raw->thread = std::thread([raw] { raw->http.listen_after_bind(); });
  return raw;
}

// Takes the pointer Start returned, once and not null. The join comes before the delete because
// the thread runs inside `http`.
void Stop(void* server) {
  auto* s = static_cast<Server*>(server);
  s->http.stop();
  if (s->thread.joinable()) s->thread.join();
  delete s;
}

const player::InspectModule kModule{Start, Stop};

}  // namespace

// C linkage keeps the name unmangled, so the symbol can be looked up by it; the table is static,
// so the pointer outlives the call.
extern "C" const player::InspectModule* BrixInspectModule() { return &kModule; }
