#pragma once
// Shared by the save tests: a record with JSON traits, a log recorder and file helpers.
#include <string>
#include <utility>
#include <vector>

#include "core/Json.h"
#include "engine/Files.h"
#include "engine/Log.h"
#include "support/LogLines.h"

namespace savetest {

struct PlayerRecord {
  std::string name;
  int32_t level = 0;
  std::vector<int32_t> items;
  bool operator==(const PlayerRecord&) const = default;
};

using testsupport::LogLines;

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
