#pragma once
// A one-line text entry. A click focuses it; typed text goes into it until a press elsewhere or
// a line end ends the edit. The text shows in its text label, the placeholder while it is empty.
#include <string>

#include "engine/input/PointerEvent.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiEvent.h"

namespace engine {

class TextLabel;

class TextInputField : public Selectable, public PointerClickHandler {
 public:
  std::string TypeName() const override { return "TextInputField"; }

  Ref<TextLabel> textComponent;
  Ref<Graphic> placeholder;
  int characterLimit = 0;  // code points; 0: no limit
  bool readOnly = false;
  UiEvent<const std::string&> onValueChanged;
  UiEvent<const std::string&> onEndEdit;

  const std::string& text() const { return text_; }
  // Cut to the character limit; raises onValueChanged when the text changes.
  void SetText(const std::string& t) { Set(t, true); }
  void SetTextWithoutNotify(const std::string& t) { Set(t, false); }
  bool isFocused() const { return focused_; }

  void OnPointerClick(PointerEvent& e) override;

  // From the pointer dispatcher.
  void BeginEdit() { focused_ = true; }
  void EndEdit();
  void ReceiveText(const std::string& typed);

 protected:
  void OnEnable() override { Show(); }
  void OnDisable() override;

 private:
  void Set(const std::string& t, bool notify);
  void Show();

  std::string text_;
  bool focused_ = false;
};

}  // namespace engine
