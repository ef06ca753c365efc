#pragma once
// A real nginx serving a folder on 127.0.0.1, started as the current user with its own generated
// configuration, and its temporary, pid and log files in a temporary folder of its own. For the
// content-server integration tests and benchmarks.
#include <sys/types.h>

#include <string>
#include <string_view>

namespace testsupport {

class NginxServer {
 public:
  // Starts nginx serving `root` (its files at "/<relative path>") and returns once it accepts
  // connections. Throws std::runtime_error with nginx's own messages when it cannot start.
  explicit NginxServer(std::string root);
  // Stops nginx and removes the temporary folder.
  ~NginxServer();
  NginxServer(const NginxServer&) = delete;
  NginxServer& operator=(const NginxServer&) = delete;

  // Whether the nginx binary is installed; tests skip themselves when not.
  static bool Available();

  int port() const { return port_; }
  const std::string& root() const { return root_; }
  // "http://127.0.0.1:<port>" followed by `path`.
  std::string Url(std::string_view path = "/") const;
  // The access log so far (one line per request), for tests that count requests.
  std::string AccessLog() const;

 private:
  bool TryStart(std::string& why);
  void Stop();

  std::string root_, dir_;
  int port_ = 0;
  pid_t pid_ = -1;
};

}  // namespace testsupport
