#pragma once
// A font file (TrueType or OpenType) and the name text components know it by.
#include <string>

#include "engine/Asset.h"

namespace engine {

class Font final : public Asset {
 public:
  static constexpr AssetKind kKind = AssetKind::Font;
  Font(std::string bytes, std::string fontName) : bytes_(std::move(bytes)), fontName_(std::move(fontName)) {}
  AssetKind kind() const override { return kKind; }

  const std::string& bytes() const { return bytes_; }
  const std::string& fontName() const { return fontName_; }

 private:
  std::string bytes_;
  std::string fontName_;
};

}  // namespace engine
