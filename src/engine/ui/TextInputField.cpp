/*
 * Holds the text of an input field and edits it from typed bytes. A click asks the dispatcher for
 * focus, the dispatcher then feeds ReceiveText, and both typing and direct changes pass through
 * Set, which applies the limit and updates the label.
 */
#include "engine/ui/TextInputField.h"

#include "engine/input/Input.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/PointerDispatcher.h"
#include "engine/ui/TextLabel.h"

namespace engine {

namespace {
// UTF-8 bytes of the form 10xxxxxx continue a code point, so counting the others counts code
// points.
bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

int CodePoints(const std::string& s) {
  int n = 0;
  for (char c : s) n += IsContinuation(c) ? 0 : 1;
  return n;
}

std::string CutToCodePoints(const std::string& s, int limit) {
  if (limit <= 0) return s;
  int count = 0;
  // Cuts before the first code point over the limit: with limit 2, "aéb" keeps three bytes, "aé".
  for (size_t i = 0; i < s.size(); ++i)
    if (!IsContinuation(s[i]) && count++ == limit) return s.substr(0, i);
  return s;
}
}  // namespace

void TextInputField::Set(const std::string& t, bool notify) {
  std::string next = CutToCodePoints(t, characterLimit);
  // Compared after the cut, so with limit 3 setting "abcd" over "abc" raises no event.
  if (next == text_) return;
  text_ = std::move(next);
  Show();
  if (notify) onValueChanged.Invoke(text_);
}

void TextInputField::Show() {
  if (TextLabel* l = textComponent.get()) l->text = text_;
  if (Graphic* p = placeholder.get()) p->SetEnabled(text_.empty());
}

void TextInputField::OnPointerClick(PointerEvent& e) {
  if (e.button != PointerButton::Left || !IsInteractable() || readOnly) return;
  if (PointerDispatcher* d = PointerDispatcher::Current()) d->Focus(this);
}

void TextInputField::EndEdit() {
  if (!focused_) return;
  // Cleared before the event, so a listener that ends the edit again returns at once.
  focused_ = false;
  onEndEdit.Invoke(text_);
}

void TextInputField::OnDisable() {
  if (!focused_) return;
  // Going through the dispatcher also clears its focus, and Focus calls EndEdit in turn.
  if (PointerDispatcher* d = PointerDispatcher::Current(); d && d->focused() == this)
    d->Focus(nullptr);
  else
    EndEdit();
}

void TextInputField::ReceiveText(const std::string& typed) {
  if (!focused_ || readOnly || !IsInteractable()) return;
  // Edits a copy, so a batch of typed text raises at most one change event.
  std::string t = text_;
  bool refusing = false;
  for (size_t i = 0; i < typed.size(); ++i) {
    char c = typed[i];
    if (c == '\b') {
      while (!t.empty() && IsContinuation(t.back())) t.pop_back();
      if (!t.empty()) t.pop_back();
    } else if (c == '\n' || c == '\r') {
      // Commits first, so the end-edit event carries the final text; anything typed after the line
      // break is dropped.
      SetText(t);
      if (PointerDispatcher* d = PointerDispatcher::Current(); d && d->focused() == this)
        d->Focus(nullptr);
      else
        EndEdit();
      return;
    } else {
      // A code point that does not fit the limit is refused whole.
      if (!IsContinuation(c)) refusing = characterLimit > 0 && CodePoints(t) >= characterLimit;
      // The refusal lasts through the continuation bytes, so no partial character is stored.
      if (!refusing) t.push_back(c);
    }
  }
  SetText(t);
}

}  // namespace engine
