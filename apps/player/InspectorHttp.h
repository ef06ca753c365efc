#pragma once
// The inspector's HTTP server, a module beside the player (brix-player-inspect.so) opened only
// with --inspect, so that a player without it loads neither the HTTP library nor the libraries
// behind it. The module knows nothing of the game: it hands every request to one handler of the
// program's, on the server's threads, and sends back what the handler answers.
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace player {

struct HttpRequest {
  std::string method, path, body;
  std::map<std::string, std::string> params;   // of the query string
  std::map<std::string, std::string> headers;  // the ones the handler asks for, by lower-case name
};

struct HttpAnswer {
  int status = 200;
  std::string type = "application/json";
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
  // When set, the answer is a stream: the module sends each text it returns until one is empty
  // (or the client goes away).
  std::function<std::string()> stream;
};

using HttpHandler = std::function<HttpAnswer(const HttpRequest&)>;

struct InspectModule {
  // Serves on 127.0.0.1:`port` (0: a free port). Returns the server, with the port it bound in
  // `bound`, or nullptr with `why` set.
  void* (*start)(int port, HttpHandler handler, std::vector<std::string> headerNames, int* bound,
                 std::string* why);
  // Stops serving and frees the server; the handler is not called after it returns.
  void (*stop)(void* server);
};

}  // namespace player

extern "C" const player::InspectModule* BrixInspectModule();
inline constexpr const char* kBrixInspectModuleSymbol = "BrixInspectModule";
