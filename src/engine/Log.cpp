#include "engine/Log.h"

#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>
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
  if (gConsole.load(std::memory_order_relaxed)) {
    std::fprintf(stderr, "[%s] %s\n", LogLevelName(level), msg.c_str());
    if (!stack.empty()) std::fprintf(stderr, "%s\n", stack.c_str());
  }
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
void Log::SetMainThread() { gMainThread = std::this_thread::get_id(); }
bool Log::IsMainThread() { return gMainThread.load(std::memory_order_relaxed) == std::this_thread::get_id(); }

}  // namespace engine
