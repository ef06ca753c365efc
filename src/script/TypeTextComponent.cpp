/*
 * Types a text onto a label one visible character at a time. SetText stores the text, counts its
 * characters and shows none; OnFrame turns elapsed time into a count, and Show writes that much to
 * the label until Complete writes the whole text and calls the callback. Counts are in characters,
 * not bytes, and rich text tags take no typing time.
 */
#include "script/TypeTextComponent.h"

#include <cmath>
#include <stdexcept>
#include <utility>

#include "engine/SceneObject.h"
#include "engine/Time.h"

namespace brix {
namespace {

// Byte length of the tag starting at `i` ("<...>"), or 0 when none starts there.
size_t TagLength(const std::string& s, size_t i) {
  if (s[i] != '<') return 0;
  size_t end = s.find('>', i + 1);
  return end == std::string::npos ? 0 : end - i + 1;
}

size_t CodePointLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead >> 5) == 0x6) return 2;
  if ((lead >> 4) == 0xE) return 3;
  if ((lead >> 3) == 0x1E) return 4;
  return 1;  // a stray byte counts as one character
}

// Walks the visible characters of `s`: calls `fn(byteEnd)` after each; tags do not count.
template <class F>
void EachCharacter(const std::string& s, bool richText, F&& fn) {
  size_t i = 0;
  while (i < s.size()) {
    if (size_t tag = richText ? TagLength(s, i) : 0) {
      i += tag;
      continue;
    }
    // A lead byte near the end can announce more bytes than are left; the clamp keeps the reported
    // end inside the text.
    i = std::min(s.size(), i + CodePointLength(static_cast<unsigned char>(s[i])));
    fn(i);
  }
}

}  // namespace

engine::TextLabel* TypeTextComponent::Label() {
  if (!label) label = engine::Ref<engine::TextLabel>(sceneObject()->GetComponent<engine::TextLabel>());
  return label.get();
}

void TypeTextComponent::SetText(const std::string& text, float charsPerSecond,
                                std::function<void()> onComplete) {
  fullText_ = text;
  onComplete_ = std::move(onComplete);
  charsPerSecond_ = charsPerSecond;
  elapsed_ = 0;
  engine::TextLabel* l = Label();
  totalChars_ = 0;
  EachCharacter(fullText_, !l || l->richText, [&](size_t) { ++totalChars_; });
  typing_ = true;
  // Text such as "" or "<b></b>" in rich text has no visible character and completes at once, so
  // the callback runs before SetText returns.
  if (charsPerSecond_ <= 0 || totalChars_ == 0) {
    Complete();
    return;
  }
  Show(0);
}

void TypeTextComponent::Skip() {
  if (typing_) Complete();
}

void TypeTextComponent::OnFrame() {
  if (!typing_) return;
  elapsed_ += engine::time().deltaTime;
  // At 10 characters per second, 0.25 seconds give 2.5, so 2 are shown. Frames that leave the
  // count unchanged do not touch the label.
  const auto n = static_cast<size_t>(std::floor(elapsed_ * charsPerSecond_));
  if (n >= totalChars_)
    Complete();
  else if (n != shownChars_)
    Show(n);
}

void TypeTextComponent::Show(size_t characters) {
  shownChars_ = characters;
  engine::TextLabel* l = Label();
  if (!l) return;
  size_t end = 0, seen = 0;
  const bool rich = l->richText;
  EachCharacter(fullText_, rich, [&](size_t byteEnd) {
    if (seen < characters) end = byteEnd;
    ++seen;
  });
  // Tags opened in the shown part are closed by their own closing tags further on.
  std::string shown = fullText_.substr(0, end);
  if (rich) {
    int open = 0;
    for (size_t i = 0; i < fullText_.size();) {
      const size_t tag = TagLength(fullText_, i);
      if (tag == 0) {
        ++i;
        continue;
      }
      const bool closing = fullText_[i + 1] == '/';
      if (i < end)
        open += closing ? (open > 0 ? -1 : 0) : 1;
      else if (closing && open > 0) {
        shown += fullText_.substr(i, tag);
        --open;
      }
      i += tag;
    }
  }
  l->text = shown;
}

void TypeTextComponent::Complete() {
  typing_ = false;
  shownChars_ = totalChars_;
  if (engine::TextLabel* l = Label()) l->text = fullText_;
  // The member is emptied before the call, so a callback that starts the next text with SetText
  // keeps the new callback it sets.
  if (auto done = std::exchange(onComplete_, nullptr)) done();
}

}  // namespace brix
