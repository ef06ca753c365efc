#pragma once
// A plain text label: one font, size and colour for the whole text.
#include <string>

#include "engine/ui/Alignment.h"
#include "engine/ui/MaskableGraphic.h"

namespace engine {

class Font;

class TextLabel : public MaskableGraphic {
 public:
  std::string TypeName() const override { return "TextLabel"; }

  std::string text;  // UTF-8
  Ref<Font> font;
  int fontSize = 14;
  Alignment alignment = Alignment::UpperLeft;
  float lineSpacing = 1;
  bool richText = true;  // simple markup such as <color> and <b> in the text is honoured
};

}  // namespace engine
