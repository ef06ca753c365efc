#include "NginxServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

// POSIX leaves it to the program to declare this; it hands the tests' environment on to nginx.
extern char** environ;

namespace testsupport {
namespace fs = std::filesystem;
namespace {

constexpr const char* kNginx = "/usr/sbin/nginx";

// Gives an empty string when the file cannot be opened, so a log that does not exist yet reads as
// empty.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// A port nothing listens on right now; nginx binds it a moment later (a clash is retried).
int FreePort() {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return 0;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  int port = 0;
  // sin_port is still 0, so the kernel chooses a free port and getsockname reads it back. A
  // failure leaves 0, which TryStart takes as no port.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  ::close(fd);
  return port;
}

bool Accepts(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  // A completed connect is enough to show a listener; no request is sent, so the probe needs no
  // file to exist.
  bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(fd);
  return ok;
}

// One request for `path` on a connection of its own, read to its end.
void Fetch(int port, const std::string& path) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
    const std::string req = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    if (::send(fd, req.data(), req.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(req.size())) {
      char buf[4096];
      while (::recv(fd, buf, sizeof buf, 0) > 0) {
      }
    }
  }
  ::close(fd);
}

// A path as an nginx configuration string.
std::string Quoted(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    // An unescaped quote in a path would end the string early, and a backslash would start an
    // escape.
    if (c == '"' || c == '\\' || c == '$') out += '\\';
    out += c;
  }
  return out + "\"";
}

// The temporary-file directives of the modules this nginx was built with: each defaults to a
// system folder a normal user cannot write, and naming a module that is missing is an error.
std::string TempPathDirectives(const std::string& dir) {
  std::string built;
  // nginx prints its build options to stderr, hence the 2>&1. If the command cannot run, built
  // stays empty and all four module directives are written.
  if (FILE* p = ::popen((std::string(kNginx) + " -V 2>&1").c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) built.append(buf, n);
    ::pclose(p);
  }
  std::string out = "  client_body_temp_path " + Quoted(dir + "/body") + ";\n";
  for (const char* m : {"proxy", "fastcgi", "uwsgi", "scgi"}) {
    if (built.find(std::string("--without-http_") + m + "_module") != std::string::npos) continue;
    out += std::string("  ") + m + "_temp_path " + Quoted(dir + "/" + m) + ";\n";
  }
  return out;
}

// Started by root, nginx would hand its workers to "nobody", who cannot read a private folder;
// keep them under the user running the tests.
std::string UserDirective() {
  // Only a master started as root can switch its workers' user, so other users need no directive.
  if (::geteuid() != 0) return {};
  const passwd* pw = ::getpwuid(::geteuid());
  const group* gr = ::getgrgid(::getegid());
  if (!pw || !gr) return {};
  return std::string("user ") + pw->pw_name + " " + gr->gr_name + ";\n";
}

}  // namespace

bool NginxServer::Available() { return ::access(kNginx, X_OK) == 0; }

NginxServer::NginxServer(std::string root) {
  std::error_code ec;
  // Made absolute because nginx would resolve a relative root against its own prefix, which is the
  // temporary folder here.
  root_ = fs::absolute(root, ec).string();
  if (!fs::is_directory(root_)) throw std::runtime_error("nginx: no folder to serve at '" + root_ + "'");
  if (!Available()) throw std::runtime_error(std::string("nginx: not installed at ") + kNginx);
  std::string tmpl = (fs::temp_directory_path() / "brix-nginx-XXXXXX").string();
  // mkdtemp replaces the X characters in place, so it needs the string's own writable buffer.
  if (!::mkdtemp(tmpl.data())) throw std::runtime_error("nginx: cannot make a temporary folder");
  dir_ = tmpl;
  std::string why;
  for (int attempt = 0; attempt < 5; ++attempt)
    if (TryStart(why)) return;
  // The destructor does not run for a constructor that throws, so the folder is removed here.
  fs::remove_all(dir_, ec);
  throw std::runtime_error("nginx did not start: " + why);
}

NginxServer::~NginxServer() {
  // Stopped first, because nginx writes its logs and pid file in the folder removed next.
  Stop();
  std::error_code ec;
  if (!std::getenv("BRIX_KEEP_TEST_DIRS")) fs::remove_all(dir_, ec);
}

// The path is appended as it is, so it must begin with "/".
std::string NginxServer::Url(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

std::string NginxServer::AccessLog() const {
  // nginx writes a request's line after it has sent the answer, so a client can be a moment ahead
  // of the log. Its one worker logs each request as it ends, in order: once the line of a request
  // made now is there, so are the lines of every request answered before.
  static int marks = 0;
  const std::string mark = "/.brix-log-mark-" + std::to_string(++marks);
  Fetch(port_, mark);
  std::string log;
  for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
       std::chrono::steady_clock::now() < end; std::this_thread::sleep_for(std::chrono::milliseconds(1))) {
    log = Slurp(dir_ + "/access.log");
    if (log.find(mark + " ") != std::string::npos) break;
  }
  // The marks' own lines are not the test's requests.
  std::string out;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);)
    if (line.find("/.brix-log-mark-") == std::string::npos) out += line + "\n";
  return out;
}

bool NginxServer::TryStart(std::string& why) {
  port_ = FreePort();
  if (port_ == 0) {
    why = "no free port on 127.0.0.1";
    return false;
  }
  std::string conf = dir_ + "/nginx.conf";
  {
    // The inner scope closes the stream, so the whole configuration is on disk before nginx reads
    // it.
    std::ofstream out(conf, std::ios::trunc);
    // With the daemon off, the spawned process stays the nginx master, so pid_ can be waited for
    // and signalled directly.
    out << "daemon off;\n"
        << "master_process on;\n"
        << UserDirective() << "worker_processes 1;\n"
        << "pid " << Quoted(dir_ + "/nginx.pid") << ";\n"
        << "error_log " << Quoted(dir_ + "/error.log") << " warn;\n"
        << "events { worker_connections 512; }\n"
        << "http {\n";
    // Including a file that does not exist would make nginx reject the configuration.
    if (fs::exists("/etc/nginx/mime.types")) out << "  include /etc/nginx/mime.types;\n";
    // try_files tests $uri for a plain file only, so a request for a folder gets 404 rather than
    // an index or a listing.
    out << "  default_type application/octet-stream;\n"
        << "  access_log " << Quoted(dir_ + "/access.log") << ";\n"
        << TempPathDirectives(dir_) << "  sendfile on;\n"
        << "  server {\n"
        << "    listen 127.0.0.1:" << port_ << ";\n"
        << "    root " << Quoted(root_) << ";\n"
        << "    location / { try_files $uri =404; }\n"
        << "  }\n"
        << "}\n";
  }
  std::string log = dir_ + "/stderr.log";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Catches what nginx prints before its own log is open; appending keeps the messages of earlier
  // attempts.
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  std::string prefix = dir_ + "/", errorLog = dir_ + "/error.log";
  // argv points into these strings, so args must stay alive and unchanged until the spawn. The -e
  // option sets the log used before the configuration is read.
  std::vector<std::string> args = {kNginx, "-p", prefix, "-c", conf, "-e", errorLog};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int rc = posix_spawn(&pid_, kNginx, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns the error number itself rather than setting errno.
  if (rc != 0) {
    pid_ = -1;
    why = std::string("cannot run ") + kNginx + ": " + std::strerror(rc);
    return false;
  }
  // nginx gives no signal that it listens; poll the port briefly (start-up takes milliseconds).
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  while (std::chrono::steady_clock::now() < end) {
    int status = 0;
    // Checked before the port, so a child that has quit, for example because its port was taken,
    // fails at once with its logs as the reason. The wait has reaped it, so its pid must not be
    // signalled later.
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      why = Slurp(log) + Slurp(errorLog);
      return false;
    }
    if (Accepts(port_)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  why = "nginx did not listen on port " + std::to_string(port_) + " in time: " + Slurp(errorLog);
  Stop();
  return false;
}

void NginxServer::Stop() {
  // Makes a second call harmless, and keeps kill from getting 0 or -1, which would signal a whole
  // process group or every process it may reach.
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);  // fast shutdown: the master ends its workers, then itself
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  int status = 0;
  // waitpid gives 0 while the master still runs. After 10 seconds it is killed and waited for
  // without a limit, so no zombie is left.
  while (::waitpid(pid_, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > end) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  pid_ = -1;
}

}  // namespace testsupport
