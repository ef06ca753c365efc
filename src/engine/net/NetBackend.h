#pragma once
// Internal to the web request: the network side of the worker, made when the first network
// request starts, so a program that only reads local files never sets a network library up.
// libcurl's is in net/curl/; programs link it directly, and the player opens it as a module
// beside itself (apps/player/NetModuleLoader.cpp), so that a start without a network request
// does not even load libcurl. Everything but Wake runs on the worker thread.
#include <memory>
#include <string>

namespace engine {

struct WebRequestState;
class WebWorker;

class NetBackend {
 public:
  virtual ~NetBackend() = default;
  // Starts a network request; one that cannot start is completed (and counted finished) here.
  virtual void Start(const std::shared_ptr<WebRequestState>& s) = 0;
  // Ends the request's transfer as aborted; false when the backend has none for it.
  virtual bool Cancel(const WebRequestState* s) = 0;
  // Ends every transfer with ConnectionError `why`.
  virtual void AbortAll(const char* why) = 0;
  // Moves every transfer on and completes those that ended, then waits at most `waitMs` for
  // network activity or Wake.
  virtual void Run(int waitMs) = 0;
  // Ends the wait in Run early; any thread.
  virtual void Wake() = 0;
};

// The backend, or null with `why` set. Linked in from net/curl/ or provided by the program.
std::unique_ptr<NetBackend> OpenNetBackend(WebWorker& worker, std::string& why);

// The entry point of a module that carries a backend: NetBackend* (*)(WebWorker*).
inline constexpr const char* kBrixNetModuleSymbol = "BrixOpenCurlBackend";

}  // namespace engine
