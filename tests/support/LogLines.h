#pragma once
// Records every engine log message (from any thread) while it lives, for tests that check the
// exact lines a behaviour writes.
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "engine/Log.h"

namespace testsupport {

class LogLines {
 public:
  LogLines() {
    id_ =
        engine::Log::AddThreadedHandler([this](const std::string& m, const std::string&, engine::LogLevel l) {
          std::lock_guard lock(mutex_);
          lines.emplace_back(l, m);
        });
  }
  ~LogLines() { engine::Log::RemoveHandler(id_); }
  LogLines(const LogLines&) = delete;
  LogLines& operator=(const LogLines&) = delete;

  // Level and message, in logging order. Read it once the logging threads are done.
  std::vector<std::pair<engine::LogLevel, std::string>> lines;

  bool Has(engine::LogLevel level, const std::string& text) const {
    for (const auto& [l, m] : lines)
      if (l == level && m == text) return true;
    return false;
  }
  bool HasPrefix(engine::LogLevel level, const std::string& prefix) const {
    for (const auto& [l, m] : lines)
      if (l == level && m.rfind(prefix, 0) == 0) return true;
    return false;
  }
  // The messages of one level.
  std::vector<std::string> At(engine::LogLevel level) const {
    std::vector<std::string> out;
    for (const auto& [l, m] : lines)
      if (l == level) out.push_back(m);
    return out;
  }
  // Every line as "<Level>: <message>" ("Log: ...", "Warning: ...", "Error: ...").
  std::vector<std::string> Texts() const {
    std::vector<std::string> out;
    for (const auto& [l, m] : lines) out.push_back(std::string(engine::LogLevelName(l)) + ": " + m);
    return out;
  }
  void Clear() { lines.clear(); }

 private:
  std::mutex mutex_;
  int id_ = 0;
};

}  // namespace testsupport
