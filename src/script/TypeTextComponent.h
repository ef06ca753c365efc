#pragma once
// A typewriter on a text label: SetText shows a text character by character at a speed in
// characters per second of game time; Skip shows the rest at once. The completion callback runs
// once, when the whole text shows (typed out or skipped), and is cleared before it runs. Rich
// text tags ("<color=...>", "</b>") appear whole, never letter by letter.
#include <cstddef>
#include <functional>
#include <string>

#include "engine/Component.h"
#include "engine/ui/TextLabel.h"

namespace brix {

class TypeTextComponent : public engine::Behaviour {
 public:
  std::string TypeName() const override { return "TypeTextComponent"; }

  // Characters per second used when SetText is given none (or a speed of 0 or less: at once).
  float speed = 20;
  // The label typed into; the label on the same scene object when unset.
  engine::Ref<engine::TextLabel> label;

  // Starts typing `text` into the label, replacing what was being typed (whose callback is
  // dropped, not called).
  void SetText(const std::string& text, float charsPerSecond, std::function<void()> onComplete);
  void SetText(const std::string& text) { SetText(text, speed, nullptr); }
  // Shows the whole text now and completes. Nothing when there is nothing left to type.
  void Skip();
  // Typing is under way and part of the text is not shown yet.
  bool CanSkip() const { return typing_; }
  const std::string& fullText() const { return fullText_; }

 protected:
  void OnFrame() override;

 private:
  engine::TextLabel* Label();
  void Show(size_t characters);
  void Complete();

  std::string fullText_;
  size_t totalChars_ = 0;
  size_t shownChars_ = 0;
  double elapsed_ = 0;
  float charsPerSecond_ = 0;
  bool typing_ = false;
  std::function<void()> onComplete_;
};

}  // namespace brix
