#pragma once
// A memory read-out for development builds: every frame it shows the script host's figures in
// its text label. Outside development channels it switches its own object off when created.
#include <string>

#include "engine/Component.h"
#include "engine/ui/TextLabel.h"

namespace brix {

class LuaMemoryDebuger : public engine::Behaviour {
 public:
  std::string TypeName() const override { return "LuaMemoryDebuger"; }
  engine::Ref<engine::TextLabel> mText;

 protected:
  void OnCreate() override;
  void OnFrame() override;
};

}  // namespace brix
