#pragma once
// A shader name and named float properties, as effects change them at run time.
#include <map>
#include <memory>
#include <string>

#include "engine/Asset.h"

namespace engine {

class Material final : public Asset {
 public:
  static constexpr AssetKind kKind = AssetKind::Material;
  explicit Material(std::string shader = "UI/Default") : shader_(std::move(shader)) {}
  AssetKind kind() const override { return kKind; }

  const std::string& shader() const { return shader_; }
  bool HasProperty(const std::string& name) const { return floats_.count(name) > 0; }
  // 0 for a property it does not have.
  float GetFloat(const std::string& name) const {
    auto it = floats_.find(name);
    return it == floats_.end() ? 0.f : it->second;
  }
  void SetFloat(const std::string& name, float v) { floats_[name] = v; }
  const std::map<std::string, float>& floats() const { return floats_; }
  // A new material with the same shader and properties, for one object to change alone.
  std::shared_ptr<Material> Clone() const {
    auto copy = std::make_shared<Material>(shader_);
    copy->floats_ = floats_;
    copy->SetName(name());
    return copy;
  }

 private:
  std::string shader_;
  std::map<std::string, float> floats_;
};

}  // namespace engine
