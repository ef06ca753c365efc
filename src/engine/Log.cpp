#include "engine/Log.h"

#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

namespace engine {
namespace {

struct Entry {
  int id;
  bool mainOnly;
  LogHandler fn;
};
using List = std::vector<Entry>;

std::mutex gMutex;
std::shared_ptr<const List> gHandlers = std::make_shared<List>();
int gNextId = 1;
std::atomic<bool> gConsole{true};

// The console sink's state, under its own lock so lines of different threads do not interleave.
struct ConsoleSink {
  std::mutex mutex;
  std::FILE* stream = nullptr;  // null: standard error
  LogLevel least = LogLevel::Info;
  // Error texts already shown, with how often they came since.
  std::unordered_map<std::string, long> repeats;
  std::function<std::string(const std::string&)> text;  // SetConsoleText
};
ConsoleSink& console() {
  static ConsoleSink c;
  return c;
}

bool IsErrorLevel(LogLevel l) {
  return l == LogLevel::Error || l == LogLevel::Assert || l == LogLevel::Exception;
}

int Severity(LogLevel l) { return IsErrorLevel(l) ? 0 : l == LogLevel::Warning ? 1 : 2; }

std::string FirstLine(const std::string& s) { return s.substr(0, s.find('\n')); }

void ToConsole(LogLevel level, const std::string& msg, const std::string& stack) {
  ConsoleSink& c = console();
  std::lock_guard lock(c.mutex);
  if (Severity(level) > Severity(c.least) || msg.empty()) return;
  std::FILE* out = c.stream ? c.stream : stderr;
  if (IsErrorLevel(level)) {
    // A failing per-frame script repeats its error every frame: show it once, then only how
    // often it came, at every power of ten and at the end of the run.
    if (c.repeats.size() > 4096) c.repeats.clear();  // texts that never repeat (counters in them)
    auto [it, first] = c.repeats.try_emplace(std::string(LogLevelName(level)) + "\n" + msg, 0);
    if (!first) {
      long n = ++it->second;
      if (n >= 10 && (n == 10 || n == 100 || n == 1000 || n % 10000 == 0))
        std::fprintf(out, "[%s] %s (repeated %ld times so far)\n", LogLevelName(level),
                     FirstLine(msg).c_str(), n);
      return;
    }
  }
  const std::string shown = c.text ? c.text(msg) : msg;
  // A text that ends in line breaks (a configuration file's dump) leaves no empty lines.
  const size_t end = shown.find_last_not_of("\r\n");
  std::fprintf(out, "[%s] %.*s\n", LogLevelName(level), static_cast<int>(end + 1), shown.c_str());
  if (!stack.empty()) std::fprintf(out, "%s\n", stack.c_str());
}
std::atomic<std::thread::id> gMainThread{std::this_thread::get_id()};

std::shared_ptr<const List> Snapshot() {
  std::lock_guard lock(gMutex);
  return gHandlers;
}

int Add(LogHandler h, bool mainOnly) {
  std::lock_guard lock(gMutex);
  auto next = std::make_shared<List>(*gHandlers);
  int id = gNextId++;
  next->push_back({id, mainOnly, std::move(h)});
  gHandlers = std::move(next);
  return id;
}

}  // namespace

const char* LogLevelName(LogLevel level) {
  switch (level) {
    case LogLevel::Error:
      return "Error";
    case LogLevel::Assert:
      return "Assert";
    case LogLevel::Warning:
      return "Warning";
    case LogLevel::Info:
      return "Log";
    case LogLevel::Exception:
      return "Exception";
  }
  return "Log";
}

void Log::Write(LogLevel level, std::string_view message, std::string_view stackTrace) {
  const std::string msg(message), stack(stackTrace);
  if (gConsole.load(std::memory_order_relaxed)) ToConsole(level, msg, stack);
  auto handlers = Snapshot();
  const bool main = IsMainThread();
  // Main-thread handlers first, as they see only main-thread messages; threaded handlers see all.
  for (const auto& e : *handlers)
    if (e.mainOnly && main) e.fn(msg, stack, level);
  for (const auto& e : *handlers)
    if (!e.mainOnly) e.fn(msg, stack, level);
}

int Log::AddMainThreadHandler(LogHandler h) { return Add(std::move(h), true); }
int Log::AddThreadedHandler(LogHandler h) { return Add(std::move(h), false); }

void Log::RemoveHandler(int id) {
  std::lock_guard lock(gMutex);
  auto next = std::make_shared<List>();
  for (const auto& e : *gHandlers)
    if (e.id != id) next->push_back(e);
  gHandlers = std::move(next);
}

void Log::SetConsole(bool on) { gConsole = on; }
bool Log::Console() { return gConsole; }

void Log::SetConsoleLevel(LogLevel least) {
  std::lock_guard lock(console().mutex);
  console().least = least;
}

void Log::SetConsoleText(std::function<std::string(const std::string& message)> text) {
  std::lock_guard lock(console().mutex);
  console().text = std::move(text);
}

void Log::SetConsoleStream(std::FILE* stream) {
  std::lock_guard lock(console().mutex);
  console().stream = stream;
}

void Log::FlushConsole() {
  ConsoleSink& c = console();
  std::lock_guard lock(c.mutex);
  std::FILE* out = c.stream ? c.stream : stderr;
  if (gConsole.load(std::memory_order_relaxed))
    for (const auto& [key, n] : c.repeats)
      if (n > 0) {
        const size_t cut = key.find('\n');
        std::fprintf(out, "[%s] %s (repeated %ld times)\n", key.substr(0, cut).c_str(),
                     FirstLine(key.substr(cut + 1)).c_str(), n);
      }
  c.repeats.clear();
  std::fflush(out);
}
void Log::SetMainThread() { gMainThread = std::this_thread::get_id(); }
bool Log::IsMainThread() { return gMainThread.load(std::memory_order_relaxed) == std::this_thread::get_id(); }

}  // namespace engine
