#include <memory>
#include <string>

#include "engine/net/NetBackend.h"

// Programs that link libcurl directly (the tests, the content tool) get the backend from here; the
// player provides OpenNetBackend itself and opens the backend as a module.
extern "C" engine::NetBackend* BrixOpenCurlBackend(engine::WebWorker* worker);

namespace engine {

std::unique_ptr<NetBackend> OpenNetBackend(WebWorker& worker, std::string& why) {
  std::unique_ptr<NetBackend> net(BrixOpenCurlBackend(&worker));
  if (!net) why = "cannot set libcurl up";
  return net;
}

}  // namespace engine
