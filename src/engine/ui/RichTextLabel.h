#pragma once
// A text label with full markup (colours, sizes, styles inside the text). A kind of its own, so
// code that walks plain labels (the font refresh of a language change) leaves it alone.
#include <string>

#include "engine/ui/Alignment.h"
#include "engine/ui/MaskableGraphic.h"

namespace engine {

class Font;

class RichTextLabel : public MaskableGraphic {
 public:
  std::string TypeName() const override { return "RichTextLabel"; }

  std::string text;  // UTF-8 with markup
  Ref<Font> font;
  float fontSize = 36;
  Alignment alignment = Alignment::UpperLeft;
  bool wordWrapping = true;
};

}  // namespace engine
