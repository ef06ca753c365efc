#pragma once
// Shared by the save tests: a record with JSON traits, a log recorder and file helpers.
#include <string>
#include <utility>
#include <vector>

#include "core/Json.h"
#include "engine/Files.h"
#include "engine/Log.h"

namespace savetest {

struct PlayerRecord {
  std::string name;
  int32_t level = 0;
  std::vector<int32_t> items;
  bool operator==(const PlayerRecord&) const = default;
};

struct LogLines {
  std::vector<std::pair<engine::LogLevel, std::string>> lines;
  int id;
  LogLines() {
    id = engine::Log::AddThreadedHandler(
        [this](const std::string& m, const std::string&, engine::LogLevel l) { lines.emplace_back(l, m); });
  }
  ~LogLines() { engine::Log::RemoveHandler(id); }
  void Clear() { lines.clear(); }
};

inline std::string Bytes(const std::string& path) { return engine::ReadFileText(path); }

inline void FlipByte(const std::string& path, size_t at) {
  std::string b = engine::ReadFileText(path);
  b.at(at) ^= 0x01;
  engine::WriteFileAtomic(path, b);
}

}  // namespace savetest

namespace brix {
BRIX_JSON_TRAITS(savetest::PlayerRecord);
}
