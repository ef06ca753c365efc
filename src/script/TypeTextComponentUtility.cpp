/*
 * Finds the typewriter on the label's own scene object and hands it the work. TypeText adds the
 * component when it is absent; SkipTypeText and IsTyping only look it up, so asking about a label
 * that was never typed into adds nothing and gives false, as does a null label.
 */
#include "script/TypeTextComponentUtility.h"

#include <stdexcept>
#include <utility>

#include "engine/SceneObject.h"

namespace brix {

TypeTextComponent* TypeTextComponentUtility::TypeText(engine::TextLabel* label, const std::string& text,
                                                      float charsPerSecond,
                                                      std::function<void()> onComplete) {
  if (!label)
    throw std::runtime_error("TypeTextComponentUtility.TypeText: the text label is nil or destroyed");
  auto* typer = label->sceneObject()->GetComponent<TypeTextComponent>();
  if (!typer) typer = label->sceneObject()->AddComponent<TypeTextComponent>();
  typer->label = engine::Ref<engine::TextLabel>(label);
  typer->SetText(text, charsPerSecond, std::move(onComplete));
  return typer;
}

bool TypeTextComponentUtility::SkipTypeText(engine::TextLabel* label) {
  auto* typer = label ? label->sceneObject()->GetComponent<TypeTextComponent>() : nullptr;
  // CanSkip is read before Skip because Skip returns nothing and ends the typing the answer
  // depends on.
  if (!typer || !typer->CanSkip()) return false;
  typer->Skip();
  return true;
}

bool TypeTextComponentUtility::IsTyping(engine::TextLabel* label) {
  auto* typer = label ? label->sceneObject()->GetComponent<TypeTextComponent>() : nullptr;
  return typer && typer->CanSkip();
}

}  // namespace brix
