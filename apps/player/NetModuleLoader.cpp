// The player's network: libcurl's backend is the module brix-player-net.so beside the program,
// opened for the first network request, so that a start which makes none never loads libcurl or
// the libraries behind it. Only the player links this file; the tests and the content tool link
// the backend directly (engine/net/curl/CurlBackendLink.cpp).
#include <memory>
#include <string>

#include "engine/net/NetBackend.h"
#include "player/ModuleLoader.h"

namespace engine {

std::unique_ptr<NetBackend> OpenNetBackend(WebWorker& worker, std::string& why) {
  using Entry = NetBackend* (*)(WebWorker*);
  auto entry =
      reinterpret_cast<Entry>(player::OpenModuleEntry("brix-player-net.so", kBrixNetModuleSymbol, why));
  if (!entry) return nullptr;
  std::unique_ptr<NetBackend> net(entry(&worker));
  if (!net) why = "cannot set libcurl up";
  return net;
}

}  // namespace engine
