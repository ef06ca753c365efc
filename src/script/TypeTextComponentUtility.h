#pragma once
// Typewriter helpers for a text label: the label's TypeTextComponent is added on first use.
#include <functional>
#include <string>

#include "engine/ui/TextLabel.h"
#include "script/TypeTextComponent.h"

namespace brix {

class TypeTextComponentUtility {
 public:
  // Types `text` into `label` at `charsPerSecond`; throws for a label that is none or destroyed.
  static TypeTextComponent* TypeText(engine::TextLabel* label, const std::string& text, float charsPerSecond,
                                     std::function<void()> onComplete);
  // Skips the label's typing; false when nothing was being typed.
  static bool SkipTypeText(engine::TextLabel* label);
  static bool IsTyping(engine::TextLabel* label);
};

}  // namespace brix
