#pragma once
// Text or raw bytes: configuration files, script chunks, data tables.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "engine/Asset.h"

namespace engine {

class TextAsset final : public Asset {
 public:
  static constexpr AssetKind kKind = AssetKind::TextAsset;
  TextAsset() = default;
  explicit TextAsset(std::string bytes) : bytes_(std::move(bytes)) {}
  AssetKind kind() const override { return kKind; }

  // The bytes read as UTF-8 text.
  std::string_view text() const { return bytes_; }
  std::span<const uint8_t> bytes() const {
    return {reinterpret_cast<const uint8_t*>(bytes_.data()), bytes_.size()};
  }

 private:
  std::string bytes_;
};

}  // namespace engine
