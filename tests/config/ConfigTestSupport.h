#pragma once
// Shared by the configuration tests: a log recorder and the test app with the shell's caches
// emptied before and after.
#include <string>
#include <utility>
#include <vector>

#include "engine/Log.h"
#include "engine/TestApp.h"

namespace configtest {

struct LogLines {
  std::vector<std::pair<engine::LogLevel, std::string>> lines;
  int id;
  LogLines() {
    id = engine::Log::AddThreadedHandler(
        [this](const std::string& m, const std::string&, engine::LogLevel l) { lines.emplace_back(l, m); });
  }
  ~LogLines() { engine::Log::RemoveHandler(id); }
  LogLines(const LogLines&) = delete;
  LogLines& operator=(const LogLines&) = delete;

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
  std::vector<std::string> At(engine::LogLevel level) const {
    std::vector<std::string> out;
    for (const auto& [l, m] : lines)
      if (l == level) out.push_back(m);
    return out;
  }
  void Clear() { lines.clear(); }
};

// A test app whose built-in resources, loaded bundles and cached language start and end empty.
class ConfigApp : public engine::TestApp {
 public:
  ConfigApp();
  ~ConfigApp() override;
  // Writes a built-in resource file under the package's Resources folder.
  void WriteResource(const std::string& file, const std::string& text) const;
};

}  // namespace configtest
